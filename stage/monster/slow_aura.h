#pragma once
// A trigger volume that slows the victims inside it and shows a debuff effect on each. Auras
// do not stack: leaving one restores full speed even inside another.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/rx/rx.h"
#include "stage/monster/fx_interfaces.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
}

namespace dusk {

class SlowAura final : public engine::Component, public engine::ITriggerListener {
 public:
  static constexpr float FX_HEIGHT = 0.2f;

  // From the composition root (through the monster pool). Without one no effect is shown,
  // the slowing still works.
  void SetFXManager(IFXManager* fxManager) { _fxManager = fxManager; }
  float SlowSpeed() const { return slowSpeed; }
  bool IsSlowing(const IVictim* victim) const;
  size_t SlowedCount() const { return _debuffDatas.size(); }

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  // An aura that goes (its monster removed or merged mid-hunt) lets everyone run on at full
  // speed: the physics reports no exits to a component that is already gone.
  void OnDisable() override;
  void Serialize(engine::Archive& ar);

 private:
  struct DebuffData {
    VictimRef victim;
    engine::Handle<FXObject> fx;
    engine::rx::Disposable deathSubscription;
  };
  void Release(DebuffData& data);

  float slowSpeed = 0.5f;
  int slowDebuffFXId = 0;
  IFXManager* _fxManager = nullptr;
  std::vector<DebuffData> _debuffDatas;
};

}  // namespace dusk
