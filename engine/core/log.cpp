/*
 * Keeps one log state for the whole process and passes each written line to stderr and to the
 * registered sinks. The minimum level gates both, except that sinks added with captureAll receive
 * lines of any level. LogCapture registers such a sink for its own lifetime and searches the lines
 * it has gathered.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <utility>

namespace engine {

namespace {
struct SinkEntry {
  int id;
  Log::Sink sink;
  bool captureAll;
};
struct LogState {
  LogLevel minimum = LogLevel::Info;
  bool toStderr = true;
  int nextId = 1;
  std::vector<SinkEntry> sinks;
};
LogState& State() {
  static LogState state;
  return state;
}
int AddSinkEntry(Log::Sink sink, bool captureAll) {
  LogState& s = State();
  int id = s.nextId++;
  s.sinks.push_back({id, std::move(sink), captureAll});
  return id;
}
}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Off: return "off";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  // Off ranks above the other levels, so without the second test a line written at Off would pass
  // any minimum. With the minimum at Warning (2), Info (1) fails and Error (3) passes.
  bool passes = level >= s.minimum && level != LogLevel::Off;
  LogLine line{level, std::string(text)};
  if (passes && s.toStderr) {
    std::fprintf(stderr, "[%s] %s\n", ToString(level), line.text.c_str());
  }
  // Copy: a sink may add or remove sinks while it runs.
  std::vector<SinkEntry> sinks = s.sinks;
  for (const SinkEntry& e : sinks) {
    if (passes || e.captureAll) e.sink(line);
  }
}

void Log::SetMinimumLevel(LogLevel level) { State().minimum = level; }
LogLevel Log::MinimumLevel() { return State().minimum; }
void Log::SetStderrEnabled(bool enabled) { State().toStderr = enabled; }
int Log::AddSink(Sink sink) { return AddSinkEntry(std::move(sink), false); }

// An id that matches no entry changes nothing. During a Write, a removed sink still gets the
// current line from the copied list.
void Log::RemoveSink(int id) {
  auto& sinks = State().sinks;
  for (auto it = sinks.begin(); it != sinks.end(); ++it) {
    if (it->id == id) {
      sinks.erase(it);
      return;
    }
  }
}

LogCapture::LogCapture() {
  // The sink holds this object's address, so the destructor has to remove it.
  _id = AddSinkEntry([this](const LogLine& l) { _lines.push_back(l); }, true);
}
LogCapture::~LogCapture() { Log::RemoveSink(_id); }

bool LogCapture::Contains(std::string_view fragment) const {
  for (const auto& l : _lines)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}
bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
  for (const auto& l : _lines)
    if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
  return false;
}
int LogCapture::Count(LogLevel level) const {
  int n = 0;
  for (const auto& l : _lines)
    if (l.level == level) ++n;
  return n;
}

}  // namespace engine
