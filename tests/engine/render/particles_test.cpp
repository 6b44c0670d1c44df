// Particle systems: bursts, steady emission, lives, colour and size over life, the cap, and
// the same sparks from the same seed.
#include <gtest/gtest.h>

#include "render_test_support.h"

using namespace rendertest;

namespace {

// Every system stands at {1, 2, 3}; tests that check positions, such as x near 1 and y near 2.5,
// build on that point.
ParticleSystem& AddSystem(Engine& e, const std::string& name = "Sparks") {
  GameObject& obj = e.CreateObject(name);
  obj.transform().SetPosition({1, 2, 3});
  return obj.AddComponent<ParticleSystem>();
}

// Copies the positions out by value, so a result can outlive the engine it came from and be
// compared exactly, in order, with another run.
std::vector<Vec3> Positions(const ParticleSystem& p) {
  std::vector<Vec3> out;
  for (const Particle& q : p.Particles()) out.push_back(q.position);
  return out;
}

TEST(Particles, PlayOnAwakeBurstsOnTheFirstFrameSoCodeCanSetFieldsFirst) {
  Engine engine;
  ParticleSystem& p = AddSystem(engine);
  // Set after the component was added: this only counts because playing on awake waits for the
  // first frame.
  p.burstCount = 25;
  EXPECT_EQ(p.ParticleCount(), 0u);
  engine.Frame();
  EXPECT_TRUE(p.IsPlaying());
  EXPECT_EQ(p.ParticleCount(), 25u);
}

TEST(Particles, TheSameSeedGivesTheSameSparks) {
  // Each run has an engine of its own and returns copies, so the only things that differ between
  // two runs are the two seeds.
  auto run = [](uint32_t seed, uint64_t engineSeed) {
    EngineConfig config;
    config.seed = engineSeed;
    Engine engine(std::move(config));
    ParticleSystem& p = AddSystem(engine);
    p.seed = seed;
    p.rateOverTime = 30;
    p.looping = true;
    engine.RunFrames(40);
    return Positions(p);
  };
  std::vector<Vec3> a = run(1234, 1);
  // Two empty lists would be equal, so without this check the comparisons below could pass with
  // nothing emitted.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(run(1234, 1), a);
  EXPECT_EQ(run(1234, 99), a);  // a seed of its own ignores the shared generator
  EXPECT_NE(run(4321, 1), a);
  // Without a seed of its own a system is seeded by the engine's generator for effects:
  // every run replays, whatever seed the game's rules were given.
  EXPECT_EQ(run(0, 5), run(0, 5));
  // Seed 0 stands for no seed of its own. Engine seeds 5 and 6 must still give the same sparks,
  // since the effects' generator does not follow the configured seed.
  EXPECT_EQ(run(0, 5), run(0, 6));
  EXPECT_NE(run(0, 5), a);
}

TEST(Particles, EffectsNeverDrawFromTheGamesSharedGenerator) {
  // Returns the number the game would draw next. The two calls compare only because a new engine
  // starts the shared generator from the same state; a single draw by an effect would shift the
  // result.
  auto nextGameDraw = [](bool withEffects) {
    Engine engine;
    if (withEffects) {
      for (int i = 0; i < 3; ++i) AddSystem(engine, "Fx" + std::to_string(i));
      engine.RunFrames(10);
    }
    return Random::Shared().NextU32();
  };
  EXPECT_EQ(nextGameDraw(true), nextGameDraw(false));
}

TEST(Particles, SystemsWithoutASeedOfTheirOwnDifferFromEachOther) {
  Engine engine;
  ParticleSystem& a = AddSystem(engine, "A");
  ParticleSystem& b = AddSystem(engine, "B");
  engine.Frame();
  // Lists of different length are unequal anyway, so equal counts come first to make the next
  // check about the positions.
  ASSERT_EQ(a.ParticleCount(), b.ParticleCount());
  EXPECT_NE(Positions(a), Positions(b));
}

TEST(Particles, EverySeededPlayShowsTheSameBurst) {
  Engine engine;
  ParticleSystem& p = AddSystem(engine);
  p.playOnAwake = false;
  p.seed = 9;
  p.Play();
  std::vector<Vec3> first = Positions(p);
  // The old burst has to go before the second play, or leftovers would make the second list longer
  // than the first.
  p.Stop(true);
  p.Play();
  EXPECT_EQ(Positions(p), first);
}

TEST(Particles, ParticlesFlyWithinTheSpreadAndDieAtTheEndOfTheirLives) {
  Engine engine;
  ParticleSystem& p = AddSystem(engine);
  p.playOnAwake = false;
  // The fixed values here take the chance out of the flight: no spread, no gravity and ranges
  // whose ends are equal. After 0.25 s at speed 2 a particle has risen 0.5, from y = 2 to 2.5, and
  // has used half of its 0.5 s life.
  p.spreadAngle = 0;  // straight up the object's up
  p.gravity = Vec3(0);
  p.startSpeed = {2, 2};
  p.startLifetime = {0.5f, 0.5f};
  p.burstCount = 5;
  p.duration = 0.5f;
  p.Play();
  p.Simulate(0.25f);
  ASSERT_EQ(p.ParticleCount(), 5u);
  for (const Particle& q : p.Particles()) {
    EXPECT_NEAR(q.position.x, 1, 1e-4f);
    EXPECT_NEAR(q.position.y, 2 + 0.5f, 1e-4f);
    EXPECT_NEAR(q.Fraction(), 0.5f, 1e-5f);
  }
  // The total is now 0.55 s, past both the 0.5 s lives and the 0.5 s duration.
  p.Simulate(0.3f);
  EXPECT_EQ(p.ParticleCount(), 0u);
  EXPECT_FALSE(p.IsPlaying());  // its half second of emission is over
  EXPECT_FALSE(p.IsAlive());
}

TEST(Particles, ColourAndSizeChangeOverLife) {
  Engine engine;
  ParticleSystem& p = AddSystem(engine);
  p.startColor = Color(1, 0.5f, 0, 1);
  p.endColor = Color(0, 0.5f, 1, 0);
  p.endSizeScale = 0.5f;
  // A particle made by hand tests the two curves without emitting or simulating.
  Particle q;
  q.lifetime = 2;
  q.startSize = 0.4f;
  struct Case {
    float age;
    Color color;
    float size;
  };
  const Case cases[] = {{0, {1, 0.5f, 0, 1}, 0.4f},
                        {1, {0.5f, 0.5f, 0.5f, 0.5f}, 0.3f},
                        {2, {0, 0.5f, 1, 0}, 0.2f},
                        {5, {0, 0.5f, 1, 0}, 0.2f}};
  // At age 1 of 2 the mix is half and half: size 0.4 * 0.75 = 0.3. Age 5 is past the lifetime and
  // must hold the end values, 0.4 * 0.5 = 0.2, not run on beyond them.
  for (const Case& c : cases) {
    q.age = c.age;
    Color got = p.ColorAt(q);
    EXPECT_NEAR(got.r, c.color.r, 1e-5f) << c.age;
    EXPECT_NEAR(got.b, c.color.b, 1e-5f) << c.age;
    EXPECT_NEAR(got.a, c.color.a, 1e-5f) << c.age;
    EXPECT_NEAR(p.SizeAt(q), c.size, 1e-5f) << c.age;
  }
}

TEST(Particles, EmissionFollowsTheRateAndLoopsBurstEveryCycle) {
  struct Case {
    const char* what;
    float rate;
    int burst;
    bool looping;
    float seconds;
    size_t expected;
  };
  // Lives long enough that nothing dies within the run.
  const Case cases[] = {
      {"rate alone", 20, 0, false, 0.5f, 10},
      {"one cycle then stop", 20, 0, false, 3.0f, 20},
      {"bursts each loop", 0, 4, true, 2.5f, 12},
      {"rate and bursts", 10, 5, true, 1.5f, 15 + 10},
  };
  // One cycle lasts 1 s. Without looping, 3 s at rate 20 still give 20. Looping for 2.5 s bursts
  // at 0, 1 and 2, so 3 * 4 = 12. With both, 1.5 s give 10 * 1.5 = 15 from the rate and two bursts
  // of 5.
  for (const Case& c : cases) {
    Engine engine;
    ParticleSystem& p = AddSystem(engine);
    p.playOnAwake = false;
    p.startLifetime = {100, 100};
    p.rateOverTime = c.rate;
    p.burstCount = c.burst;
    p.looping = c.looping;
    p.duration = 1;
    p.Play();
    // Steps of an eighth of a second add up exactly, so the counts are exact too.
    for (int i = 0; i < static_cast<int>(c.seconds * 8); ++i) p.Simulate(0.125f);
    EXPECT_EQ(p.ParticleCount(), c.expected) << c.what;
  }
}

TEST(Particles, NoMoreThanTheCapLiveAtOnce) {
  Engine engine;
  ParticleSystem& p = AddSystem(engine);
  p.playOnAwake = false;
  p.maxParticles = 30;
  p.startLifetime = {10, 10};
  // Emit works without Play; of the 100 asked for, only the 30 that fit are made.
  p.Emit(100);
  EXPECT_EQ(p.ParticleCount(), 30u);
  p.maxParticles =
      ParticleSystem::kMaxParticlesCap * 10;  // authored too high: the engine cap holds
  p.Emit(ParticleSystem::kMaxParticlesCap + 5);
  EXPECT_EQ(p.ParticleCount(), static_cast<size_t>(ParticleSystem::kMaxParticlesCap));
}

TEST(Particles, DeactivatingTheEffectClearsItAndTheFrameDrawsItWhileAlive) {
  Engine engine;
  Renderer& renderer = engine.Service<Renderer>();
  AddCamera(engine, {1, 2, -10}, {1, 2, 3});
  ParticleSystem& p = AddSystem(engine);
  p.gravity = Vec3(0);
  engine.Frame();
  ASSERT_EQ(renderer.LastFrame().transparent.size(), 1u);
  // A reference into the renderer's last frame, so it is read before the next Frame() replaces
  // that list.
  const DrawItem& item = renderer.LastFrame().transparent[0];
  EXPECT_EQ(item.kind, DrawKind::Particles);
  Bounds b;
  // Nothing moves between the frame and this call, so the bounds match exactly.
  ASSERT_TRUE(p.ComputeBounds(b));
  EXPECT_EQ(item.bounds, b);

  p.gameObject().SetActive(false);
  // Checked before the next frame: deactivating clears the particles at once.
  EXPECT_EQ(p.ParticleCount(), 0u);
  engine.Frame();
  EXPECT_TRUE(renderer.LastFrame().transparent.empty());
}

}  // namespace
