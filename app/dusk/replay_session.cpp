/*
 * Ties one run of the game either to a recording being written or to one being played back;
 * without either, the calls leave the run as it was. Prepare picks the mode and settles the
 * options, then Start fingerprints the saved progress and completes the header. Attach hands that
 * header to the recorder, so it has to come after Start. Finish fingerprints the progress again
 * and turns the result into an exit code.
 */
#include "app/dusk/replay_session.h"

#include <iostream>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "flow/replay/progress_fingerprint.h"

namespace dusk::app {

bool ReplaySession::Prepare(Options& options, std::string& error) {
  if (!options.record.empty()) {
    // Opened before the saved progress, so a recording that cannot be written stops the run
    // before anything is touched.
    _recorder = std::make_unique<replay::RunRecorder>();
    if (!_recorder->Open(options.record, error)) {
      _recorder.reset();
      return false;
    }
    _header.seed = options.seed;
    _header.houses = options.houses;
    return true;
  }
  if (options.replay.empty()) return true;
  std::optional<replay::Replay> loaded = replay::LoadReplay(options.replay, error);
  if (!loaded) return false;
  const replay::ReplayHeader& h = loaded->header;
  // Only a seed given explicitly can clash with the recording; a default one is simply replaced
  // below.
  if (options.seedGiven && options.seed != h.seed) {
    error = engine::Format("{0} was recorded with seed {1}; seed {2} would play another run",
                           options.replay, h.seed, options.seed);
    return false;
  }
  options.seed = h.seed;
  options.houses = h.houses;
  options.frames = loaded->endFrame;
  options.width = loaded->screens.front().width;
  options.height = loaded->screens.front().height;
  _date = *FromDateNumber(h.date);
  _hasDate = true;
  // `h` refers into `loaded`, so everything needed from the header and screens is copied out
  // before this move.
  _replayer = std::make_unique<replay::RunReplayer>(std::move(*loaded));
  return true;
}

bool ReplaySession::Start(const engine::StoreDatabase& store, const std::filesystem::path& dataDir,
                          const std::string& gameVersion, std::string& error) {
  if (!Active()) return true;
  // Finish reuses this path, so the opening and closing fingerprints are taken the same way, with
  // an empty path for a store held in memory.
  _dataDir = store.InMemory() ? std::filesystem::path() : dataDir;
  const std::string progress = replay::ProgressFingerprint(store, _dataDir);
  if (_replayer) {
    const std::string& recorded = _replayer->Recording().header.progress;
    if (progress != recorded) {
      error = engine::Format(
          "the saved progress in '{0}' (fingerprint {1}) is not the one the recording started "
          "from ({2}); replay it on a copy of that progress, or on a fresh folder if it started "
          "fresh",
          dataDir.string(), progress, recorded);
      return false;
    }
    const std::string& maker = _replayer->Recording().header.game;
    // A different game version only warns, since the replay may still match; a recording that
    // names no version is let through silently.
    if (!maker.empty() && maker != gameVersion)
      engine::Log::Warning(engine::Format(
          "[Replay] The recording was made by version {0} of the game and this is {1}; its "
          "houses may play otherwise",
          maker, gameVersion));
    return true;
  }
  _header.progress = progress;
  _date = TodayInLocalCalendar();
  _hasDate = true;
  _header.date = ToDateNumber(_date);
  _header.game = gameVersion;
  return true;
}

std::unique_ptr<engine::IClock> ReplaySession::MakeClock(bool headless) {
  if (_replayer) return _replayer->MakeClock();
  if (!_recorder) return nullptr;
  if (headless)
    return _recorder->WrapClock(std::make_unique<engine::VirtualClock>(),
                                replay::ClockKind::Virtual);
  // The clock kind goes into the recording along with the clock, virtual for a headless run and
  // real otherwise.
  return _recorder->WrapClock(std::make_unique<engine::RealClock>(), replay::ClockKind::Recorded);
}

LocalCalendar ReplaySession::Calendar(LocalCalendar fallback) const {
  if (!_hasDate) return fallback;
  // The date is captured by value, so the day stays fixed even if the run passes midnight, and the
  // calendar does not depend on this session's lifetime.
  return [date = _date] { return date; };
}

void ReplaySession::Attach(engine::Engine& engine) {
  if (_recorder) _recorder->Attach(engine, _header);
  if (_replayer) _replayer->Attach(engine);
  // The callback holds `this`, so the session must stay in place while the marks exist.
  if (Active())
    _waveMarks = std::make_unique<replay::WaveMarks>([this](const std::string& line) {
      if (_recorder) _recorder->WaveMarked(line);
      if (_replayer) _replayer->WaveMarked(line);
    });
}

void ReplaySession::HouseEnded(const HouseRunLine& line) {
  if (_recorder) _recorder->HouseEnded(line.ToJson());
  if (_replayer) _replayer->HouseEnded(line.ToJson());
}

int ReplaySession::Finish(const engine::Engine& engine, const engine::StoreDatabase& store,
                          int exitCode) {
  if (!Active()) return exitCode;
  _waveMarks.reset();
  const std::string progress = replay::ProgressFingerprint(store, _dataDir);
  if (_recorder) {
    std::string error;
    if (!_recorder->Finish(progress, error)) {
      std::cerr << "dusk: " << error << "\n";
      // An earlier failure keeps its own code: 3 stays 3, while 0 becomes 1 because the recording
      // could not be finished.
      return exitCode != 0 ? exitCode : 1;
    }
    return exitCode;
  }
  // For a replay the verdict alone decides the exit code, and the incoming `exitCode` is not used.
  // An empty verdict means the replay matched.
  const std::string verdict =
      _replayer->Verdict(engine.Time().frameCount, engine.Time().time, progress);
  if (!verdict.empty()) {
    std::cerr << "dusk: the replay diverged: " << verdict << "\n";
    return 1;
  }
  engine::Log::Info(
      engine::Format("[dusk] The replay reproduced its recording: {0} house lines "
                     "over {1} frames",
                     _replayer->HousesReproduced(), engine.Time().frameCount));
  return 0;
}

}  // namespace dusk::app
