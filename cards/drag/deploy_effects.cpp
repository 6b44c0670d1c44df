/*
 * Turns effect requests into PlayFX events, and backs each held effect with a scene object whose
 * handle the caller keeps. The announced effect and the glow both hang on that anchor, so the one
 * handle from Start is all that Stop needs to end them.
 */
#include "cards/drag/deploy_effects.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/render/components.h"
#include "framework/game_events.h"

namespace dusk {

void BusDeployEffects::PlayOn(int effectId, engine::Transform& at, bool withSound) {
  PlayFX::Play(effectId, at.Position(), &at, withSound);
}

void BusDeployEffects::PlayAt(int effectId, const engine::Vec3& position) {
  // With no transform to follow, the effect stays at the given point.
  PlayFX::Play(effectId, position, nullptr, false);
}

engine::Handle<engine::GameObject> BusDeployEffects::Start(int effectId,
                                                          const engine::Vec3& position,
                                                          const engine::Quat& rotation) {
  engine::GameObject& anchor = _scene.CreateObject("Effect " + std::to_string(effectId));
  anchor.transform().SetPositionAndRotation(position, rotation);
  // A soft glowing disc in the anchor's plane, so a hint is seen even where the effect
  // player has no picture for the id.
  engine::GameObject& glow = _scene.CreateObject("Glow", &anchor.transform());
  // The lift is local, so it follows the anchor's own up axis and keeps the disc off the surface
  // of a tilted slot too.
  glow.transform().SetLocalPosition({0, GLOW_LIFT, 0});
  glow.transform().SetLocalScale({GLOW_SIZE, GLOW_THICKNESS, GLOW_SIZE});
  glow.AddComponent<engine::render::MeshFilter>().SetPrimitive("Cylinder");
  auto& look = glow.AddComponent<engine::render::MeshRenderer>();
  look.material.baseColor = GLOW_COLOR;
  look.material.transparent = true;
  look.material.unlit = true;
  look.castShadows = false;
  PlayFX::Play(effectId, position, &anchor.transform(), false);
  return anchor.GetHandle();
}

void BusDeployEffects::Stop(engine::Handle<engine::GameObject>& effect) {
  // The object may have gone already, or be on its way out; either way the caller's handle ends up
  // empty.
  if (engine::GameObject* anchor = effect.Get())
    if (!anchor->IsDestroying()) engine::Destroy(*anchor);
  effect.Reset();
}

}  // namespace dusk
