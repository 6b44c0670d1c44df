#pragma once
// The chest that stands in the house: coins fly into it at the end of a wave, and it shows
// the house's lives, one look per number of lives left. Losing a life shakes the camera and
// blows the look that was lost apart.
#include <functional>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/rx/rx.h"
#include "engine/tween/tween.h"
#include "stage/coin/broken_chest.h"
#include "engine/render/camera.h"
#include "stage/house_interfaces.h"

namespace dusk {

class CoinDrop;

class CoinBoxObject final : public engine::Component, public IHouseLifeObject {
 public:
  static constexpr const char* kParamIsOpen = "isOpen";
  static constexpr float ABSORB_ARC_HEIGHT = 5.0f;
  static constexpr float RETURN_TO_POOL_DELAY = 0.5f;
  // Many coins landing at once make one bounce and one sound per window, not a din.
  static constexpr float ARRIVAL_WINDOW = 0.02f;
  static constexpr float PUNCH_SCALE = 0.35f;
  static constexpr float PUNCH_TIME = 0.2f;
  static constexpr int PUNCH_VIBRATO = 10;
  static constexpr float PUNCH_ELASTICITY = 1.0f;

  void Awake() override;

  // IHouseLifeObject: shows the look for `life` lives, exploding the one being lost.
  void SetLife(int life) override;
  int CurrentLife() const { return _currentLife; }

  void OpenChest();
  void CloseChest();
  // Flies the coin into the chest over `duration`; once it is in and has shrunk away,
  // `returnToPool` gets it back. That last wait belongs to the chest and ends with it.
  void AbsorbCoinDrop(CoinDrop& coin, float duration, std::function<void(CoinDrop&)> returnToPool);

  engine::rx::Observable<engine::rx::Unit> OnCoinArrived() const {
    return _onCoinArrived.AsObservable();
  }
  // The look shown now (null at 0 lives or before the first SetLife).
  engine::GameObject* CurrentLook() const;
  engine::Animator* CurrentAnimator() const { return _currentAnimator.Get(); }
  // Bounces made so far: the arrivals the chest reacted to.
  int BounceCount() const { return _bounces; }

  void Serialize(engine::Archive& ar) {
    ar.Field("lifeImages", lifeImages);
    ar.Field("chestObjects", chestObjects);
    ar.Field("brokenChestObjects", brokenChestObjects);
    ar.Field("coinGetSfxId", coinGetSfxId);
    ar.Field("boxBreakSfxId", boxBreakSfxId);
    ar.Field("boxOpenSfxId", boxOpenSfxId);
    ar.Field("cameraShake", cameraShake);
  }

  std::vector<engine::Handle<engine::GameObject>> lifeImages;
  std::vector<engine::Handle<engine::GameObject>> chestObjects;
  std::vector<engine::Handle<BrokenChest>> brokenChestObjects;
  int coinGetSfxId = 0;
  int boxBreakSfxId = 0;
  int boxOpenSfxId = 0;
  engine::Handle<engine::render::CameraImpulseSource> cameraShake;

 private:
  void OnArrival();
  void Explode(int lostLife);

  engine::rx::Subject<engine::rx::Unit> _onCoinArrived;
  int _currentLife = -1;
  engine::Handle<engine::Animator> _currentAnimator;
  engine::Tween _punchTween;
  double _arrivalWindowStart = -1.0;
  bool _reactedOnce = false;
  int _bounces = 0;
};

}  // namespace dusk
