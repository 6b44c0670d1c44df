/*
 * Builds a fresh effect or sound record per call and broadcasts it, so subscribers have run before
 * Play returns; with no stream for the type, the request is dropped.
 */
#include "framework/game_events.h"

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace dusk {

void PlayFX::Play(int effectId, const engine::Vec3& position, engine::Transform* parent,
                  bool includeSFX) {
  EventBus::Broadcast(PlayFX{
      .effectId = effectId, .parent = parent, .position = position, .includeSFX = includeSFX});
}

void PlaySFX::Play(int sfxId, const engine::Vec3& position, engine::Transform* parent) {
  EventBus::Broadcast(PlaySFX{.sfxId = sfxId, .parent = parent, .position = position});
}

void PlaySFX::Play(std::span<const int> sfxIds, const engine::Vec3& position,
                   engine::Transform* parent) {
  // Returns before the draw, as an empty list has no element to index.
  if (sfxIds.empty()) {
    engine::Log::Warning("PlaySFX: the list of sound ids is empty; no sound is played");
    return;
  }
  // The upper bound must be exclusive: three ids need an index from 0 to 2.
  const int index = engine::Random::Range(0, static_cast<int>(sfxIds.size()));
  Play(sfxIds[static_cast<size_t>(index)], position, parent);
}

}  // namespace dusk
