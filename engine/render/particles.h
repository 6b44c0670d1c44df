#pragma once
// Particles for the effects: bursts and steady emission of camera-facing quads that fly
// out, fall, shrink or grow and change colour over their lives. Each system draws from its
// own generator. With `seed` set, every Play starts that generator afresh, so the effect
// looks the same every time; with 0 it is seeded once when the system wakes from the
// engine's generator for effects (RenderWorld::effectsRandom), so a run replays exactly and
// effects never draw from the shared generator the game's rules use. playOnAwake plays at
// the first frame after the system is enabled, so code that adds one can set its fields
// first.
//
// Particles live in world space: moving the emitter leaves the flying ones where they are.
// At most `maxParticles` live at once; emission past the cap is dropped.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/render/mesh.h"
#include "engine/resources/archive.h"

namespace engine::render {

struct Particle {
  Vec3 position{0, 0, 0};
  Vec3 velocity{0, 0, 0};
  float age = 0;
  float lifetime = 1;
  float startSize = 0.1f;
  float Fraction() const { return lifetime > 0 ? Clamp01(age / lifetime) : 1.0f; }
};

class ParticleSystem final : public Component {
 public:
  static constexpr int kMaxParticlesCap = 10000;

  // Emission
  float duration = 1;  // seconds of emission per cycle
  bool looping = false;
  bool playOnAwake = true;
  float rateOverTime = 0;  // particles per second while emitting
  int burstCount = 10;     // emitted at the start of every cycle
  int maxParticles = 200;
  // Shape: particles start inside a sphere of `shapeRadius` and fly within `spreadAngle`
  // degrees of the object's up (0 straight up, 180 every way).
  float shapeRadius = 0;
  float spreadAngle = 180;
  // Per particle, each drawn between the two numbers.
  Vec2 startLifetime{0.5f, 1.0f};
  Vec2 startSpeed{1, 3};
  Vec2 startSize{0.1f, 0.2f};
  // Over life
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};
  float endSizeScale = 0.2f;  // size at death as a share of the size at birth
  Vec3 gravity{0, -9.81f, 0};
  float drag = 0;  // share of the speed lost per second
  // Look
  std::string texture;  // empty: a soft round dot
  bool additive = false;
  uint32_t seed = 0;
  bool useUnscaledTime = false;

  void Play();
  // Stops emitting; the flying particles live out their lives unless `clear`.
  void Stop(bool clear = false);
  void Clear() { _particles.clear(); }
  // Emits `count` particles now, whether playing or not.
  void Emit(int count);
  // Advances by `dt` seconds (the engine calls it every frame with the frame's time).
  void Simulate(float dt);

  bool IsPlaying() const { return _playing; }
  // Playing, or particles still flying.
  bool IsAlive() const { return _playing || !_particles.empty(); }
  const std::vector<Particle>& Particles() const { return _particles; }
  size_t ParticleCount() const { return _particles.size(); }
  Color ColorAt(const Particle& p) const;
  float SizeAt(const Particle& p) const;
  // World bounds of the live particles, grown by their sizes; false when there are none.
  bool ComputeBounds(Bounds& out) const;
  // Sets the generator's seed now, as `seed` does at wake.
  void Reseed(uint64_t seedValue) { _random.Seed(seedValue); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void Serialize(Archive& ar);

 private:
  void EmitOne();

  RandomGenerator _random;
  std::vector<Particle> _particles;
  bool _playing = false;
  bool _autoPlayPending = false;
  float _cycleTime = 0;
  float _emitCarry = 0;
};

}  // namespace engine::render
