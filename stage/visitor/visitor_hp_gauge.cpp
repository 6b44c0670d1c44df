#include "stage/visitor/visitor_hp_gauge.h"

#include "engine/render/camera.h"
#include "engine/render/components.h"
#include "engine/resources/archive.h"
#include "engine/tween/tweens.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_hp.h"

namespace dusk {

void VisitorHPGauge::Serialize(engine::Archive& ar) {
  ar.Field("visitor", visitor);
  ar.Field("visitorHP", visitorHP);
  ar.Field("fillImage", fillImage);
}

void VisitorHPGauge::Awake() {
  if (!visitor)
    if (auto* v = gameObject().GetComponentInParent<Visitor>()) visitor = v->HandleAs<Visitor>();
  if (!visitorHP)
    if (Visitor* v = visitor.Get())
      if (VisitorHP* points = v->HP()) visitorHP = points->HandleAs<VisitorHP>();
  if (engine::GameObject* fill = fillImage.Get()) {
    _fillFullScale = fill->transform().LocalScale();
    _fillFullPosition = fill->transform().LocalPosition();
  }

  transform().SetLocalScale(engine::Vec3(0, 0, 0));
  SetCanvasEnabled(false);

  if (VisitorHP* points = visitorHP.Get())
    engine::rx::AddTo(points->CurrentHP().Subscribe([this](int current) { SetFill(current); }),
                      _subscriptions);
  if (Visitor* v = visitor.Get()) {
    engine::rx::AddTo(v->OnStartRunning().Subscribe([this] { Show(); }), _subscriptions);
    engine::rx::AddTo(v->OnExitRunning().Subscribe([this] { Hide(); }), _subscriptions);
  }
}

void VisitorHPGauge::LateUpdate() {
  // A hidden gauge (every dead visitor's) faces nothing; it is squared again the frame it shows.
  if (!_canvasEnabled) return;
  // Square to the camera whichever way the visitor turns, so it always reads left to right
  // and is never seen edge on; level along the world's x where there is no camera.
  const engine::render::Camera* camera = engine::render::Camera::Main(gameObject().GetEngine());
  transform().SetRotation(camera ? camera->transform().Rotation() : engine::QuatIdentity());
}

void VisitorHPGauge::SetFill(int current) {
  VisitorHP* points = visitorHP.Get();
  const int max = points ? points->HPMax() : 0;
  _fillAmount =
      max > 0 ? engine::Clamp01(static_cast<float>(current) / static_cast<float>(max)) : 0.0f;
  engine::GameObject* fill = fillImage.Get();
  if (!fill) return;
  // Anchored at its left end: the bar shrinks towards the left as the visitor is hurt.
  engine::Vec3 scale = _fillFullScale;
  scale.x *= _fillAmount;
  engine::Vec3 position = _fillFullPosition;
  position.x -= (_fillFullScale.x - scale.x) * 0.5f;
  fill->transform().SetLocalScale(scale);
  fill->transform().SetLocalPosition(position);
}

void VisitorHPGauge::SetCanvasEnabled(bool enabled) {
  _canvasEnabled = enabled;
  for (engine::render::MeshRenderer* r :
       gameObject().GetComponentsInChildren<engine::render::MeshRenderer>(true))
    r->SetEnabled(enabled);
}

void VisitorHPGauge::Show() {
  _scaleTween.Kill();
  SetCanvasEnabled(true);
  _scaleTween =
      engine::Tweens::Scale(transform(), 1.0f, kScaleDuration).SetEase(engine::Ease::OutBack);
}

void VisitorHPGauge::Hide() {
  _scaleTween.Kill();
  _scaleTween = engine::Tweens::Scale(transform(), 0.0f, kScaleDuration)
                    .SetEase(engine::Ease::InBack)
                    .OnComplete([this] { SetCanvasEnabled(false); });
}

}  // namespace dusk
