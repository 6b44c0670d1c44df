#pragma once
// Reading of animation content with messages that say where the fault is: the file, then
// the way into it ("states[2] \"Attack\".transitions[0].conditions[1]"). JSON itself carries
// no line numbers past parsing, so the way in is the position; parse errors already name the
// line and column. Internal to the animation layer.
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"

namespace engine::animdetail {

class ContentReader {
 public:
  ContentReader(std::string_view source, ContentReport* report)
      : _source(source), _report(report) {}

  const std::string& Source() const { return _source; }
  bool Failed() const { return _errors > 0; }
  int Errors() const { return _errors; }

  void Error(std::string_view where, std::string_view message);
  void Warning(std::string_view where, std::string_view message);

  // Warns about keys that nothing reads: a misspelt "exitTme" would otherwise be silently
  // the default.
  void CheckKeys(const nlohmann::json& object, std::string_view where,
                 std::initializer_list<std::string_view> known);

  // Each returns false (after an error) when the key is there but holds the wrong kind of
  // value, or is missing and `required`. A missing optional key leaves `out` untouched.
  bool String(const nlohmann::json& object, std::string_view key, std::string_view where,
              std::string& out, bool required = false);
  bool Float(const nlohmann::json& object, std::string_view key, std::string_view where, float& out,
             bool required = false);
  bool Int(const nlohmann::json& object, std::string_view key, std::string_view where, int& out,
           bool required = false);
  bool Bool(const nlohmann::json& object, std::string_view key, std::string_view where, bool& out,
            bool required = false);

  // A finite number that fits a float.
  static bool ToFloat(const nlohmann::json& v, float& out);

 private:
  const nlohmann::json* Find(const nlohmann::json& object, std::string_view key,
                             std::string_view where, bool required);

  std::string _source;
  ContentReport* _report;
  int _errors = 0;
};

std::string Where(std::string_view parent, std::string_view key);
std::string WhereIndex(std::string_view parent, std::string_view key, size_t index,
                       std::string_view name = {});

// Numbers written back out: floats that survive a round trip through text unchanged.
nlohmann::json FloatJson(float f);

// Content files read once per resource root and path. A failure is remembered as well, so a
// broken file is read and logged once but reported to every caller that asks for it.
template <class T>
class CachedContent {
 public:
  using Parse = std::function<std::shared_ptr<const T>(
      const nlohmann::json& json, const std::string& file, ContentReport* report)>;

  // `kind` names the content in the not-found message ("Animation clip").
  CachedContent(std::string_view kind, Parse parse) : _kind(kind), _parse(std::move(parse)) {}

  std::shared_ptr<const T> Load(std::string_view path, ContentReport* report);
  void Clear() { _cache.clear(); }

 private:
  struct Entry {
    std::shared_ptr<const T> content;
    std::string error;
  };
  std::string _kind;
  Parse _parse;
  std::unordered_map<std::string, Entry> _cache;
};

// Shared by every CachedContent: finds and parses the file, or says why not in `error`.
std::optional<nlohmann::json> LoadContentJson(std::string_view kind, std::string_view path,
                                              std::string& file, std::string& error);
void AppendReport(const ContentReport& from, ContentReport* to);

template <class T>
std::shared_ptr<const T> CachedContent<T>::Load(std::string_view path, ContentReport* report) {
  // The same path names different files under different resource roots.
  std::string key = Resources::Root() + '\n' + std::string(path);
  if (auto it = _cache.find(key); it != _cache.end()) {
    if (!it->second.content && report) report->errors.push_back(it->second.error);
    return it->second.content;
  }
  Entry& entry = _cache[key];
  std::string file;
  std::optional<nlohmann::json> parsed = LoadContentJson(_kind, path, file, entry.error);
  if (!parsed) {
    if (report) report->errors.push_back(entry.error);
    return nullptr;
  }
  ContentReport local;
  entry.content = _parse(*parsed, file, &local);
  if (!entry.content) entry.error = local.errors.empty() ? file : local.errors.front();
  AppendReport(local, report);
  return entry.content;
}

}  // namespace engine::animdetail
