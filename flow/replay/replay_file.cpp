/*
 * Turns a run into lines of JSON and back. ReplayWriter builds one JSON object per call and writes
 * it as one line, while Reader takes lines in order, sends the first to the header check and each
 * later one to the check for its kind, and gathers the results in one Replay. Reader carries state
 * from line to line (last frame, last clock reading, pointers held down), so a line is judged
 * against those before it. The first problem ends the read with an error and no Replay.
 */
#include "flow/replay/replay_file.h"

#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/format.h"
#include "flow/launch/local_calendar.h"

namespace dusk::replay {

namespace {

using engine::input::Key;
using engine::input::PointerEvent;
using engine::input::PointerKind;
using Json = nlohmann::ordered_json;

// A recording is read whole before the replay starts; an hour of a windowed run is a few
// megabytes, so anything past this is not a recording.
constexpr uintmax_t kMaxFileBytes = 256u * 1024 * 1024;
// The message in ReadScreen spells this limit out as 8192, so the two must change together.
constexpr int kMaxScreenPixels = 8192;

// Indexed by the numeric value of Key, so the order must match the enum. The assertion below
// compares only the counts; two names swapped here would still compile and would record one key as
// the other.
constexpr const char* kKeyNames[] = {
    "",     "Escape", "Back", "Return", "Space", "Backspace", "Tab",  "Left", "Right", "Up",
    "Down", "F1",     "F2",   "F3",     "F4",    "F5",        "F6",   "F7",   "F8",    "F9",
    "F10",  "F11",    "F12",  "A",      "B",     "C",         "D",    "E",    "F",     "G",
    "H",    "I",      "J",    "K",      "L",     "M",         "N",    "O",    "P",     "Q",
    "R",    "S",      "T",    "U",      "V",     "W",         "X",    "Y",    "Z",     "Num0",
    "Num1", "Num2",   "Num3", "Num4",   "Num5",  "Num6",      "Num7", "Num8", "Num9"};
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count),
              "every key has a name in recordings");

// These three words are the ones ReadPointer accepts. The "?" covers a value outside the enum and
// would be refused on reading.
const char* PointerKindName(PointerKind kind) {
  switch (kind) {
    case PointerKind::Down:
      return "down";
    case PointerKind::Move:
      return "move";
    case PointerKind::Up:
      return "up";
  }
  return "?";
}

// Capital letters are refused, so one fingerprint has a single spelling and can be compared as
// plain text.
bool IsFingerprint(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Judges how the number was written, not its value: 5 passes, while 5.0 and 5e0 are parsed as
// floating point and refused.
bool IsWholeNumber(const Json& value) { return value.is_number_integer(); }

// Whole numbers pass too. The JSON library writes NaN and infinity as null, which is refused here
// as not being a number.
bool IsFiniteNumber(const Json& value) {
  return value.is_number() && std::isfinite(value.get<double>());
}

// Reads one recording, stopping at the first problem, which names the file and line.
class Reader {
 public:
  explicit Reader(std::string source) : _source(std::move(source)) {}

  // Runs the whole read: one pass over the lines, then the checks that need the complete file.
  // `error` is written only on failure.
  std::optional<Replay> Read(std::istream& in, std::string& error) {
    std::string text;
    bool endedWithNewline = true;
    while (std::getline(in, text)) {
      ++_line;
      // getline reaches end of file only when the last line has no newline. ReplayWriter ends each
      // line with one, so its absence on a line that doesn't parse points to a cut-off write.
      endedWithNewline = !in.eof();
      // Blank lines are skipped, even after the end line, but still counted, so reported line
      // numbers match a text editor's.
      if (text.empty() || text.find_first_not_of(" \t\r") == std::string::npos) continue;
      if (_ended) return Fail(error, "a line follows the end line");
      // With exceptions turned off, bad text comes back as a discarded value instead of a throw.
      Json json = Json::parse(text, nullptr, false);
      if (json.is_discarded()) {
        // A last line without its newline is a recording cut off while it was written.
        if (!endedWithNewline)
          return Fail(error, "is cut short in the middle of its last line (truncated)");
        return Fail(error, "is not a JSON object");
      }
      if (!json.is_object()) return Fail(error, "is not a JSON object");
      if (!_headerRead) {
        if (!ReadHeader(json, error)) return std::nullopt;
        continue;
      }
      if (!ReadLine(json, error)) return std::nullopt;
    }
    if (in.bad()) return Fail(error, "could not be read");
    // From here on the problem lies with the file as a whole, and a line number of 0 makes Bad
    // leave the number out.
    _line = 0;
    if (!_headerRead) return Fail(error, "is empty: no recording in it");
    if (!_ended)
      return Fail(error, "ends before its end line: the recording was cut short (truncated)");
    // ReadClock takes readings only for frames 1, 2, 3 and so on without gaps, so comparing the
    // count is enough: an end at frame 901 needs exactly 901 readings.
    if (_replay.header.clock == ClockKind::Recorded &&
        static_cast<int64_t>(_replay.clockReadings.size()) != _replay.endFrame)
      return Fail(error, engine::Format("has clock readings for {0} of its {1} frames",
                                        _replay.clockReadings.size(), _replay.endFrame));
    // Moves the collected run out, so a Reader serves for one read only.
    return std::move(_replay);
  }

 private:
  std::nullopt_t Fail(std::string& error, const std::string& what) {
    Bad(error, what);
    return std::nullopt;
  }
  bool Bad(std::string& error, const std::string& what) {
    error = _line > 0 ? engine::Format("{0}:{1}: {2}", _source, _line, what)
                      : engine::Format("{0}: {1}", _source, what);
    return false;
  }

  // Fills the header field by field, each checked before it is converted. A false return ends the
  // whole read.
  bool ReadHeader(const Json& j, std::string& error) {
    _headerRead = true;
    auto version = j.find("dusk_replay");
    if (version == j.end() || !IsWholeNumber(*version))
      return Bad(error, "is not a Dusk replay: its first line names no \"dusk_replay\" version");
    // Checked before the unknown fields, so a recording of another version is reported as such and
    // not as having a strange field.
    if (version->get<int64_t>() != kReplayVersion)
      return Bad(error, engine::Format("is a replay of version {0}; this game reads version {1}",
                                       version->dump(), kReplayVersion));
    ReplayHeader& h = _replay.header;
    static const std::set<std::string> known = {"dusk_replay", "seed",  "houses", "date",
                                                "progress",    "clock", "origin", "game"};
    // An unknown field is an error, so a new header field must be added to `known` as well as to
    // ReplayWriter::Header.
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!known.count(it.key()))
        return Bad(error, "the header has an unknown field \"" + it.key() + "\"");
    auto seed = j.find("seed");
    // The parser stores a non-negative whole number as unsigned, so the full 64-bit range is
    // accepted, while -1 is refused and so is 7.0.
    if (seed == j.end() || !seed->is_number_unsigned())
      return Bad(error, "the header needs \"seed\", a whole non-negative number");
    h.seed = seed->get<uint64_t>();
    auto houses = j.find("houses");
    if (houses == j.end() || !IsWholeNumber(*houses) || houses->get<int64_t>() < 0 ||
        houses->get<int64_t>() > 10000)
      return Bad(error, "the header needs \"houses\", a whole number from 0 to 10000");
    h.houses = houses->get<int>();
    auto date = j.find("date");
    // The upper bound is tested on the 64-bit value first, so a larger number can't wrap into a
    // plausible day when narrowed to int.
    if (date == j.end() || !IsWholeNumber(*date) || date->get<int64_t>() > INT32_MAX ||
        !FromDateNumber(date->get<int>()))
      return Bad(error, "the header needs \"date\", a calendar day written yyyymmdd");
    h.date = date->get<int>();
    auto progress = j.find("progress");
    if (progress == j.end() || !IsFingerprint(*progress))
      return Bad(error, "the header needs \"progress\", the saved progress's 16-digit fingerprint");
    h.progress = progress->get<std::string>();
    auto clock = j.find("clock");
    if (clock != j.end() && *clock == "virtual") {
      h.clock = ClockKind::Virtual;
    } else if (clock != j.end() && *clock == "recorded") {
      h.clock = ClockKind::Recorded;
      auto origin = j.find("origin");
      if (origin == j.end() || !IsFiniteNumber(*origin))
        return Bad(error, "a recorded clock needs \"origin\", the reading it started from");
      h.clockOrigin = origin->get<double>();
      // The first frame's reading is compared with the origin, so the clock can't start before it.
      _lastReading = h.clockOrigin;
    } else {
      return Bad(error, "the header needs \"clock\", \"virtual\" or \"recorded\"");
    }
    if (auto game = j.find("game"); game != j.end()) {
      if (!game->is_string()) return Bad(error, "the header's \"game\" is not a text");
      h.game = game->get<std::string>();
    }
    return true;
  }

  // Whether the line has exactly these fields besides "f".
  static bool HasOnly(const Json& j, std::initializer_list<const char*> fields) {
    // The extra 1 is "f", which ReadLine has already found. With the size equal and each named
    // field present, there is no room for another: a pointer line has exactly five fields.
    if (j.size() != fields.size() + 1) return false;
    for (const char* f : fields)
      if (!j.contains(f)) return false;
    return true;
  }

  // Checks the frame, then hands the line to the reader for its kind. Several lines may share a
  // frame; only going back is refused.
  bool ReadLine(const Json& j, std::string& error) {
    auto f = j.find("f");
    if (f == j.end() || !IsWholeNumber(*f) || f->get<int64_t>() < 1)
      return Bad(error, "needs \"f\", the frame it belongs to (from 1)");
    const int64_t frame = f->get<int64_t>();
    if (frame < _lastFrame)
      return Bad(error,
                 engine::Format("goes back to frame {0} after frame {1}", frame, _lastFrame));
    _lastFrame = frame;

    // The first field that matches picks the reader. A line holding two kinds, such as "screen"
    // and "key", is still refused, because each reader calls HasOnly. Only top-level fields count,
    // so the "house" inside a wave mark doesn't make it a house line.
    if (j.contains("t")) return ReadClock(j, frame, error);
    if (j.contains("screen")) return ReadScreen(j, frame, error);
    if (j.contains("pointer")) return ReadPointer(j, frame, error);
    if (j.contains("key")) return ReadKey(j, frame, error);
    if (j.contains("wave")) return ReadWave(j, frame, error);
    if (j.contains("house")) return ReadHouse(j, frame, error);
    if (j.contains("end")) return ReadEnd(j, frame, error);
    return Bad(error,
               "is none of the lines a recording holds (t, screen, pointer, key, wave, house, "
               "end)");
  }

  bool ReadClock(const Json& j, int64_t frame, std::string& error) {
    if (_replay.header.clock != ClockKind::Recorded)
      return Bad(error, "holds a clock reading, but the header says the clock was virtual");
    // HasOnly must come first: looking up a missing field in a const JSON object is not allowed,
    // and the short circuit prevents it.
    if (!HasOnly(j, {"t"}) || !IsFiniteNumber(j["t"]))
      return Bad(error, "a clock line is {\"f\":F,\"t\":seconds}");
    // With two readings stored, frame 3 is due; a repeated 2 or a jump to 4 is refused. This keeps
    // frame f's reading at index f - 1.
    const int64_t expected = static_cast<int64_t>(_replay.clockReadings.size()) + 1;
    if (frame != expected)
      return Bad(error, engine::Format("reads the clock for frame {0} where frame {1}'s was due",
                                       frame, expected));
    const double t = j["t"].get<double>();
    // Equal readings are allowed; only a smaller one fails.
    if (t < _lastReading) return Bad(error, "the clock goes back");
    _lastReading = t;
    _replay.clockReadings.push_back(t);
    return true;
  }

  // Each entry holds from its frame until the next one, so frames without a screen line are normal
  // after the first.
  bool ReadScreen(const Json& j, int64_t frame, std::string& error) {
    const Json& s = j["screen"];
    auto pixels = [](const Json& v) {
      return IsWholeNumber(v) && v.get<int64_t>() >= 1 && v.get<int64_t>() <= kMaxScreenPixels;
    };
    if (!HasOnly(j, {"screen"}) || !s.is_array() || s.size() != 2 || !pixels(s[0]) || !pixels(s[1]))
      return Bad(error,
                 "a screen line is {\"f\":F,\"screen\":[width,height]} in pixels from 1 "
                 "to 8192");
    if (_replay.screens.empty() && frame != 1)
      return Bad(error, "the first screen line must be for frame 1");
    // Frames never go back, so comparing with the last entry finds any duplicate.
    if (!_replay.screens.empty() && _replay.screens.back().frame == frame)
      return Bad(error, engine::Format("frame {0} has two screens", frame));
    _replay.screens.push_back({frame, s[0].get<int>(), s[1].get<int>()});
    return true;
  }

  bool ReadPointer(const Json& j, int64_t frame, std::string& error) {
    if (!HasOnly(j, {"pointer", "id", "x", "y"}) || !IsWholeNumber(j["id"]) ||
        !IsFiniteNumber(j["x"]) || !IsFiniteNumber(j["y"]))
      return Bad(error,
                 "a pointer line is {\"f\":F,\"pointer\":\"down|move|up\",\"id\":N,"
                 "\"x\":X,\"y\":Y}");
    PointerEvent e;
    const Json& kind = j["pointer"];
    if (kind == "down")
      e.kind = PointerKind::Down;
    else if (kind == "move")
      e.kind = PointerKind::Move;
    else if (kind == "up")
      e.kind = PointerKind::Up;
    else
      return Bad(error, "a pointer is \"down\", \"move\" or \"up\", not " + kind.dump());
    const int64_t id = j["id"].get<int64_t>();
    // Tested on the 64-bit value, before the narrowing to int below.
    if (id < engine::input::kMouseMiddle || id > 255)
      return Bad(error,
                 engine::Format("pointer id {0} is neither a mouse button nor a finger", id));
    e.id = static_cast<int>(id);
    // Pointer writes the coordinates widened to double, and narrowing them here gives back the
    // same floats.
    e.position = {static_cast<float>(j["x"].get<double>()),
                  static_cast<float>(j["y"].get<double>())};
    // The input layer takes pointers only in down, move, up order; so does a replay.
    const bool down = _downs.count(e.id) > 0;
    if (e.kind == PointerKind::Down && down)
      return Bad(error, engine::Format("pointer {0} goes down while it is down", e.id));
    if (e.kind != PointerKind::Down && !down)
      return Bad(error, engine::Format(e.kind == PointerKind::Move
                                           ? "pointer {0} moves while it is up"
                                           : "pointer {0} comes up while it is not down",
                                       e.id));
    if (e.kind == PointerKind::Down) _downs.insert(e.id);
    if (e.kind == PointerKind::Up) _downs.erase(e.id);
    _replay.pointers.push_back({frame, e});
    return true;
  }

  // Unlike pointers, keys have no order to keep: a second "down" for a held key is accepted.
  bool ReadKey(const Json& j, int64_t frame, std::string& error) {
    if (!HasOnly(j, {"key", "down"}) || !j["key"].is_string() || !j["down"].is_boolean())
      return Bad(error, "a key line is {\"f\":F,\"key\":\"Name\",\"down\":true|false}");
    std::optional<Key> key = KeyFromName(j["key"].get<std::string>());
    if (!key) return Bad(error, "names no key the game knows: " + j["key"].dump());
    _replay.keys.push_back({frame, *key, j["down"].get<bool>()});
    return true;
  }

  bool ReadWave(const Json& j, int64_t frame, std::string& error) {
    const Json& w = j["wave"];
    // The upper bound makes the later conversion to int lossless.
    auto positive = [&](const char* field) {
      return w.contains(field) && IsWholeNumber(w[field]) && w[field].get<int64_t>() >= 1 &&
             w[field].get<int64_t>() <= INT32_MAX;
    };
    const bool event = w.is_object() && w.contains("event") &&
                       (w["event"] == "start" || w["event"] == "clear" || w["event"] == "fail");
    // A size of 4 plus the four fields tested by name rules out extra ones. The object test comes
    // before the field lookups that rely on it.
    if (!HasOnly(j, {"wave"}) || !w.is_object() || w.size() != 4 || !positive("house") ||
        !positive("wave") || !event || !w.contains("lives_lost") ||
        !IsWholeNumber(w["lives_lost"]) || w["lives_lost"].get<int64_t>() < 0 ||
        w["lives_lost"].get<int64_t>() > INT32_MAX)
      return Bad(error,
                 "a wave line is {\"f\":F,\"wave\":{\"house\":H,\"wave\":W,\"event\":"
                 "\"start|clear|fail\",\"lives_lost\":L}}");
    // Written again the one way the game writes it, so a replay compares like with like.
    _replay.waves.push_back({frame, WaveMarkLine(w["house"].get<int>(), w["wave"].get<int>(),
                                                 w["event"].get_ref<const std::string&>().c_str(),
                                                 w["lives_lost"].get<int>())});
    return true;
  }

  bool ReadHouse(const Json& j, int64_t frame, std::string& error) {
    const Json& h = j["house"];
    if (!HasOnly(j, {"house"}) || !h.is_object() || !h.contains("house") ||
        !IsWholeNumber(h["house"]) || h["house"].get<int64_t>() < 1 || !h.contains("end") ||
        !h["end"].is_string())
      return Bad(error, "a house line is {\"f\":F,\"house\":{\"house\":H,\"end\":...}}");
    // Only "house" and "end" are checked; other fields are kept. The ordered JSON type preserves
    // field order, so the dumped text has the fields as they stood in the line, without extra
    // spaces.
    _replay.houses.push_back({frame, h.dump()});
    return true;
  }

  bool ReadEnd(const Json& j, int64_t frame, std::string& error) {
    const Json& e = j["end"];
    if (!HasOnly(j, {"end"}) || !e.is_object() || e.size() != 2 || !e.contains("progress") ||
        !IsFingerprint(e["progress"]) || !e.contains("time") || !IsFiniteNumber(e["time"]) ||
        e["time"].get<double>() < 0)
      return Bad(error,
                 "the end line is {\"f\":F,\"end\":{\"progress\":\"<16 hex digits>\","
                 "\"time\":seconds}}");
    // Together with the frame 1 rule in ReadScreen, this guarantees a screen size from the first
    // frame on.
    if (_replay.screens.empty())
      return Bad(error, "no screen line says what the interface laid out for");
    _replay.endFrame = frame;
    _replay.progressAfter = e["progress"].get<std::string>();
    _replay.endTime = e["time"].get<double>();
    // From now on Read refuses any line that isn't blank.
    _ended = true;
    return true;
  }

  std::string _source;
  // Counts from 1 while reading; 0 means a message concerns the whole file.
  int64_t _line = 0;
  bool _headerRead = false;
  bool _ended = false;
  // Starts at 1, the lowest frame allowed.
  int64_t _lastFrame = 1;
  double _lastReading = 0;
  // Ids of the pointers down at this point in the recording.
  std::set<int> _downs;
  Replay _replay;
};

// The dump has no indentation and escapes line breaks inside texts, so an object always fills
// exactly one line. Nothing is flushed here; that is left to the stream's owner.
void WriteLine(std::ostream& out, const Json& line) { out << line.dump() << '\n'; }

Json FrameLine(int64_t frame) {
  Json j;
  j["f"] = frame;
  return j;
}

}  // namespace

std::string KeyName(Key key) {
  const auto i = static_cast<size_t>(key);
  return i < std::size(kKeyNames) ? kKeyNames[i] : "";
}

// The empty name is refused and the search starts at 1, because entry 0 has no name. Matching is
// exact, including case.
std::optional<Key> KeyFromName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (size_t i = 1; i < std::size(kKeyNames); ++i)
    if (name == kKeyNames[i]) return static_cast<Key>(i);
  return std::nullopt;
}

void ReplayWriter::Header(const ReplayHeader& h) {
  Json j;
  j["dusk_replay"] = kReplayVersion;
  j["seed"] = h.seed;
  j["houses"] = h.houses;
  j["date"] = h.date;
  j["progress"] = h.progress;
  j["clock"] = h.clock == ClockKind::Recorded ? "recorded" : "virtual";
  // ReadHeader demands an origin with a recorded clock, so the two are written together.
  if (h.clock == ClockKind::Recorded) j["origin"] = h.clockOrigin;
  if (!h.game.empty()) j["game"] = h.game;
  WriteLine(_out, j);
}

void ReplayWriter::Clock(int64_t frame, double reading) {
  Json j = FrameLine(frame);
  j["t"] = reading;
  WriteLine(_out, j);
}

void ReplayWriter::Screen(int64_t frame, int width, int height) {
  Json j = FrameLine(frame);
  // Two plain numbers in braces become a JSON array, here [540,960] for a 540 by 960 screen.
  j["screen"] = {width, height};
  WriteLine(_out, j);
}

void ReplayWriter::Pointer(int64_t frame, const PointerEvent& e) {
  Json j = FrameLine(frame);
  j["pointer"] = PointerKindName(e.kind);
  j["id"] = e.id;
  j["x"] = e.position.x;
  j["y"] = e.position.y;
  WriteLine(_out, j);
}

void ReplayWriter::KeyChange(int64_t frame, Key key, bool down) {
  Json j = FrameLine(frame);
  j["key"] = KeyName(key);
  j["down"] = down;
  WriteLine(_out, j);
}

// The field order is fixed here. ReadWave rebuilds its marks through this same function, so marks
// can be compared as text.
std::string WaveMarkLine(int house, int wave, const char* event, int livesLost) {
  Json j;
  j["house"] = house;
  j["wave"] = wave;
  j["event"] = event;
  j["lives_lost"] = livesLost;
  return j.dump();
}

void ReplayWriter::Wave(int64_t frame, const std::string& line) {
  Json j = FrameLine(frame);
  // Parsed so that the mark is nested as an object and not as a quoted text. The line must be
  // valid JSON, as parse throws here otherwise.
  j["wave"] = Json::parse(line);
  WriteLine(_out, j);
}

void ReplayWriter::House(int64_t frame, const std::string& line) {
  Json j = FrameLine(frame);
  j["house"] = Json::parse(line);
  WriteLine(_out, j);
}

void ReplayWriter::End(int64_t frame, const std::string& progressAfter, double gameTime) {
  Json j = FrameLine(frame);
  // Pairs that each begin with a text become an object, unlike the array in Screen.
  j["end"] = {{"progress", progressAfter}, {"time", gameTime}};
  WriteLine(_out, j);
}

// A new Reader for each call, so no state passes from one recording to the next.
std::optional<Replay> ReadReplay(std::istream& in, const std::string& source, std::string& error) {
  return Reader(source).Read(in, error);
}

std::optional<Replay> LoadReplay(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  // Any failure to query the path, not only a missing file, ends here.
  if (ec || status.type() == std::filesystem::file_type::not_found) {
    error = engine::Format("there is no replay at '{0}'", file.string());
    return std::nullopt;
  }
  // Links are followed, so a link to a regular file is accepted, while a folder is not.
  if (status.type() != std::filesystem::file_type::regular) {
    error = engine::Format("'{0}' is not a file", file.string());
    return std::nullopt;
  }
  // If the size can't be read, file_size returns the largest possible value, so that case is
  // refused here too.
  if (std::filesystem::file_size(file, ec) > kMaxFileBytes) {
    error = engine::Format("'{0}' is too large to be a replay", file.string());
    return std::nullopt;
  }
  // Binary mode leaves line endings as they are; a leftover carriage return is whitespace to the
  // JSON parser.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = engine::Format("the replay '{0}' could not be opened", file.string());
    return std::nullopt;
  }
  return ReadReplay(in, file.string(), error);
}

}  // namespace dusk::replay
