/*
 * Slows a victim when it enters the trigger and keeps one record of it, holding its effect and
 * death subscription. Leaving the trigger and disabling the aura both end in Release, which undoes
 * what the record stands for. A victim's death stops its effect but leaves the record in place.
 */
#include "stage/monster/slow_aura.h"

#include <algorithm>

#include "engine/resources/archive.h"

namespace dusk {

void SlowAura::Serialize(engine::Archive& ar) {
  ar.Field("slowSpeed", slowSpeed);
  ar.Field("slowDebuffFXId", slowDebuffFXId);
}

bool SlowAura::IsSlowing(const IVictim* victim) const {
  return std::any_of(_debuffDatas.begin(), _debuffDatas.end(),
                     [victim](const DebuffData& d) { return d.victim.Is(victim); });
}

void SlowAura::OnTriggerEnter(engine::Collider& other) {
  auto* victim = other.gameObject().GetComponent<IVictim>();
  if (!victim || IsSlowing(victim)) return;
  // A record left by a freed victim at the same address is dropped first.
  std::erase_if(_debuffDatas, [victim](DebuffData& d) {
    // Raw compares addresses alone. IsSlowing has already answered false, so a match here belongs
    // to a victim that no longer exists.
    if (d.victim.Raw() != victim) return false;
    d.deathSubscription.Dispose();
    return true;
  });
  victim->SetSpeedMultiplier(slowSpeed);
  DebuffData data{VictimRef(victim), {}, {}};
  if (_fxManager) {
    engine::Transform& body = victim->Transform();
    data.fx = _fxManager->PlayFX(slowDebuffFXId, body.Position() + engine::Vec3(0, FX_HEIGHT, 0),
                                 engine::QuatIdentity());
    if (FXObject* fx = data.fx.Get()) {
      fx->transform().SetLocalScale(engine::Vec3(1));
      fx->transform().SetParent(&body, true);
    }
  }
  // The callback gets its own copy of the handle, since the record moves into the vector and may
  // move again as that grows.
  engine::Handle<FXObject> fx = data.fx;
  data.deathSubscription = victim->OnVictimKilled().Subscribe([fx](engine::rx::Unit) {
    if (FXObject* f = fx.Get()) f->Stop();
  });
  _debuffDatas.push_back(std::move(data));
}

void SlowAura::Release(DebuffData& data) {
  if (IVictim* victim = data.victim.Get()) victim->SetSpeedMultiplier(1);
  if (FXObject* fx = data.fx.Get()) fx->Stop();
  data.deathSubscription.Dispose();
}

void SlowAura::OnTriggerExit(engine::Collider& other) {
  auto* victim = other.gameObject().GetComponent<IVictim>();
  if (!victim) return;
  auto it = std::find_if(_debuffDatas.begin(), _debuffDatas.end(),
                         [victim](const DebuffData& d) { return d.victim.Is(victim); });
  if (it == _debuffDatas.end()) return;
  // Taken off the list before Release, so IsSlowing is already false when the speed changes.
  DebuffData data = std::move(*it);
  _debuffDatas.erase(it);
  Release(data);
}

void SlowAura::OnDisable() {
  std::vector<DebuffData> all = std::move(_debuffDatas);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  _debuffDatas.clear();
  for (DebuffData& d : all) Release(d);
}

}  // namespace dusk
