/*
 * Holds the house builder to its promises by building a small page, written here as JSON text,
 * against the real shell from the resources folder and looking objects up by name in the scene
 * that comes back. A table of spoilt copies of the same page checks that each mistake is refused
 * with a telling message. A third test rebuilds the pages stored in the resources and compares
 * them with the stored scenes as text. The last one scales a small visitor template with a child
 * and checks the rounding of its numbers.
 */
#include "tools/house/house_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

const fs::path kResources = fs::path(DUSK_SOURCE_DIR) / "resources";

// A missing or empty file makes the parse throw, so the test that asked for it fails there instead
// of going on with an empty page.
json ReadJson(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return json::parse(in);
}

// A small page that builds: two storeys joined by stairs, one wall slot, three waves.
json SmallPage() {
  // The numbers sit just inside the builder's rules: the stairs climb 1.5 m over 3 m, the cards
  // grow 2, 3, 5, three waves is the fewest allowed, and the path point at x 7.5 lies halfway up
  // the stairs.
  return json::parse(R"({
    "scene": "House_Small",
    "rooms": [{"name": "Low", "storey": 0, "from": [0, -3], "to": [6, 3]},
              {"name": "High", "storey": 1, "from": [9, -3], "to": [14, 3]}],
    "links": [{"name": "Stair", "kind": "stairs", "from": [6, 0], "to": [9, 0], "width": 2,
               "fromStorey": 0, "toStorey": 1}],
    "walls": [{"name": "LowNorth", "from": [0, 3], "to": [6, 3]}],
    "paths": {"Main": [[1, 0], [3, 2], [7.5, 0], [11, 1]]},
    "exit": {"at": [13, 0], "size": [2, 5]},
    "slots": [[{"at": [3, -1]}, {"wall": "LowNorth", "along": 0.5}], [{"at": [10, -2]}]],
    "waves": [{"cards": 2, "visitors": [{"kind": "basic", "count": 4, "path": "Main"}]},
              {"cards": 3, "visitors": [{"kind": "quick", "count": 2, "path": "Main"}]},
              {"cards": 5, "visitors": [{"kind": "boss", "count": 1, "path": "Main"}]}]
  })");
}

// Read once, on the first call, and shared by reference; the builder works on its own copy, so one
// test cannot change the shell for the next.
const json& Shell() {
  static const json shell = ReadJson(kResources / "houses" / "Shell.json");
  return shell;
}

// Every object of the scene, depth first.
void EachObject(const ojson& node, const std::function<void(const ojson&)>& fn) {
  // Both the scene itself and a "children" value are arrays, so this branch serves the top call as
  // well as the recursion.
  if (node.is_array()) {
    for (const ojson& n : node) EachObject(n, fn);
    return;
  }
  if (!node.is_object()) return;
  fn(node);
  if (node.contains("children")) EachObject(node["children"], fn);
}

// Gives the first match in depth-first order, or null. The pointer leads into the scene passed in,
// so the build result must outlive it.
const ojson* FindObject(const ojson& scene, const std::string& name) {
  const ojson* found = nullptr;
  EachObject(scene, [&](const ojson& o) {
    if (!found && o.value("name", std::string()) == name) found = &o;
  });
  return found;
}

// Null means either that the object has no component of this type or that the component carries no
// fields; the callers here don't need to tell the two apart.
const ojson* FieldsOf(const ojson& object, const std::string& type) {
  if (!object.contains("components")) return nullptr;
  for (const ojson& c : object["components"])
    if (c["type"] == type) return c.contains("fields") ? &c["fields"] : nullptr;
  return nullptr;
}

TEST(HouseBuilder, BuildsStoreysSlotsWavesAndTheExitFromAPage) {
  dusk::tools::HouseBuild house = dusk::tools::BuildHouse(SmallPage(), Shell(), "small.json");
  ASSERT_TRUE(house.Ok()) << house.errors.front();
  EXPECT_EQ(house.sceneName, "House_Small");

  // Six steps of 0.25 m climb the 1.5 m storey, none higher than a visitor can step.
  int steps = 0;
  // Each step is in the scene twice under the same name, once for navigation and once to be seen.
  // Asking for the NavMeshSource keeps the drawn ones out of the count, which would otherwise be
  // twelve.
  EachObject(house.scene, [&](const ojson& o) {
    if (o.value("name", std::string()).rfind("StairStep", 0) == 0 && FieldsOf(o, "NavMeshSource"))
      ++steps;
  });
  EXPECT_EQ(steps, 6);

  const ojson* wave = FindObject(house.scene, "WaveManager");
  ASSERT_NE(wave, nullptr);
  const ojson* waveData = FieldsOf(*wave, "WaveManager");
  ASSERT_NE(waveData, nullptr);
  ASSERT_EQ((*waveData)["waveData"].size(), 3u);
  EXPECT_EQ((*waveData)["waveData"][2]["monsterCountMax"], 5);
  // The name is made of the kind's prefix, the wave number and the visitor's place in that wave:
  // the first visitor of wave 3, a boss.
  const ojson* boss = FindObject(house.scene, "Boss3_1");
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ((*FieldsOf(*boss, "VisitorSpawn"))["visitor"]["template"], "Visitors/Visitor_Boss");

  // A slot on the upper storey stands on its floor; the wall slot faces into the room (-z).
  const ojson* high = FindObject(house.scene, "FloorSlot2_1");
  ASSERT_NE(high, nullptr);
  EXPECT_FLOAT_EQ((*high)["transform"]["position"][1].get<float>(), 1.5f);
  const ojson* wallSlot = FindObject(house.scene, "WallSlot1_1");
  ASSERT_NE(wallSlot, nullptr);
  EXPECT_EQ((*FieldsOf(*wallSlot, "DragPoint"))["locatePlaceType"], "Wall");
  // The wall runs along z = 3; half its thickness and a small gap put the slot at 2.88, on the
  // room's side.
  EXPECT_LT((*wallSlot)["transform"]["position"][2].get<float>(), 3.0f);
  EXPECT_NEAR((*wallSlot)["transform"]["rotation"][1].get<float>(), 0.0f, 1e-3);

  // The game keeps every third drawn point; the turns of the page must be among those kept.
  const ojson* route = FindObject(house.scene, "Main");
  ASSERT_NE(route, nullptr);
  const ojson& points = (*FieldsOf(*route, "PathDrawer"))["path"];
  // The page draws four points. The start is left out of the list, the second stands alone, and
  // the other two each bring two points in between: 1 + 3 + 3 = 7, with the drawn ones at 0, 3 and
  // 6.
  ASSERT_EQ(points.size(), 7u);
  EXPECT_FLOAT_EQ(points[3][0].get<float>(), 7.5f);
  EXPECT_FLOAT_EQ(points[6][0].get<float>(), 11.0f);
  EXPECT_FLOAT_EQ(points[6][1].get<float>(), 1.5f);  // on the upper storey
}

TEST(HouseBuilder, RefusesABrokenPageSayingWhy) {
  struct Case {
    const char* what;
    std::function<void(json&)> spoil;
    const char* message;
  };
  // Every entry changes one thing in a good page and names a piece of the message expected for it.
  // Some sit right at a limit: cards of 2 after 2 are refused because equal is not more, and two
  // added slot groups make four against three waves.
  const Case cases[] = {
      {"a path point in the void", [](json& p) { p["paths"]["Main"][1] = {7.5, -2.5}; },
       "stands on no room, stair or ramp"},
      {"more slot groups than waves",
       [](json& p) { for (int i = 0; i < 2; ++i) p["slots"].push_back({{{"at", {2, 2}}}}); },
       "group 4 would never open"},
      {"a kind the game lacks", [](json& p) { p["waves"][0]["visitors"][0]["kind"] = "dragon"; },
       "no visitor kind \"dragon\""},
      {"an allowance that does not grow", [](json& p) { p["waves"][1]["cards"] = 2; },
       "each wave must allow more"},
      {"a path nobody drew", [](json& p) { p["waves"][1]["visitors"][0]["path"] = "Back"; },
       "the path \"Back\", which the page does not draw"},
      {"stairs like a ladder", [](json& p) { p["links"][0]["to"] = {7, 0}; }, "too steep"},
      {"a slot on a wall never built", [](json& p) { p["slots"][0][1]["wall"] = "Nowhere"; },
       "the wall \"Nowhere\""},
      {"a count written as text",
       [](json& p) { p["waves"][0]["visitors"][0]["count"] = "three"; }, "a value of the wrong type"},
      {"two waves only", [](json& p) { p["waves"].erase(2); p["slots"].erase(1); },
       "three to six waves"},
      {"a slot on top of another, in a later group",
       [](json& p) { p["slots"][1].push_back(p["slots"][0][0]); }, "m between them"},
      {"the page's own stand-ins", [](json& p) { p["standIns"] = {{"monsters", json::array()}}; },
       "\"standIns\" are not built any more"},
  };
  for (const Case& c : cases) {
    // A fresh page for each case, so that one spoiling never carries over into the next.
    json page = SmallPage();
    c.spoil(page);
    dusk::tools::HouseBuild house = dusk::tools::BuildHouse(page, Shell(), "small.json");
    // Has to stop the test here: the lines below read the first error, which does not exist when
    // the page was accepted.
    ASSERT_FALSE(house.Ok()) << c.what;
    bool said = false;
    // One mistake can set off several errors, so the expected words may stand in any of them, not
    // just the first.
    for (const std::string& e : house.errors) said = said || e.find(c.message) != std::string::npos;
    EXPECT_TRUE(said) << c.what << ": " << house.errors.front();
    EXPECT_EQ(house.errors.front().rfind("small.json: ", 0), 0u) << c.what;
  }
}

// The scenes under resources/scenes are the tool's output: a hand edit, or a page changed
// without rebuilding, shows up here.
TEST(HouseBuilder, TheShippedScenesAreWhatTheirPagesBuild) {
  int pages = 0;
  for (const auto& entry : fs::directory_iterator(kResources / "houses")) {
    json page = ReadJson(entry.path());
    // The shell lies in the same folder; a file without "rooms" is not taken for a page.
    if (!page.contains("rooms")) continue;
    ++pages;
    dusk::tools::HouseBuild house =
        dusk::tools::BuildHouse(page, Shell(), entry.path().filename().string());
    ASSERT_TRUE(house.Ok()) << house.errors.front();
    // A scene that was never built reads as empty text and fails the comparison below. Binary mode
    // keeps line ends as they are stored.
    std::ifstream in(kResources / "scenes" / (house.sceneName + ".json"), std::ios::binary);
    std::stringstream shipped;
    shipped << in.rdbuf();
    EXPECT_EQ(shipped.str(), house.scene.dump(1) + "\n")
        << entry.path().filename() << " is out of date: run dusk-tool build-house";
  }
  // Without a lower bound the test would pass on a folder in which it found no pages.
  EXPECT_GE(pages, 5);
}

TEST(VisitorTiers, RaiseHitPointsRewardsAndSpeedsOfTheVisitorAndItsChildren) {
  ojson base = ojson::parse(R"({"name": "Visitor_Splitter", "components": [
      {"type": "Visitor", "fields": {"coinReward": 10, "panicSpeed": 2.5}},
      {"type": "VisitorHP", "fields": {"hpMax": 3}}],
    "children": [{"name": "Child", "components": [
      {"type": "Visitor", "fields": {"coinReward": 1, "panicSpeed": 3.5}},
      {"type": "VisitorHP", "fields": {"hpMax": 1}}]}]})");
  // The arguments are hit points, rewards, name and then speed. The child's values must be scaled
  // too, which shows that the scaling goes down the tree.
  ojson tier = dusk::tools::BuildVisitorTier(base, 1.5f, 1.5f, "Visitor_Splitter_T2", 1.2f);
  EXPECT_FLOAT_EQ(tier["components"][0]["fields"]["panicSpeed"].get<float>(), 3.0f);
  EXPECT_FLOAT_EQ(tier["children"][0]["components"][0]["fields"]["panicSpeed"].get<float>(), 4.2f);
  // With the speed left out and the other scales at 1, the panic speed must stay as it was.
  EXPECT_FLOAT_EQ(dusk::tools::BuildVisitorTier(base, 1, 1, "Same")["components"][0]["fields"]
                                               ["panicSpeed"]
                                                   .get<float>(),
                  2.5f);
  EXPECT_EQ(tier["name"], "Visitor_Splitter_T2");
  EXPECT_EQ(tier["components"][0]["fields"]["coinReward"], 15);
  EXPECT_EQ(tier["components"][1]["fields"]["hpMax"], 5);  // 4.5 rounds up
  // 1.5 rounds to 2 for both child values, the reward to the nearest whole with halves going up
  // and the hit points by rounding up.
  EXPECT_EQ(tier["children"][0]["components"][0]["fields"]["coinReward"], 2);
  EXPECT_EQ(tier["children"][0]["components"][1]["fields"]["hpMax"], 2);
  EXPECT_EQ(dusk::tools::VisitorTemplateFor("sturdy", 1), "Visitors/Visitor_Sturdy");
  EXPECT_EQ(dusk::tools::VisitorTemplateFor("sturdy", 3), "Visitors/Visitor_Sturdy_T3");
  // An unknown kind gives an empty path, which the builder turns into an error of its own.
  EXPECT_EQ(dusk::tools::VisitorTemplateFor("dragon", 1), "");
}

}  // namespace
