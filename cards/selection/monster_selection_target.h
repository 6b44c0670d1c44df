#pragma once
// What a finger can pick on a placed monster: a collider on the "MonsterSelector" layer with
// this beside it. Picked, the monster gives a small bounce and shows its outline; the
// toolbox opens at `toolboxPoint`.
#include "cards/drag/placeable_monster.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/tween/tween.h"

namespace dusk {

class MonsterSelectionTarget final : public engine::Component {
 public:
  static constexpr float PUNCH_SCALE = 0.2f;
  static constexpr float PUNCH_DURATION = 0.2f;
  static constexpr int PUNCH_VIBRATO = 10;
  static constexpr float PUNCH_ELASTICITY = 1.0f;

  // The nearest monster up the hierarchy; null on a target authored outside a monster.
  IPlaceableMonster* Monster() const;
  // Where the toolbox opens: the authored point, else the target itself.
  engine::Transform& ToolboxPoint() const;
  bool IsOutlined() const;
  bool IsPunching() const { return _punch.IsActive(); }

  void Select();
  void Deselect();

  void Awake() override;
  void Serialize(engine::Archive& ar) {
    ar.Field("outline", _outline);
    ar.Field("toolboxPoint", _toolboxPoint);
  }

 private:
  engine::Handle<engine::GameObject> _outline;
  engine::Handle<engine::GameObject> _toolboxPoint;
  engine::Tween _punch;
};

}  // namespace dusk
