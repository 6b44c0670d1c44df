// dusk-tool build-house [FILE...] [--resources DIR] [--check]: turns house pages
// (resources/houses/*.json, every page when no FILE is given) into the house scenes under
// resources/scenes/ and their light colours under resources/lights/. With --check the whole
// content is checked afterwards, as check-content does.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/tool/commands.h"
#include "app/tool/content_check.h"
#include "engine/resources/resources.h"
#include "tools/house/house_builder.h"

namespace dusk::tool {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// On failure the reason goes to `err` and `out` keeps what it held, because the assignment happens
// only after a successful parse. The caller just has to count the failure.
bool ReadJson(const fs::path& path, json& out, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "build-house: cannot read " << path.string() << "\n";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    out = json::parse(text.str());
  } catch (const json::parse_error& e) {
    err << "build-house: " << path.string() << " is malformed: " << e.what() << "\n";
    return false;
  }
  return true;
}

// Written whole to a neighbour first, so a failed write never leaves half a scene behind.
bool WriteText(const fs::path& path, const std::string& text, std::ostream& err) {
  // This error code is not looked at: a folder that could not be made shows up as a failed stream
  // below.
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  const fs::path temp = path.string() + ".part";
  {
    // The inner block closes the stream before the rename, so the file is complete and no longer
    // open when it takes its final name.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream also tests false when the open itself failed, so this one check covers both
    // opening and writing.
    if (!out.flush()) {
      err << "build-house: cannot write " << path.string() << "\n";
      fs::remove(temp, ec);
      return false;
    }
  }
  // The rename replaces an existing file. The temporary file lies in the same folder, so no copy
  // between volumes is needed.
  fs::rename(temp, path, ec);
  if (ec) {
    err << "build-house: cannot write " << path.string() << ": " << ec.message() << "\n";
    // remove() overwrites `ec`, so the message above has to be printed first.
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

// Pages are told apart by their keys. RunBuildHouse tests for "tiers" first, so a page with both
// keys is treated as a visitors page.
bool IsHousePage(const json& j) { return j.is_object() && j.contains("rooms"); }

// Writes Visitors/<Kind>_T<n>.json for every kind and tier of a visitors page.
bool BuildTiers(const json& page, const std::string& root, std::ostream& out, std::ostream& err) {
  // A bad kind or tier makes the result false but does not end the loops, so the remaining tiers
  // are still written. The caller must have made sure that "tiers" exists, since operator[] on a
  // const json requires the key.
  bool ok = true;
  for (const json& kind : page.value("kinds", json::array())) {
    if (!kind.is_string()) continue;
    const std::string base = "Visitor_" + kind.get<std::string>();
    const fs::path basePath = fs::path(root) / "Visitors" / (base + ".json");
    std::ifstream in(basePath, std::ios::binary);
    // With exceptions off, malformed text gives a discarded value, and a file that did not open
    // gives null; the test below refuses both. The ordered type keeps the template's key order in
    // the written tiers.
    nlohmann::ordered_json baseJson =
        in ? nlohmann::ordered_json::parse(in, nullptr, false) : nlohmann::ordered_json();
    if (baseJson.is_discarded() || !baseJson.is_object()) {
      err << "build-house: the visitor template " << basePath.string() << " cannot be read\n";
      ok = false;
      continue;
    }
    for (const json& t : page["tiers"]) {
      const int tier = t.value("tier", 0);
      const float hp = t.value("hp", 1.0f), reward = t.value("reward", 1.0f);
      const float speed = t.value("speed", 1.0f);
      // A missing "tier" reads as 0 and is refused, while missing factors read as 1 and pass. Tier
      // 3 with speed 2.0 is accepted, with speed 2.5 it is not.
      if (tier < 2 || hp < 1.0f || reward < 1.0f || speed < 1.0f || speed > 2.0f) {
        err << "build-house: a visitor tier is numbered from 2 and only makes visitors "
               "tougher, richer and (up to twice) quicker\n";
        ok = false;
        continue;
      }
      const std::string name = base + "_T" + std::to_string(tier);
      nlohmann::ordered_json scaled = tools::BuildVisitorTier(baseJson, hp, reward, name, speed);
      if (!WriteText(fs::path(root) / "Visitors" / (name + ".json"), scaled.dump(1) + "\n", err)) {
        ok = false;
        continue;
      }
      out << "Visitors/" << name << ".json\n";
    }
  }
  return ok;
}

}  // namespace

int RunBuildHouse(const Args& args, std::ostream& out, std::ostream& err) {
  std::string root = engine::Resources::Root();
  bool check = false;
  std::vector<fs::path> pages;
  for (size_t i = 0; i < args.size(); ++i) {
    // A "--resources" without a folder after it fails this test and falls through to the usage
    // message.
    if (args[i] == "--resources" && i + 1 < args.size()) {
      root = args[++i];
    } else if (args[i] == "--check") {
      check = true;
    } else if (!args[i].empty() && args[i][0] == '-') {
      err << "usage: dusk-tool build-house [FILE...] [--resources DIR] [--check]\n";
      return 2;
    } else {
      // A named page is opened as given, relative to the working directory and not to the resource
      // root.
      pages.push_back(args[i]);
    }
  }
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    err << "build-house: " << root << " is not a folder\n";
    return 2;
  }
  const fs::path houses = fs::path(root) / "houses";
  if (pages.empty()) {
    // With an error code a missing folder yields no entries instead of throwing, which leaves
    // `pages` empty and ends in exit code 1. Subfolders are not searched.
    for (const auto& entry : fs::directory_iterator(houses, ec))
      if (entry.path().extension() == ".json") pages.push_back(entry.path());
    // The order of a directory listing is unspecified; sorting makes the output the same from run
    // to run.
    std::sort(pages.begin(), pages.end());
  }
  int failures = 0;
  int built = 0;
  for (const fs::path& pagePath : pages) {
    json page;
    if (!ReadJson(pagePath, page, err)) {
      ++failures;
      continue;
    }
    if (page.is_object() && page.contains("tiers")) {
      if (!BuildTiers(page, root, out, err)) ++failures;
      continue;
    }
    if (!IsHousePage(page)) continue;  // the shell and other shared parts
    json shell;
    // The shell is named relative to the root and without extension, so the default reads
    // houses/Shell.json.
    const std::string shellName = page.value("shell", std::string("houses/Shell"));
    if (!ReadJson(fs::path(root) / (shellName + ".json"), shell, err)) {
      ++failures;
      continue;
    }
    tools::HouseBuild house = tools::BuildHouse(page, shell, pagePath.filename().string());
    if (!house.Ok()) {
      for (const std::string& e : house.errors) err << e << "\n";
      ++failures;
      continue;
    }
    const fs::path scenePath = fs::path(root) / "scenes" / (house.sceneName + ".json");
    if (!WriteText(scenePath, house.scene.dump(1) + "\n", err)) {
      ++failures;
      continue;
    }
    if (!house.lightPath.empty() &&
        !WriteText(fs::path(root) / (house.lightPath + ".json"), house.light.dump(2) + "\n", err)) {
      ++failures;
      continue;
    }
    out << pagePath.filename().string() << " -> scenes/" << house.sceneName << ".json\n";
    ++built;
  }
  if (pages.empty()) err << "build-house: no house pages in " << houses.string() << "\n";
  // A failed page does not stop the others from being written, but it does skip the content check
  // and the final count. That count covers houses only: a run over a visitors page alone reports
  // 0.
  if (failures > 0 || pages.empty()) return 1;
  if (check) {
    const ContentCheckResult result = CheckContent(root);
    for (const ContentProblem& p : result.problems) out << p.file << ": " << p.message << "\n";
    out << "check-content: " << result.problems.size() << " problems in " << result.filesChecked
        << " files\n";
    if (!result.Ok()) return 1;
  }
  out << "build-house: " << built << " houses built\n";
  return 0;
}

}  // namespace dusk::tool
