/*
 * Switches a house between its bright and dark looks by fading one light's colour and showing or
 * hiding a set of wall sprites. Both switches first make sure the authored colours have been
 * loaded, then kill the fades still running, then start their own. The colours and the sprite list
 * are each gathered once and reused by later switches.
 */
#include "stage/environment/light_controller.h"

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {

// A loader message is passed on as it is; the generic text is used only when the loader gave none.
// For malformed fields only the first error is reported.
std::optional<LightColorAsset> LightColorAsset::Load(const std::string& path, std::string* error) {
  std::string loadError;
  std::optional<nlohmann::json> json = engine::Resources::LoadJson(path, &loadError);
  if (!json) {
    if (error)
      *error =
          loadError.empty() ? engine::Format("no light-colour resource \"{0}\"", path) : loadError;
    return std::nullopt;
  }
  LightColorAsset asset;
  std::vector<std::string> errors;
  if (!engine::FieldsFromJson(*json, asset, path, &errors)) {
    if (error) *error = errors.empty() ? "malformed light colours" : errors.front();
    return std::nullopt;
  }
  return asset;
}

void LightController::Initialize() {
  LoadColors();
  SetBright();
}

void LightController::LoadColors() {
  if (_colorsLoaded) return;
  // Set before the attempt, so an unnamed or unreadable resource is logged once and not retried at
  // each switch.
  _colorsLoaded = true;
  if (_lightColorPath.empty()) {
    engine::Log::Warning(engine::Format(
        "[LightController] {0} names no light-colour resource; using the default colours.",
        gameObject().Name()));
    return;
  }
  std::string error;
  if (std::optional<LightColorAsset> asset = LightColorAsset::Load(_lightColorPath, &error)) {
    // Replaced only after a complete read, so a failed load leaves both default colours in place,
    // never a mix.
    _colors = *asset;
  } else {
    engine::Log::Error(engine::Format(
        "[LightController] Light colours \"{0}\" could not be read ({1}); using the defaults.",
        _lightColorPath, error));
  }
}

const std::vector<engine::Handle<engine::render::SpriteRenderer>>&
LightController::WallImages() {
  if (!_wallImagesCollected) {
    // The search runs once, even when it finds nothing; sprites added below the root later are not
    // picked up.
    _wallImagesCollected = true;
    if (engine::GameObject* root = _wallImageRoot.Get()) {
      for (engine::render::SpriteRenderer* image :
           root->GetComponentsInChildren<engine::render::SpriteRenderer>(true))
        _wallImages.push_back(image->HandleAs<engine::render::SpriteRenderer>());
    }
  }
  return _wallImages;
}

// Must run before new fades start, or an old and a new tween would write the same colour or alpha.
void LightController::KillTweens() {
  _lightTween.Kill();
  for (engine::Tween& t : _wallTweens) t.Kill();
  _wallTweens.clear();
}

void LightController::FadeLight(const engine::Color& to, float duration) {
  engine::render::Light* light = _light.Get();
  if (!light) return;
  // The tween writes straight into the light's colour field, so it is linked to the object that
  // owns that memory.
  _lightTween = engine::Tweens::To(&light->color, to, duration).SetLink(light->gameObject());
}

void LightController::SetBright() {
  LoadColors();
  KillTweens();
  // Runs after the kill: a fade-in still under way would raise the alpha again.
  for (const engine::Handle<engine::render::SpriteRenderer>& h : WallImages())
    if (engine::render::SpriteRenderer* image = h.Get()) image->SetAlpha(0);
  FadeLight(_colors.dayColor, _dayColorDuration);
}

void LightController::SetDark() {
  LoadColors();
  KillTweens();
  for (const engine::Handle<engine::render::SpriteRenderer>& h : WallImages()) {
    engine::render::SpriteRenderer* image = h.Get();
    if (!image) continue;
    engine::Tween t = engine::Tweens::To(&image->color.a, 1.0f, _wallImageAppearTime)
                          .SetLink(image->gameObject());
    if (!_appearCurve.Empty()) t.SetEase(_appearCurve);
    _wallTweens.push_back(t);
  }
  if (engine::render::CameraImpulseSource* shake = _cameraShake.Get()) shake->GenerateImpulse();
  // Without a light this does nothing, and the vibration and sound still follow.
  FadeLight(_colors.nightColor, _nightColorDuration);
  EventBus::Broadcast(VibrationPop{});
  PlaySFX::Play(_darkSFXId, transform().Position());
}

}  // namespace dusk
