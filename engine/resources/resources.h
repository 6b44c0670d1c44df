#pragma once
// Loading of packaged content by path, relative to the resource root ("tables/stage_data"
// finds resources/tables/stage_data.json or .csv or .txt, as Resources.Load would by name).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Resources {
 public:
  // The folder that holds the game's resources. Found once: the DUSK_RESOURCES environment
  // variable, else "resources" next to the executable or above it, else the source tree's.
  static const std::string& Root();
  static void SetRoot(std::string root);

  // Full path of the first existing file for `path`, trying it as given and then with the
  // extensions the game stores texts in. Empty when there is none.
  static std::string Resolve(std::string_view path);
  static std::optional<std::string> LoadText(std::string_view path);
  // Parses JSON; on malformed JSON logs an error naming file, line and column and returns
  // nothing.
  static std::optional<nlohmann::json> LoadJson(std::string_view path);
  // The same, also handing the logged message to the caller (content loaders collect them).
  static std::optional<nlohmann::json> LoadJson(std::string_view path, std::string* error);
  // Every resource path (without extension) directly inside a resource folder, sorted.
  static std::vector<std::string> List(std::string_view folder);
};

// Line and column (1-based) of a byte offset in a text, for error messages.
struct TextPosition {
  int line = 1;
  int column = 1;
};
TextPosition PositionOf(std::string_view text, size_t byteOffset);

}  // namespace engine
