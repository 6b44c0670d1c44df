#pragma once
// Plays a recording back into a run: each frame gets the recorded clock reading (or the
// virtual clock's step), the recorded screen, and the recorded pointer events and keys,
// given to the input layer where a window's would reach it (a frame's pointers before the
// frame starts, keys at the end of their frame, where the platform's are read). Nobody else
// plays.
// Each wave that starts, is cleared or is lost, and each house that ends, is compared with
// the recording's mark or line of the same frame; the first difference is the divergence,
// and the replay stops there.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "flow/replay/replay_file.h"

namespace dusk::replay {

// The replayer must outlive the engine whose clock it makes; Detach stops its feeding
// before the engine goes, when the engine is to run on.
class RunReplayer {
 public:
  explicit RunReplayer(Replay replay);
  ~RunReplayer();
  RunReplayer(const RunReplayer&) = delete;
  RunReplayer& operator=(const RunReplayer&) = delete;

  const Replay& Recording() const { return _replay; }
  // The clock the engine is to run on.
  std::unique_ptr<engine::IClock> MakeClock();
  // Starts feeding the engine. Once, after it is made with MakeClock's clock and before its
  // first frame.
  void Attach(engine::Engine& engine);

  void Detach();

  void WaveMarked(const std::string& line);
  void HouseEnded(const std::string& line);
  bool Diverged() const { return !_divergence.empty(); }

  // After the last frame: empty when the run reproduced the recording (the same wave marks
  // and house lines at the same frames, to the same last frame, game time and saved
  // progress), else what went otherwise.
  std::string Verdict(int64_t lastFrame, double gameTime, const std::string& progressAfter) const;
  // House lines matched so far.
  size_t HousesReproduced() const { return _houses.next; }

 private:
  class Clock;
  void FrameStarted(int64_t frame);
  void GivePointers(int64_t frame);
  void GiveKeys();

  // One kind of result the replay must meet in the recorded order.
  struct Expected {
    const std::vector<TimedLine>* lines;
    const char* name;  // "house line", "wave mark"
    size_t next = 0;
  };
  void Meet(Expected& expected, const std::string& line);
  std::string RanOut(const Expected& expected, int64_t lastFrame) const;

  Replay _replay;
  engine::Engine* _engine = nullptr;
  int _keySystem = 0;
  size_t _nextPointer = 0;
  size_t _nextKey = 0;
  size_t _nextScreen = 0;
  Expected _waves{&_replay.waves, "wave mark"};
  Expected _houses{&_replay.houses, "house line"};
  std::string _divergence;
};

}  // namespace dusk::replay
