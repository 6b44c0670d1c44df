#include "flow/replay/run_replay.h"

#include <sstream>

#include "engine/core/format.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"

namespace dusk::replay {

namespace {

std::string FullPrecision(double seconds) {
  std::ostringstream out;
  out.precision(17);
  out << seconds;
  return out.str();
}

}  // namespace

// Gives the engine the recorded readings: the origin when it is made, then frame f's reading
// from the start of frame f on. A virtual recording steps one target frame per frame, as the
// recorded run's clock did.
class RunReplayer::Clock final : public engine::IClock {
 public:
  explicit Clock(RunReplayer& replayer) : _replayer(replayer) {
    const ReplayHeader& h = replayer._replay.header;
    _now = h.clock == ClockKind::Recorded ? h.clockOrigin : 0;
  }
  double Now() override { return _now; }
  void BeginFrame(double targetFrameSeconds) override {
    ++_frame;
    const Replay& r = _replayer._replay;
    if (r.header.clock == ClockKind::Virtual) {
      _now += targetFrameSeconds;
    } else if (_frame <= static_cast<int64_t>(r.clockReadings.size())) {
      _now = r.clockReadings[static_cast<size_t>(_frame - 1)];
    }
    _replayer.FrameStarted(_frame);
  }

 private:
  RunReplayer& _replayer;
  double _now = 0;
  int64_t _frame = 0;
};

RunReplayer::RunReplayer(Replay replay) : _replay(std::move(replay)) {}

RunReplayer::~RunReplayer() = default;

void RunReplayer::Detach() {
  if (!_engine) return;
  _engine->RemoveSystem(_keySystem);
  _engine = nullptr;
}

std::unique_ptr<engine::IClock> RunReplayer::MakeClock() { return std::make_unique<Clock>(*this); }

void RunReplayer::Attach(engine::Engine& engine) {
  _engine = &engine;
  // Keys go in where the platform's are read, just after the input layer starts its frame.
  _keySystem = engine.AddSystem(
      engine::Phase::EndOfFrame, [this] { GiveKeys(); }, 1001);
}

void RunReplayer::FrameStarted(int64_t frame) {
  if (!_engine) return;
  while (_nextScreen < _replay.screens.size() && _replay.screens[_nextScreen].frame <= frame) {
    const TimedScreen& s = _replay.screens[_nextScreen++];
    engine::ui::UiSystem::Of(*_engine).SetScreenSize(
        engine::Vec2(static_cast<float>(s.width), static_cast<float>(s.height)));
    _engine->Service<engine::input::Input>().SetScreenSize(s.width, s.height);
  }
  // A frame's pointers go in before anything of the frame runs, where a window's would have
  // come in at the end of the frame before; the interface takes them in this frame's Update.
  GivePointers(frame);
}

void RunReplayer::GivePointers(int64_t frame) {
  engine::input::Input& input = _engine->Service<engine::input::Input>();
  while (_nextPointer < _replay.pointers.size() && _replay.pointers[_nextPointer].frame <= frame) {
    const TimedPointer& p = _replay.pointers[_nextPointer++];
    if (!input.InjectPointer(p.event) && _divergence.empty())
      _divergence =
          engine::Format("at frame {0} the input layer refused the recorded pointer {1} {2}", frame,
                         p.event.id, engine::input::ToString(p.event.kind));
  }
}

void RunReplayer::GiveKeys() {
  const int64_t frame = _engine->Time().frameCount;
  engine::input::Input& input = _engine->Service<engine::input::Input>();
  while (_nextKey < _replay.keys.size() && _replay.keys[_nextKey].frame <= frame) {
    const TimedKey& k = _replay.keys[_nextKey++];
    input.InjectKey(k.key, k.down);
  }
}

void RunReplayer::WaveMarked(const std::string& line) { Meet(_waves, line); }

void RunReplayer::HouseEnded(const std::string& line) { Meet(_houses, line); }

void RunReplayer::Meet(Expected& expected, const std::string& line) {
  if (!_divergence.empty() || !_engine) return;
  const int64_t frame = _engine->Time().frameCount;
  if (expected.next >= expected.lines->size()) {
    _divergence = engine::Format("at frame {0} came a {1} the recording does not have: {2}", frame,
                                 expected.name, line);
    return;
  }
  const TimedLine& recorded = (*expected.lines)[expected.next];
  if (recorded.line != line || recorded.frame != frame) {
    _divergence = engine::Format(
        "{0} {1} differs: the recording has, at frame {2}, {3}; the replay has, at frame {4}, "
        "{5}",
        expected.name, expected.next + 1, recorded.frame, recorded.line, frame, line);
    return;
  }
  ++expected.next;
}

std::string RunReplayer::RanOut(const Expected& expected, int64_t lastFrame) const {
  if (expected.next >= expected.lines->size()) return {};
  return engine::Format(
      "the recording's events ran out at frame {0} with {1} of its {2} {3}s reproduced; the "
      "next, {4}, never came",
      lastFrame, expected.next, expected.lines->size(), expected.name,
      (*expected.lines)[expected.next].line);
}

std::string RunReplayer::Verdict(int64_t lastFrame, double gameTime,
                                 const std::string& progressAfter) const {
  if (!_divergence.empty()) return _divergence;
  // The wave that never came says more than the house line after it.
  if (std::string ranOut = RanOut(_waves, lastFrame); !ranOut.empty()) return ranOut;
  if (std::string ranOut = RanOut(_houses, lastFrame); !ranOut.empty()) return ranOut;
  if (lastFrame != _replay.endFrame)
    return engine::Format("the replay stopped at frame {0}; the recording went on to frame {1}",
                          lastFrame, _replay.endFrame);
  // Exactly: the same readings give the same sums, and any other clock gives other ones.
  if (gameTime != _replay.endTime)
    return engine::Format(
        "the replay's last frame ended at {0} game seconds; the recording's at {1}",
        FullPrecision(gameTime), FullPrecision(_replay.endTime));
  if (progressAfter != _replay.progressAfter)
    return engine::Format("the saved progress after the replay ({0}) is not the recording's ({1})",
                          progressAfter, _replay.progressAfter);
  return {};
}

}  // namespace dusk::replay
