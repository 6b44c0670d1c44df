#include "flow/replay/run_recording.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"

namespace dusk::replay {

// Reads the engine's clock for the recorder. The engine reads its clock once when it is made
// (the origin) and once at the start of every frame, right after BeginFrame; those are the
// readings a replay must give back. Other readings (the window's frame pacing) pass through.
class RunRecorder::Clock final : public engine::IClock {
 public:
  Clock(RunRecorder& recorder, std::unique_ptr<engine::IClock> inner)
      : _recorder(recorder), _inner(std::move(inner)) {}

  double Now() override {
    const double reading = _inner->Now();
    if (!_originRead) {
      _originRead = true;
      _recorder._clockOrigin = reading;
    } else if (_frameStarted) {
      _frameStarted = false;
      _recorder.FrameClockRead(reading);
    }
    return reading;
  }
  void BeginFrame(double targetFrameSeconds) override {
    _inner->BeginFrame(targetFrameSeconds);
    _frameStarted = true;
    _recorder.FrameStarted();
  }

 private:
  RunRecorder& _recorder;
  std::unique_ptr<engine::IClock> _inner;
  bool _originRead = false;
  bool _frameStarted = false;
};

RunRecorder::~RunRecorder() = default;

void RunRecorder::Detach() {
  if (!_engine) return;
  engine::input::Input& input = _engine->Service<engine::input::Input>();
  input.WatchTakenPointers(nullptr);
  input.WatchKeys(nullptr);
  _engine = nullptr;
}

bool RunRecorder::Open(const std::filesystem::path& file, std::string& error) {
  _file = file;
  _partial = file;
  _partial += ".partial";
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    error = engine::Format("cannot record into '{0}': it is a folder", file.string());
    return false;
  }
  _out.open(_partial, std::ios::binary | std::ios::trunc);
  if (!_out) {
    error = engine::Format("cannot record into '{0}': '{1}' cannot be written", file.string(),
                           _partial.string());
    return false;
  }
  _writer = std::make_unique<ReplayWriter>(_out);
  return true;
}

std::unique_ptr<engine::IClock> RunRecorder::WrapClock(std::unique_ptr<engine::IClock> inner,
                                                       ClockKind kind) {
  _clockKind = kind;
  return std::make_unique<Clock>(*this, std::move(inner));
}

void RunRecorder::Attach(engine::Engine& engine, ReplayHeader header) {
  _engine = &engine;
  header.clock = _clockKind;
  header.clockOrigin = _clockOrigin;
  if (_writer) _writer->Header(header);
  engine::input::Input& input = engine.Service<engine::input::Input>();
  input.WatchTakenPointers([this](const engine::input::PointerEvent& e) {
    if (_writer) _writer->Pointer(_engine->Time().frameCount, e);
  });
  input.WatchKeys([this](engine::input::Key key, bool down) {
    if (_writer) _writer->KeyChange(_engine->Time().frameCount, key, down);
  });
}

void RunRecorder::FrameStarted() {
  ++_frame;
  if (!_writer || !_engine) return;
  // The screen only changes between frames (the window's events are read at a frame's end).
  const engine::Vec2 screen = engine::ui::UiSystem::Of(*_engine).ScreenSize();
  const int width = static_cast<int>(std::lround(screen.x));
  const int height = static_cast<int>(std::lround(screen.y));
  if (width != _lastWidth || height != _lastHeight) {
    _lastWidth = width;
    _lastHeight = height;
    _writer->Screen(_frame, width, height);
  }
  // A second of frames at a time reaches the disk, so a run that dies keeps nearly all of it.
  if (_frame % 60 == 0) _out.flush();
}

void RunRecorder::FrameClockRead(double reading) {
  if (_writer && _clockKind == ClockKind::Recorded) _writer->Clock(_frame, reading);
}

void RunRecorder::WaveMarked(const std::string& line) {
  if (_writer && _engine) _writer->Wave(_engine->Time().frameCount, line);
}

void RunRecorder::HouseEnded(const std::string& line) {
  if (_writer && _engine) _writer->House(_engine->Time().frameCount, line);
}

bool RunRecorder::Finish(const std::string& progressAfter, std::string& error) {
  if (!_writer || _finished) return _finished;
  _finished = true;
  const double gameTime = _engine ? _engine->Time().time : 0;
  Detach();
  if (_frame == 0) {
    // A run that never started has nothing to replay; an older recording of the name stays.
    _writer.reset();
    _out.close();
    std::error_code ec;
    std::filesystem::remove(_partial, ec);
    error =
        engine::Format("no frame was played, so nothing was recorded into '{0}'", _file.string());
    return false;
  }
  _writer->End(_frame, progressAfter, gameTime);
  _out.flush();
  const bool written = static_cast<bool>(_out);
  _out.close();
  _writer.reset();
  if (!written || _out.fail()) {
    error = engine::Format(
        "the recording '{0}' could not be written whole; what there is stays "
        "in '{1}'",
        _file.string(), _partial.string());
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(_partial, _file, ec);
  if (ec) {
    error = engine::Format("the recording could not be put in place as '{0}' ({1}); it is in '{2}'",
                           _file.string(), ec.message(), _partial.string());
    return false;
  }
  return true;
}

}  // namespace dusk::replay
