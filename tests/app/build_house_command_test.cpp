/*
 * Runs the build-house command inside the test process on a temporary resource folder that holds
 * copies of the shipped shell and first house page. The tests compare the built scene with the
 * shipped one, mix broken pages with a good one, and check the exit codes: 0 when all pages were
 * built, 1 when a page failed, 2 when the command could not begin.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/tool/commands.h"

namespace {

namespace fs = std::filesystem;

// A resource folder holding only the shell, the pages under test and what they name.
class BuildHouseCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    _root = fs::temp_directory_path() / ("dusk_build_house_" + std::to_string(::getpid()));
    fs::remove_all(_root);
    fs::create_directories(_root / "houses");
    const fs::path shipped = fs::path(DUSK_SOURCE_DIR) / "resources";
    fs::copy_file(shipped / "houses" / "Shell.json", _root / "houses" / "Shell.json");
    fs::copy_file(shipped / "houses" / "House_1.json", _root / "houses" / "House_1.json");
  }
  void TearDown() override { fs::remove_all(_root); }

  // Empties both streams first, so that checks after a second run in one test see that run's
  // output alone, and adds the temporary folder so the shipped resources are not written to.
  int Run(dusk::tool::Args args) {
    out.str("");
    err.str("");
    args.insert(args.end(), {"--resources", _root.string()});
    return dusk::tool::RunBuildHouse(args, out, err);
  }
  // Binary mode keeps line endings as they are, which the byte comparison relies on. A missing
  // file reads as empty text.
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path _root;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(BuildHouseCommand, WritesTheSceneAndItsLightsForEveryPage) {
  ASSERT_EQ(Run({}), 0) << err.str();
  EXPECT_NE(out.str().find("House_1.json -> scenes/House_1.json"), std::string::npos);
  // The same bytes as the shipped scene: the tool is what made it.
  EXPECT_EQ(Read(_root / "scenes" / "House_1.json"),
            Read(fs::path(DUSK_SOURCE_DIR) / "resources" / "scenes" / "House_1.json"));
  nlohmann::json light = nlohmann::json::parse(Read(_root / "lights" / "House_1.json"));
  EXPECT_EQ(light["dayColor"], "#FFF4E0");
  // No partly written file may remain under the ".part" name once the scene is done.
  EXPECT_FALSE(fs::exists(_root / "scenes" / "House_1.json.part"));
}

TEST_F(BuildHouseCommand, ABrokenPageWritesNothingAndFails) {
  // House_2 breaks off in the middle of its JSON, while House_3 parses but has no paths. Both have
  // to be reported by one run, so the command must go on after the first bad page.
  std::ofstream(_root / "houses" / "House_2.json") << R"({"scene": "House_2", "rooms": [)";
  std::ofstream(_root / "houses" / "House_3.json")
      << R"({"scene": "House_3", "rooms": [{"name": "A", "from": [0, 0], "to": [6, 6]}]})";
  EXPECT_EQ(Run({}), 1);
  EXPECT_NE(err.str().find("House_2.json is malformed"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("House_3.json: the house has no \"paths\""), std::string::npos)
      << err.str();
  EXPECT_FALSE(fs::exists(_root / "scenes" / "House_2.json"));
  EXPECT_FALSE(fs::exists(_root / "scenes" / "House_3.json"));
  // The good page is still built.
  EXPECT_TRUE(fs::exists(_root / "scenes" / "House_1.json"));
}

TEST_F(BuildHouseCommand, RefusesUnknownOptionsAndAMissingFolder) {
  EXPECT_EQ(Run({"--fast"}), 2);
  std::ostringstream o, e;
  EXPECT_EQ(dusk::tool::RunBuildHouse({"--resources", "/nonexistent/dusk"}, o, e), 2);
}

}  // namespace
