#include "stage/testing/test_visitor_killer.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_body_controller.h"

namespace dusk {

namespace {

const char* NameOf(MonsterAttackType type) {
  switch (type) {
    case MonsterAttackType::Hit:
      return "Hit";
    case MonsterAttackType::Abduct:
      return "Abduct";
    case MonsterAttackType::Burn:
      return "Burn";
    case MonsterAttackType::Stab:
      return "Stab";
    case MonsterAttackType::Cut:
      return "Cut";
  }
  return "?";
}

}  // namespace

bool TestVisitorKiller::Contains(const engine::Vec3& worldPoint) const {
  const engine::Vec3 local = transform().InverseTransformPoint(worldPoint) - _center;
  return std::fabs(local.x) <= _halfExtents.x && std::fabs(local.y) <= _halfExtents.y &&
         std::fabs(local.z) <= _halfExtents.z;
}

void TestVisitorKiller::FixedUpdate() {
  _candidates.clear();
  // Active ones only: the wave templates stand inactive and must never be touched.
  gameObject().GetScene().FindObjectsOfType(_candidates, /*includeInactive=*/false);
  for (Visitor* visitor : _candidates) {
    // Killing one may end the wave, and the wave manager may destroy visitors then; those
    // are only marked, so the walk over what was gathered stays valid.
    if (visitor->IsDestroyed() || !visitor->IsTargetable()) continue;
    if (!Contains(visitor->transform().Position())) continue;
    const MonsterAttackType type = _nextType;
    if (!visitor->TakeAttack(AttackData(&gameObject(), _damage, type, _nextGuid++))) continue;
    ++_killCount;
    ++_killsByType[static_cast<size_t>(type)];
    _nextType = static_cast<MonsterAttackType>((static_cast<int>(type) + 1) %
                                               static_cast<int>(kAttackTypes));
    if (type == MonsterAttackType::Cut)
      if (VisitorBodyController* body = visitor->Body()) body->Cut(gameObject());
    engine::Log::Debug(engine::Format("[TestVisitorKiller] {0} killed {1} ({2})",
                                      gameObject().Name(), visitor->gameObject().Name(),
                                      NameOf(type)));
  }
}

}  // namespace dusk
