#pragma once
// Records a run as it plays, in the replay format (replay_file.h): what the interface took
// from the pointers, the keys, the screen it laid out for, each frame's clock reading when
// the clock is a real one, the marks of the waves that started, were cleared or were lost,
// and the lines of the houses that ended. The recording is written
// beside its file as "<file>.partial" and put in place only when the run finishes, so an
// older recording of the same name is never half overwritten; a run that dies leaves the
// partial file, whose missing end line marks it as cut short.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "flow/replay/replay_file.h"

namespace dusk::replay {

// The recorder must outlive the engine whose clock it wraps, or the engine must stop asking
// (Detach, or Finish) before the recorder goes.
class RunRecorder {
 public:
  RunRecorder() = default;
  ~RunRecorder();
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  // Opens the partial file; false, with nothing written, when it cannot be.
  bool Open(const std::filesystem::path& file, std::string& error);
  // The clock the engine is to run on: `inner`, read through the recorder. A `Virtual` clock
  // steps one target frame per frame, so its readings need no recording.
  std::unique_ptr<engine::IClock> WrapClock(std::unique_ptr<engine::IClock> inner, ClockKind kind);
  // Writes the header and follows the engine's input. Once, after the engine is made with
  // the wrapped clock and before its first frame. `header.clock` and its origin are filled in
  // from the clock.
  void Attach(engine::Engine& engine, ReplayHeader header);

  void WaveMarked(const std::string& line);
  void HouseEnded(const std::string& line);
  // Stops following the engine's input (Finish does this too).
  void Detach();
  // Writes the end line and puts the recording in place; false with `error` when the file
  // could not be written whole, or when no frame was played (then nothing is put in place).
  bool Finish(const std::string& progressAfter, std::string& error);

  const std::filesystem::path& File() const { return _file; }

 private:
  class Clock;
  void FrameStarted();
  void FrameClockRead(double reading);

  std::filesystem::path _file;
  std::filesystem::path _partial;
  std::ofstream _out;
  std::unique_ptr<ReplayWriter> _writer;
  engine::Engine* _engine = nullptr;
  ClockKind _clockKind = ClockKind::Virtual;
  double _clockOrigin = 0;
  int64_t _frame = 0;
  int _lastWidth = 0;
  int _lastHeight = 0;
  bool _finished = false;
};

}  // namespace dusk::replay
