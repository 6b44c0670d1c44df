#include "cards/drag/deploy_effects.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "framework/game_events.h"

namespace dusk {

void BusDeployEffects::PlayOn(int effectId, engine::Transform& at, bool withSound) {
  PlayFX::Play(effectId, at.Position(), &at, withSound);
}

void BusDeployEffects::PlayAt(int effectId, const engine::Vec3& position) {
  PlayFX::Play(effectId, position, nullptr, false);
}

engine::Handle<engine::GameObject> BusDeployEffects::Start(int effectId,
                                                          const engine::Vec3& position,
                                                          const engine::Quat& rotation) {
  engine::GameObject& anchor = _scene.CreateObject("Effect " + std::to_string(effectId));
  anchor.transform().SetPositionAndRotation(position, rotation);
  PlayFX::Play(effectId, position, &anchor.transform(), false);
  return anchor.GetHandle();
}

void BusDeployEffects::Stop(engine::Handle<engine::GameObject>& effect) {
  if (engine::GameObject* anchor = effect.Get())
    if (!anchor->IsDestroying()) engine::Destroy(*anchor);
  effect.Reset();
}

}  // namespace dusk
