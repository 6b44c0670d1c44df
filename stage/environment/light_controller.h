#pragma once
// Day and night of the house: bright while the player deploys, dark while the visitors run.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/components.h"
#include "engine/resources/archive.h"
#include "engine/tween/tweens.h"
#include "stage/environment/curve_field.h"
#include "stage/environment/environment_interfaces.h"

namespace dusk {

// The day and night colours of a house's light, authored as a small resource:
// {"dayColor": [r, g, b], "nightColor": [r, g, b]}.
struct LightColorAsset {
  engine::Color dayColor{1.0f, 0.96f, 0.88f, 1};
  engine::Color nightColor{0.18f, 0.2f, 0.42f, 1};

  void Serialize(engine::Archive& ar) {
    ar.Field("dayColor", dayColor);
    ar.Field("nightColor", nightColor);
  }
  // Nothing when the resource is missing or malformed; `error` says why.
  static std::optional<LightColorAsset> Load(const std::string& path, std::string* error);
};

class LightController final : public engine::Component, public ILightController {
 public:
  static constexpr float kDefaultDayColorDuration = 1.5f;
  static constexpr float kDefaultNightColorDuration = 1.5f;
  static constexpr float kDefaultWallImageAppearTime = 1.0f;

  // By the composition root: loads the colours and sets the house bright.
  void Initialize();

  // Wall images vanish at once; the light fades to the day colour.
  void SetBright() override;
  // Wall images fade in, the camera shakes, the light fades to the night colour, the phone
  // vibrates and the dark sound plays.
  void SetDark() override;

  const LightColorAsset& Colors() const { return _colors; }
  // Every wall image (a sprite) below the wall-image object, inactive ones included; found
  // on first use.
  const std::vector<engine::Handle<engine::render::SpriteRenderer>>& WallImages();

  void Serialize(engine::Archive& ar) {
    ar.Field("light", _light);
    ar.Field("wallImage", _wallImageRoot);
    ar.Field("cameraShake", _cameraShake);
    ar.Field("lightColor", _lightColorPath);
    ar.Field("dayColorDuration", _dayColorDuration);
    ar.Field("nightColorDuration", _nightColorDuration);
    ar.Field("wallImageAppearTime", _wallImageAppearTime);
    ar.Field("appearCurve", _appearCurve);
    ar.Field("darkSFXId", _darkSFXId);
  }

 private:
  void LoadColors();
  void KillTweens();
  void FadeLight(const engine::Color& to, float duration);

  engine::Handle<engine::render::Light> _light;
  engine::Handle<engine::GameObject> _wallImageRoot;
  engine::Handle<engine::render::CameraImpulseSource> _cameraShake;
  std::string _lightColorPath;
  float _dayColorDuration = kDefaultDayColorDuration;
  float _nightColorDuration = kDefaultNightColorDuration;
  float _wallImageAppearTime = kDefaultWallImageAppearTime;
  engine::AnimationCurve _appearCurve;  // empty: the tweens' default ease
  int _darkSFXId = 0;

  LightColorAsset _colors;
  bool _colorsLoaded = false;
  bool _wallImagesCollected = false;
  std::vector<engine::Handle<engine::render::SpriteRenderer>> _wallImages;
  engine::Tween _lightTween;
  std::vector<engine::Tween> _wallTweens;
};

}  // namespace dusk
