/*
 * Tests the content check on two kinds of resource folder: the shipped one, which must have no
 * problems, and a temporary one filled with known faults. Most tests call the check or its command
 * directly, while one starts the real tool binary to cover its entry point as well. The exit codes
 * tell the results apart: 0 for no problems, 1 for problems found, 2 when the check could not be
 * run as asked.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tool/commands.h"
#include "app/tool/content_check.h"
#include "support/game_process.h"

namespace {

namespace fs = std::filesystem;

// Joins the problems into one text, one per line, so that a failed test shows the whole report.
std::string Listing(const dusk::tool::ContentCheckResult& result) {
  std::string out;
  for (const auto& p : result.problems) out += p.file + ": " + p.message + "\n";
  return out;
}

TEST(CheckContent, TheShippedResourcesHaveNoBrokenReference) {
  const dusk::tool::ContentCheckResult result =
      dusk::tool::CheckContent(std::string(DUSK_SOURCE_DIR) + "/resources");
  EXPECT_TRUE(result.Ok()) << Listing(result);
  // Guards against a pass that comes from having looked at hardly any files, for example after a
  // folder was renamed.
  EXPECT_GT(result.filesChecked, 20);
}

TEST(CheckContentCommand, TheToolBinaryPassesTheShippedResources) {
  // The shell sends the error stream into the output, so messages from both appear in the captured
  // text if the tool fails.
  const std::string command = std::string(DUSK_TOOL_PATH) + " check-content --resources " +
                              DUSK_SOURCE_DIR + "/resources 2>&1";
  const dusk_test::Captured run = dusk_test::Capture(command);
  const std::string& out = run.out;
  EXPECT_EQ(run.exitCode, 0) << out;
  EXPECT_NE(out.find("check-content: 0 problems in"), std::string::npos) << out;
}

// A resource folder with one fault of every kind the check knows, each in a file of its own
// where it can be.
class BrokenContent : public ::testing::Test {
 protected:
  // Builds the faulty folder. Several faults come from files that are sound alone but disagree
  // with each other, so a change to one file here can remove a fault expected of another.
  void SetUp() override {
    _root = fs::temp_directory_path() / ("dusk_check_content_" + std::to_string(::getpid()));
    fs::remove_all(_root);
    // The folder has no template for 1201, which gives the missing level 1 template. 2101 belongs
    // on a wall, and House_A below offers floor slots only, which gives the fault for house 2,
    // where 2101 unlocks.
    Write("MonsterInfo.json", R"([
      {"id": 1101, "locatePlaceType": "Floor", "unlockHouse": 1, "name": "bed"},
      {"id": 2101, "locatePlaceType": "Wall", "unlockHouse": 2, "name": "clock"},
      {"id": 1201, "locatePlaceType": "Floor", "unlockHouse": 9, "name": "carpet"}])");
    // House 6 names a scene that is not written. The other houses share House_A, so the faults of
    // that scene and the demands of each house can be set up with one scene file.
    Write("house_scene_data.csv",
          "world,house_id,scene_name,repeatable,bonus\n"
          "1,1,House_A,1,0\n"
          "1,2,House_A,1,0\n"
          "1,3,House_A,1,0\n"
          "1,6,House_Gone,1,0\n"
          "1,4,House_A,1,0\n"
          "1,5,House_A,1,0\n");
    // House_A has two waves, so a house using it needs two stage numbers. House 1 has an entry for
    // wave 1 alone, and that gap is the fault; houses 2 to 5 have both.
    Write("stage_data.json", R"([{"house": 1, "wave": 1, "stage": 1}, {"house": 2, "wave": 1, "stage": 3},
      {"house": 2, "wave": 2, "stage": 4}, {"house": 3, "wave": 1, "stage": 9},
      {"house": 3, "wave": 2, "stage": 10}, {"house": 4, "wave": 1, "stage": 5},
      {"house": 4, "wave": 2, "stage": 6}, {"house": 5, "wave": 1, "stage": 7},
      {"house": 5, "wave": 2, "stage": 8}])");
    // 1101 is known to MonsterInfo and 4242 is not, so just one of the two cards is at fault.
    Write("DeckOverrides.json", R"([{"houseId": 1, "deck": [1101, 4242]}])");
    // The one sound visitor template. It lets Astray, further down, be wrong for its missing path
    // alone.
    Write("Visitors/Visitor_Basic.json",
          R"({"name": "Visitor", "components": [{"type": "Visitor"}, {"type": "VisitorHP"}]})");
    // Serves two faults: its component type is unknown, and, having no Visitor component, it is
    // not a visitor template for the spawn that names it.
    Write("Visitors/Visitor_Odd.json", R"({"name": "Odd", "components": [{"type": "Wobbler"}]})");
    Write("Monsters/Monster_Stray_L1.json",
          R"({"name": "Stray", "components": [{"type": "Monster",
              "fields": {"info": {"id": 5555}, "level": 1}}]})");
    // The wave reference is good and the card total is a word where a number belongs, so the file
    // parses as JSON and fails when the field is read.
    Write("scenes/House_Odd.json", R"([{"name": "HouseRoot", "children": [
      {"name": "Waves", "components": [{"type": "WaveManager", "fields": {"waveData": [
          {"wave": {"ref": "w"}, "monsterCountMax": "many"}]}}],
       "children": [{"name": "W", "id": "w", "active": false, "components": [{"type": "Wave"}]}]}]}])");
    // The line break inside the text puts the stray bracket on the second line, which is the line
    // number the report has to give.
    Write("scenes/Torn.json", "[{\"name\": \"Root\",\n \"components\": [}]");
    // Holds most of the faults. The floor is 6 by 6, so the path Far at x = 40 starts well off it.
    // The card totals are running totals and must not fall, yet they go from 3 in wave 1 to 2 in
    // wave 2. Lost names a template that does not exist, Wrong names one that is no visitor, and
    // Astray has a good template but no path. G3 is a third slot group, which is out of range.
    Write("scenes/House_A.json", R"([{"name": "HouseRoot", "children": [
      {"name": "Controller", "components": [{"type": "HousePlayController"}]},
      {"name": "Floor", "components": [{"type": "NavMeshSource", "fields": {"area": "Walkable", "size": [6, 0.2, 6]}}]},
      {"name": "Route", "id": "route", "components": [{"type": "PathDrawer"}]},
      {"name": "Far", "transform": {"position": [40, 0, 0]}, "components": [{"type": "PathDrawer"}]},
      {"name": "Exit", "components": [{"type": "ExitTrigger"}]},
      {"name": "Spot", "components": [{"type": "TestMonsterSpot", "fields": {"monsterId": 7777}}]},
      {"name": "Ghost", "components": [{"type": "Poltergeist"}]},
      {"name": "Waves", "components": [{"type": "WaveManager", "fields": {"waveData": [
          {"wave": {"ref": "w1"}, "monsterCountMax": 3}, {"wave": {"ref": "w2"}, "monsterCountMax": 2}]}}],
       "children": [
        {"name": "W1", "id": "w1", "active": false, "components": [{"type": "Wave"}], "children": [
          {"name": "Lost", "components": [{"type": "VisitorSpawn", "fields": {
             "visitor": {"template": "Visitors/Visitor_Nobody"}, "pathDrawer": {"ref": "route"}}}]},
          {"name": "Wrong", "components": [{"type": "VisitorSpawn", "fields": {
             "visitor": {"template": "Visitors/Visitor_Odd"}, "pathDrawer": {"ref": "route"}}}]}]},
        {"name": "W2", "id": "w2", "active": false, "components": [{"type": "Wave"}], "children": [
          {"name": "Astray", "components": [{"type": "VisitorSpawn", "fields": {
             "visitor": {"template": "Visitors/Visitor_Basic"}}}]}]}]},
      {"name": "Slots", "components": [{"type": "DragPointManager"}], "children": [
        {"name": "G1", "components": [{"type": "DragPointGroup"}], "children": [
          {"name": "S1", "components": [{"type": "DragPoint", "fields": {"locatePlaceType": "Floor"}}]}]},
        {"name": "G2", "components": [{"type": "DragPointGroup"}], "children": [
          {"name": "S2", "components": [{"type": "DragPoint", "fields": {"locatePlaceType": "Floor"}}]}]},
        {"name": "G3", "components": [{"type": "DragPointGroup"}], "children": [
          {"name": "S3", "components": [{"type": "DragPoint", "fields": {"locatePlaceType": "Floor"}}]}]}]}
    ]}])");
  }
  void TearDown() override { fs::remove_all(_root); }

  // Creates the parent folders as needed, so files can be written in any order. The stream is a
  // temporary and closes at the end of its statement, before the check reads the file.
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((_root / rel).parent_path());
    std::ofstream(_root / rel, std::ios::binary) << text;
  }

  fs::path _root;
};

// One check has to find all the faults together: the malformed Torn.json must not keep the
// remaining files from being looked at.
TEST_F(BrokenContent, ReportsEveryFaultWithItsFile) {
  const dusk::tool::ContentCheckResult result = dusk::tool::CheckContent(_root.string());
  const std::string listing = Listing(result);
  struct Fault {
    const char* file;
    const char* fragment;
  };
  // A fault is named by its file and a fragment of its message, so the same wording reported for
  // another file does not count.
  const Fault faults[] = {
      {"scenes/Torn.json", "malformed JSON at line 2, column"},
      {"scenes/House_A.json", "Poltergeist"},
      {"scenes/House_A.json", "\"Visitors/Visitor_Nobody\", which does not exist"},
      {"scenes/House_A.json", "\"Visitors/Visitor_Odd\", which is not a visitor template"},
      {"scenes/House_A.json", "Astray has no path to run"},
      {"scenes/House_A.json", "monster id 7777, which is unknown to MonsterInfo"},
      {"scenes/House_A.json", "slot group 3 (G3) is out of range"},
      {"scenes/House_A.json", "wave 2 allows 2 cards in all, fewer than the 3"},
      {"scenes/House_A.json", "path Far: no walk from [40, 0, 0]"},
      {"scenes/House_Odd.json", "a value of the wrong type"},
      {"Visitors/Visitor_Odd.json", "Wobbler"},
      {"Monsters/Monster_Stray_L1.json", "monster id 5555 is unknown to MonsterInfo"},
      {"DeckOverrides.json", "monster id 4242"},
      {"MonsterInfo.json", "monster 1201 (carpet) has no level 1 template"},
      {"house_scene_data.csv", "house 6 names the scene \"House_Gone\", which does not exist"},
      {"house_scene_data.csv", "house 2 unlocks the monster 2101, but its scene \"House_A\" has no Wall slot"},
      {"stage_data.json", "house 1 wave 2 has no stage number"},
      {"house_scene_data.csv", "the tutorial of house 3 drags the monster 2101"},
  };
  // Order does not matter, and problems beyond the listed ones are let through, since one mistake
  // may cause more than one report.
  for (const Fault& f : faults) {
    bool found = false;
    for (const auto& p : result.problems)
      if (p.file == f.file && p.message.find(f.fragment) != std::string::npos) found = true;
    EXPECT_TRUE(found) << "missing: " << f.file << ": " << f.fragment << "\nreported:\n" << listing;
  }
}

// The listing goes to the output stream, because finding problems is the result of the check and
// not a failure to run it.
TEST_F(BrokenContent, TheCommandExitsOneAndListsTheProblems) {
  std::ostringstream out, err;
  EXPECT_EQ(dusk::tool::RunCheckContent({"--resources", _root.string()}, out, err), 1);
  EXPECT_NE(out.str().find("scenes/Torn.json: malformed JSON"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("problems in"), std::string::npos);
}

TEST(CheckContentCommand, RefusesAFolderThatIsNotThere) {
  std::ostringstream out, err;
  // A missing folder and an unknown option give 2, so a script can tell them from content that was
  // checked and found faulty.
  EXPECT_EQ(dusk::tool::RunCheckContent({"--resources", "/nonexistent/dusk"}, out, err), 2);
  EXPECT_EQ(dusk::tool::RunCheckContent({"--bogus"}, out, err), 2);
}

}  // namespace
