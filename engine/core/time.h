#pragma once
// Clocks and the per-frame time record. Real runs read a monotonic clock; headless runs use
// a virtual clock that advances by exactly one target frame per frame, so a run with the
// same seed and inputs replays the same result on any machine.
#include <cstdint>

namespace engine {

class IClock {
 public:
  virtual ~IClock() = default;
  // Seconds since an arbitrary origin, never decreasing.
  virtual double Now() = 0;
  // Called once a frame before Now(), with the frame length the engine aims for.
  virtual void BeginFrame(double /*targetFrameSeconds*/) {}
};

class RealClock final : public IClock {
 public:
  double Now() override;
};

class VirtualClock final : public IClock {
 public:
  // Advances by one target frame at the start of every frame unless driven by hand.
  explicit VirtualClock(bool autoAdvance = true) : _autoAdvance(autoAdvance) {}
  double Now() override { return _now; }
  void BeginFrame(double targetFrameSeconds) override {
    if (_autoAdvance) _now += targetFrameSeconds;
  }
  void Advance(double seconds) { _now += seconds; }

 private:
  double _now = 0;
  bool _autoAdvance;
};

struct TimeState {
  static constexpr float kFixedDeltaTime = 0.02f;

  float deltaTime = 0;           // scaled length of this frame (or of the step, inside one)
  float unscaledDeltaTime = 0;   // real length of this frame
  double time = 0;               // scaled seconds since start
  double unscaledTime = 0;       // real seconds since start, as seen by frames
  double realtimeSinceStartup = 0;
  float timeScale = 1;
  float fixedDeltaTime = kFixedDeltaTime;
  double fixedTime = 0;          // scaled time at the start of the current physics step
  float maximumDeltaTime = 1.0f / 3.0f;  // caps how far one slow frame may run the world
  int64_t frameCount = 0;
  int64_t fixedStepCount = 0;
  int targetFrameRate = 60;
  bool inFixedStep = false;
};

}  // namespace engine
