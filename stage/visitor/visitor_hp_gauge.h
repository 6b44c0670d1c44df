#pragma once
// The bar over a visitor's head that shows its hit points. It pops up when the visitor
// starts running and shrinks away whenever it stops (death, exit, a portal). The bar is a
// world-space fill: `fillImage` is stretched from its left end by the fill amount.
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "engine/tween/tween.h"

namespace engine {
class Archive;
}

namespace dusk {

class Visitor;
class VisitorHP;

class VisitorHPGauge final : public engine::Component {
 public:
  static constexpr float kScaleDuration = 0.35f;

  // Current hit points over the maximum, 0 to 1.
  float FillAmount() const { return _fillAmount; }
  // Whether the bar is drawn at all.
  bool CanvasEnabled() const { return _canvasEnabled; }

  void Awake() override;
  void OnDestroy() override { _subscriptions.Dispose(); }
  void LateUpdate() override;
  void Serialize(engine::Archive& ar);

 private:
  void SetFill(int current);
  void SetCanvasEnabled(bool enabled);
  void Show();
  void Hide();

  engine::Handle<Visitor> visitor;
  engine::Handle<VisitorHP> visitorHP;
  engine::Handle<engine::GameObject> fillImage;

  float _fillAmount = 1;
  bool _canvasEnabled = true;
  engine::Vec3 _fillFullScale{1, 1, 1};
  engine::Vec3 _fillFullPosition{0, 0, 0};
  engine::Tween _scaleTween;
  engine::rx::CompositeDisposable _subscriptions;
};

}  // namespace dusk
