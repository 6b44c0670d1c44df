#pragma once
// The engine log. Every line has a level; sinks receive what passes the minimum level.
// Tests capture lines with LogCapture instead of scraping stderr.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/format.h"

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

const char* ToString(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;

  static void Write(LogLevel level, std::string_view text);
  static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }

  // Lines below this level are dropped before they reach any sink.
  static void SetMinimumLevel(LogLevel level);
  static LogLevel MinimumLevel();
  // The standard error sink is on by default; headless tools turn it off to keep stdout clean.
  static void SetStderrEnabled(bool enabled);

  static int AddSink(Sink sink);
  static void RemoveSink(int id);
};

// Collects every line written while it lives (at any level, whatever the minimum level).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return _lines; }
  bool Contains(std::string_view fragment) const;
  bool Contains(LogLevel level, std::string_view fragment) const;
  int Count(LogLevel level) const;
  void Clear() { _lines.clear(); }

 private:
  std::vector<LogLine> _lines;
  int _id;
};

}  // namespace engine
