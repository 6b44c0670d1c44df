#pragma once
// What `--record` and `--replay` add to a run of the game: the recording or the replay, and
// the few things the run takes from them (its clock, calendar day, seed, houses and screen).
#include <filesystem>
#include <memory>
#include <string>

#include "app/dusk/options.h"
#include "engine/core/engine.h"
#include "engine/store/store_database.h"
#include "flow/autoplay/house_run_recorder.h"
#include "flow/launch/local_calendar.h"
#include "flow/replay/run_recording.h"
#include "flow/replay/run_replay.h"
#include "flow/replay/wave_marks.h"

namespace dusk::app {

class ReplaySession {
 public:
  // Exit code of a replay that could not start (like a bad option); one that ran and
  // diverged exits with 1.
  static constexpr int EXIT_CANNOT_START = 2;

  bool Recording() const { return _recorder != nullptr; }
  bool Replaying() const { return _replayer != nullptr; }
  bool Active() const { return Recording() || Replaying(); }

  // Reads the recording named by --replay and takes the run's seed, houses, frames and
  // screen from it, or opens the file --record names. False with `error` when the run
  // cannot be replayed or recorded; nothing is touched then.
  bool Prepare(Options& options, std::string& error);
  // With the saved progress open: a replay checks that it starts from the recording's
  // progress, a recording notes it (and `gameVersion` as its maker). False with `error` when
  // the run must not go on.
  bool Start(const engine::StoreDatabase& store, const std::filesystem::path& dataDir,
             const std::string& gameVersion, std::string& error);
  // The clock for the engine, or null for the engine's own.
  std::unique_ptr<engine::IClock> MakeClock(bool headless);
  // The calendar day the run plays on: the recording's, so a replay counts play days as the
  // recorded run did.
  LocalCalendar Calendar(LocalCalendar fallback) const;
  // Once, after the engine is made and before its first frame.
  void Attach(engine::Engine& engine);

  void HouseEnded(const HouseRunLine& line);
  // A replay that went otherwise than its recording stops at once.
  bool ShouldStop() const { return _replayer && _replayer->Diverged(); }

  // After the frames, with the saved progress flushed: a recording writes its end, a replay
  // gives its verdict. Returns the run's exit code.
  int Finish(const engine::Engine& engine, const engine::StoreDatabase& store, int exitCode);

 private:
  std::unique_ptr<replay::RunRecorder> _recorder;
  std::unique_ptr<replay::RunReplayer> _replayer;
  std::unique_ptr<replay::WaveMarks> _waveMarks;
  replay::ReplayHeader _header;  // a recording's, filled in as the run starts
  std::filesystem::path _dataDir;
  LocalDate _date;
  bool _hasDate = false;
};

}  // namespace dusk::app
