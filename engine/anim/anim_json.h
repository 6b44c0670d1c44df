#pragma once
// Reading of animation content with messages that say where the fault is: the file, then
// the way into it ("states[2] \"Attack\".transitions[0].conditions[1]"). JSON itself carries
// no line numbers past parsing, so the way in is the position; parse errors already name the
// line and column. Internal to the animation layer.
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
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

}  // namespace engine::animdetail
