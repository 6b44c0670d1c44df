/*
 * Runs one particle effect on the CPU, from emission to expiry. Enabling registers the system with
 * the RenderWorld and arms the automatic start; Update then calls Play if needed and Simulate
 * every time. Simulate first advances the living particles, then emits new ones from the cycle
 * clock and the fractional carry, both of which Play resets. ColorAt, SizeAt and ComputeBounds
 * derive their answers from the current particles without changing them.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/render/render_world.h"

namespace engine::render {

void ParticleSystem::Awake() {
  // The shared generator is drawn from only when `seed` is 0, so seeded systems do not disturb it.
  _random.Seed(seed != 0 ? seed
                         : RenderWorld::Of(gameObject().GetEngine()).effectsRandom.NextU32());
}

void ParticleSystem::OnEnable() {
  RenderWorld::Of(gameObject().GetEngine()).particles.Add(this);
  _autoPlayPending = playOnAwake;
}

void ParticleSystem::OnDisable() {
  RenderWorld::Of(gameObject().GetEngine()).particles.Remove(this);
  _autoPlayPending = false;
  Stop(true);
}

void ParticleSystem::Update() {
  if (_autoPlayPending) {
    _autoPlayPending = false;
    // A system already started by an explicit Play is not restarted, which would repeat its burst.
    if (!_playing) Play();
  }
  const TimeState& t = gameObject().GetEngine().Time();
  Simulate(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

void ParticleSystem::Play() {
  // Reseeding makes every Play of a seeded system draw the same sequence. Particles still alive
  // are kept.
  if (seed != 0) _random.Seed(seed);
  _playing = true;
  _cycleTime = 0;
  _emitCarry = 0;
  Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
  _playing = false;
  // Without `clear`, emission ends but living particles go on moving and ageing until they expire.
  if (clear) _particles.clear();
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // Every draw happens whether or not the particle is kept, in a fixed order, so the
  // sequence of a seeded system never depends on anything but its fields.
  Vec3 offset = _random.InsideUnitSphere() * shapeRadius;
  float spread = std::clamp(spreadAngle, 0.0f, 180.0f) * kDeg2Rad;
  // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone; an even
  // angle would crowd them round the axis. A spread of 60 degrees gives cosines from 1 to 0.5.
  float cosTheta = LerpUnclamped(1.0f, std::cos(spread), _random.Value01());
  // Rounding could push the difference just below zero, and its root would be NaN.
  float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  float phi = _random.Value01() * 2.0f * 3.14159265f;
  Vec3 localDir(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
  float speed = _random.Range(startSpeed.x, startSpeed.y);
  float life = _random.Range(startLifetime.x, startLifetime.y);
  float size = _random.Range(startSize.x, startSize.y);
  const size_t cap = static_cast<size_t>(std::clamp(maxParticles, 0, kMaxParticlesCap));
  if (_particles.size() >= cap) return;

  Particle p;
  // The object's pose is applied once, at birth, so moving it later does not drag living particles
  // along.
  Quat rot = transform().Rotation();
  p.position = transform().Position() + rot * offset;
  p.velocity = rot * localDir * speed;
  p.lifetime = std::max(life, 1e-3f);
  p.startSize = std::max(size, 0.0f);
  _particles.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  if (!_particles.empty()) {
    // Drag 2 over 0.1 s keeps 0.8 of the speed. The floor at zero makes strong drag stop a
    // particle instead of reversing it.
    float keep = std::max(0.0f, 1.0f - drag * dt);
    for (Particle& p : _particles) {
      p.velocity = (p.velocity + gravity * dt) * keep;
      p.position += p.velocity * dt;
      p.age += dt;
    }
    _particles.erase(std::remove_if(_particles.begin(), _particles.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     _particles.end());
  }
  // Tested only after the particles have moved, so a stopped system still plays out.
  if (!_playing) return;
  float cycle = std::max(duration, 1e-3f);
  float left = dt;
  // A long frame may cross several cycles of a short looping effect: each gets its burst.
  while (_playing && left > 0) {
    // Never steps past the end of the cycle: at 0.8 of a 1 s loop, a 0.5 s frame is split into 0.2
    // and 0.3 with the burst between.
    float step = std::min(left, cycle - _cycleTime);
    // The fraction carries over between frames: rate 20 in steps of 0.0625 s adds 1.25 each time,
    // emitting 1, 1, 1, then 2.
    _emitCarry += std::max(rateOverTime, 0.0f) * step;
    int whole = static_cast<int>(_emitCarry);
    _emitCarry -= static_cast<float>(whole);
    Emit(whole);
    _cycleTime += step;
    left -= step;
    if (_cycleTime >= cycle) {
      if (looping) {
        _cycleTime = 0;
        Emit(burstCount);
      } else {
        _playing = false;
      }
    }
  }
}

Color ParticleSystem::ColorAt(const Particle& p) const {
  return LerpColor(startColor, endColor, p.Fraction());
}

float ParticleSystem::SizeAt(const Particle& p) const {
  // Goes from full size to endSizeScale: start size 0.4 with scale 0.5 is 0.3 at fraction 0.5.
  return p.startSize * LerpUnclamped(1.0f, endSizeScale, p.Fraction());
}

bool ParticleSystem::ComputeBounds(Bounds& out) const {
  // With no particles there is no box, and `out` keeps its old value.
  if (_particles.empty()) return false;
  out = Bounds{_particles[0].position, _particles[0].position};
  for (const Particle& p : _particles) {
    float r = SizeAt(p) * 0.5f;
    out.Encapsulate(p.position - Vec3(r));
    out.Encapsulate(p.position + Vec3(r));
  }
  return true;
}

// Covers the settings only; live particles, the cycle clock and the playing state are not stored.
void ParticleSystem::Serialize(Archive& ar) {
  ar.Field("duration", duration);
  ar.Field("looping", looping);
  ar.Field("playOnAwake", playOnAwake);
  ar.Field("rateOverTime", rateOverTime);
  ar.Field("burstCount", burstCount);
  ar.Field("maxParticles", maxParticles);
  ar.Field("shapeRadius", shapeRadius);
  ar.Field("spreadAngle", spreadAngle);
  ar.Field("startLifetime", startLifetime);
  ar.Field("startSpeed", startSpeed);
  ar.Field("startSize", startSize);
  ar.Field("startColor", startColor);
  ar.Field("endColor", endColor);
  ar.Field("endSizeScale", endSizeScale);
  ar.Field("gravity", gravity);
  ar.Field("drag", drag);
  ar.Field("texture", texture);
  ar.Field("additive", additive);
  ar.Field("seed", seed);
  ar.Field("useUnscaledTime", useUnscaledTime);
}

}  // namespace engine::render
