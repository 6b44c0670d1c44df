/*
 * Finds content files under one resource root and reads them as text or parsed JSON. Loading runs
 * from LoadJson through LoadText to Resolve, which joins the path to the root and tries the known
 * extensions. The root is searched for on first use and then kept in one shared string, which
 * SetRoot replaces. A missing file gives an empty result, and LoadJson also logs it.
 */
#include "engine/resources/resources.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

constexpr const char* kRootMarker = ".dusk-resources";

std::string& RootStorage() {
  static std::string root;
  return root;
}

std::string FindRoot() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("DUSK_RESOURCES"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // For /opt/game/bin/run this tries /opt/game/bin/resources, then /opt/game/resources, and so
    // on up to /resources.
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      // The marker tells the game's resources from any other folder of that name (a build
      // folder called "resources", say) on the way up.
      fs::path candidate = dir / "resources";
      if (fs::is_regular_file(candidate / kRootMarker, ec)) return candidate.string();
      // The parent of the root path is itself, so the loop would not end without this.
      if (dir == dir.root_path()) break;
    }
  }
#ifdef DUSK_SOURCE_RESOURCES
  return DUSK_SOURCE_RESOURCES;
#else
  return "resources";
#endif
}

// Order matters: with both a.json and a.csv present, "a" finds a.json.
const char* const kExtensions[] = {"", ".json", ".csv", ".txt", ".scene", ".template"};

}  // namespace

const std::string& Resources::Root() {
  std::string& root = RootStorage();
  // Empty means not searched yet, so SetRoot("") causes a new search.
  if (root.empty()) root = FindRoot();
  return root;
}

void Resources::SetRoot(std::string root) { RootStorage() = std::move(root); }

std::string Resources::Resolve(std::string_view path) {
  if (path.empty() || path.find("..") != std::string_view::npos) return {};
  fs::path base = fs::path(Root()) / fs::path(std::string(path));
  std::error_code ec;
  for (const char* ext : kExtensions) {
    fs::path candidate = base;
    // Appends, so a dot already in the name survives.
    candidate += ext;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  return {};
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
  std::string full = Resolve(path);
  if (full.empty()) return std::nullopt;
  std::ifstream in(full, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::optional<nlohmann::json> Resources::LoadJson(std::string_view path) {
  return LoadJson(path, nullptr);
}

std::optional<nlohmann::json> Resources::LoadJson(std::string_view path, std::string* error) {
  std::optional<std::string> text = LoadText(path);
  if (!text) {
    std::string message = Format("Resource not found: {0}", path);
    Log::Error(message);
    if (error) *error = std::move(message);
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(*text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser counts bytes from 1 and PositionOf from 0.
    TextPosition pos = PositionOf(*text, e.byte > 0 ? e.byte - 1 : 0);
    std::string message = Format("Malformed JSON in {0} at line {1}, column {2}: {3}",
                                 Resolve(path), pos.line, pos.column, e.what());
    Log::Error(message);
    if (error) *error = std::move(message);
    return std::nullopt;
  }
}

std::vector<std::string> Resources::List(std::string_view folder) {
  std::vector<std::string> out;
  if (folder.find("..") != std::string_view::npos) return out;
  fs::path dir = fs::path(Root()) / fs::path(std::string(folder));
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file()) continue;
    // stem() drops only the last extension.
    fs::path rel = fs::path(std::string(folder)) / entry.path().stem();
    out.push_back(rel.generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TextPosition PositionOf(std::string_view text, size_t byteOffset) {
  TextPosition p;
  size_t end = std::min(byteOffset, text.size());
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;
    }
  }
  return p;
}

}  // namespace engine
