/*
 * Shows a monster as picked by switching on its outline object and bouncing its body. Awake hides
 * the outline, and Select and Deselect switch it; a target with no outline simply shows none.
 */
#include "cards/selection/monster_selection_target.h"

#include "engine/tween/tweens.h"

namespace dusk {

IPlaceableMonster* MonsterSelectionTarget::Monster() const {
  return gameObject().GetComponentInParent<IPlaceableMonster>();
}

engine::Transform& MonsterSelectionTarget::ToolboxPoint() const {
  if (engine::GameObject* point = _toolboxPoint.Get()) return point->transform();
  // The method is const but callers get a transform they may change, hence the cast.
  return const_cast<engine::Transform&>(transform());
}

bool MonsterSelectionTarget::IsOutlined() const {
  const engine::GameObject* outline = _outline.Get();
  return outline && outline->ActiveSelf();
}

void MonsterSelectionTarget::Awake() {
  if (engine::GameObject* outline = _outline.Get()) outline->SetActive(false);
}

void MonsterSelectionTarget::Select() {
  if (IPlaceableMonster* monster = Monster()) {
    engine::Transform& body = monster->MonsterObject().transform();
    // A second pick while the first bounce runs starts over from the monster's true size.
    _punch.Kill();
    // Takes 1 as the body's resting scale; a monster resting at another size would lose it here.
    body.SetLocalScale(engine::Vec3(1));
    _punch = engine::Tweens::PunchScale(body, engine::Vec3(PUNCH_SCALE), PUNCH_DURATION,
                                        PUNCH_VIBRATO, PUNCH_ELASTICITY)
                 .SetLink(body.gameObject());
  }
  if (engine::GameObject* outline = _outline.Get()) outline->SetActive(true);
}

void MonsterSelectionTarget::Deselect() {
  // Only the outline goes; a bounce still running is left to finish.
  if (engine::GameObject* outline = _outline.Get()) outline->SetActive(false);
}

}  // namespace dusk
