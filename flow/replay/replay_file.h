#pragma once
// A recorded run: one JSON object per line. The first line says what the run started from
// (the seed, the houses asked for, the calendar day, the saved progress's fingerprint and
// how its clock ran); every later line carries the frame `f` it belongs to, frames never go
// back, and the last line ends the recording. A file without that last line was cut short.
//
//   {"dusk_replay":1,"seed":7,"houses":2,"date":20261223,"progress":"<16 hex>",
//    "clock":"virtual","game":"0.1.0"}                  ("clock":"recorded","origin":T)
//   {"f":1,"t":1234.5}          the clock's reading at the start of frame 1 (recorded clocks)
//   {"f":1,"screen":[540,960]}  the screen the interface lays out for, from this frame on
//   {"f":9,"pointer":"down","id":0,"x":270,"y":412.5}   as the interface took it
//   {"f":40,"key":"Escape","down":true}                 as the platform gave it
//   {"f":300,"wave":{"house":1,"wave":1,"event":"clear","lives_lost":0}}
//                               a wave that started ("start"), was cleared or was lost
//   {"f":900,"house":{...}}     a house that ended in this frame, its line as printed
//   {"f":901,"end":{"progress":"<16 hex>","time":T}}    the saved progress afterwards, and
//                               the game time the last frame ended at
//
// Reading checks everything a replay relies on, so a replay that starts never meets a bad
// line halfway: each problem names the file and line.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace dusk::replay {

inline constexpr int kReplayVersion = 1;

enum class ClockKind {
  Virtual,   // one target frame per frame: nothing to record
  Recorded,  // a real clock: every frame's reading is in the file
};

struct ReplayHeader {
  uint64_t seed = 1;
  int houses = 0;        // houses asked for; 0: the run was not counted in houses
  int date = 0;          // the player's calendar day, yyyymmdd
  std::string progress;  // fingerprint of the saved progress the run started from
  ClockKind clock = ClockKind::Virtual;
  double clockOrigin = 0;  // a recorded clock's reading when the engine started
  std::string game;        // the version of the game that recorded it, for people reading
};

struct TimedPointer {
  int64_t frame = 0;
  engine::input::PointerEvent event;
};

struct TimedKey {
  int64_t frame = 0;
  engine::input::Key key = engine::input::Key::Unknown;
  bool down = false;
};

struct TimedScreen {
  int64_t frame = 0;
  int width = 0;
  int height = 0;
};

// A result the replay must meet at the same frame: a house's line, a wave's mark.
struct TimedLine {
  int64_t frame = 0;
  std::string line;  // exactly as the run wrote it
};

struct Replay {
  ReplayHeader header;
  std::vector<double> clockReadings;  // recorded clocks: frame f's reading at [f - 1]
  std::vector<TimedScreen> screens;   // the first is for frame 1
  std::vector<TimedPointer> pointers;
  std::vector<TimedKey> keys;
  std::vector<TimedLine> waves;
  std::vector<TimedLine> houses;
  int64_t endFrame = 0;  // the last frame the run played
  std::string progressAfter;
  double endTime = 0;  // the game time after the last frame
};

// "Escape", "F11", "A", "Num0"...; empty for Unknown.
std::string KeyName(engine::input::Key key);

// {"house":H,"wave":W,"event":"start|clear|fail","lives_lost":L}: how a wave's start, clear
// or loss is written and compared.
std::string WaveMarkLine(int house, int wave, const char* event, int livesLost);
std::optional<engine::input::Key> KeyFromName(std::string_view name);

// Writes a recording line by line, each line whole, so a run that dies leaves every frame it
// finished readable (and the missing end line says it was cut short).
class ReplayWriter {
 public:
  explicit ReplayWriter(std::ostream& out) : _out(out) {}

  void Header(const ReplayHeader& header);
  void Clock(int64_t frame, double reading);
  void Screen(int64_t frame, int width, int height);
  void Pointer(int64_t frame, const engine::input::PointerEvent& event);
  void KeyChange(int64_t frame, engine::input::Key key, bool down);
  // `line` is a wave's mark (WaveMarkLine), or a house's JSON line as printed.
  void Wave(int64_t frame, const std::string& line);
  void House(int64_t frame, const std::string& line);
  void End(int64_t frame, const std::string& progressAfter, double gameTime);

 private:
  std::ostream& _out;
};

// Reads a whole recording; nothing, with `error` saying where and what, when it cannot be
// replayed: a missing or unreadable file, a wrong version, a malformed or out-of-order line,
// pointers that break their down-move-up order, a clock that goes back, no end line.
std::optional<Replay> ReadReplay(std::istream& in, const std::string& source, std::string& error);
std::optional<Replay> LoadReplay(const std::filesystem::path& file, std::string& error);

}  // namespace dusk::replay
