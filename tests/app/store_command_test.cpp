/*
 * Runs the store subcommand in-process and checks its exit code, its two output streams and what
 * it leaves on disk. The dump tests build a temporary data folder, fill it through the game's own
 * StoreDatabase or with raw bytes, and hand its path to the command. Code 0 goes with a printed
 * dump or help, 1 with a folder that holds nothing readable, 2 with wrong usage.
 */
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/tool/commands.h"
#include "engine/store/store_database.h"
#include "engine/store/store_test_support.h"

namespace dusk::tool {
namespace {

namespace fs = std::filesystem;
using engine::testing::ReadBytes;
using engine::testing::TempDir;
using engine::testing::WriteBytes;
using ::testing::HasSubstr;

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

ToolRun Store(const Args& args) {
  std::ostringstream out, err;
  int code = RunStore(args, out, err);
  return {code, out.str(), err.str()};
}

// Names go into a sorted set, so two listings compare equal whatever order the directory iterator
// gives.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

TEST(StoreCommand, DumpPrintsEveryKeyAndRecordAsOneJsonDocument) {
  TempDir dir;
  // The game still running: the dump sees every committed change.
  engine::StoreDatabase game(dir.Path());
  game.KeyValues().SetInt("is_first_launch", 0);
  // Widened to double, 0.1f is about 0.1000000015, which is not the 0.1 expected below. The dump
  // has to write the float in its short decimal form to match.
  game.KeyValues().SetFloat("speed_buff_time_left", 0.1f);
  game.KeyValues().SetString("adjust_cuid", "c-42");
  game.SaveFiles().Save("stage", 3);
  // A map with int keys has no JSON object form, so it is expected as pairs: [[1, 3], [2, 1]].
  game.SaveFiles().Save("house_scores", std::map<int, int>{{1, 3}, {2, 1}});

  ToolRun run = Store({"dump", "--data-dir", dir.Path().string()});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  nlohmann::json expected = nlohmann::json::parse(R"({
    "keys": {
      "adjust_cuid": {"type": "text", "value": "c-42"},
      "is_first_launch": {"type": "int", "value": 0},
      "speed_buff_time_left": {"type": "float", "value": 0.1}
    },
    "records": {
      "house_scores": [[1, 3], [2, 1]],
      "stage": 3
    }
  })");
  EXPECT_EQ(nlohmann::json::parse(run.out), expected);
  EXPECT_THAT(run.out, HasSubstr("\n  \"keys\": {"));  // pretty-printed
}

TEST(StoreCommand, DumpOfAnEmptyStoreAndTheEqualsForm) {
  TempDir dir;
  { engine::StoreDatabase game(dir.Path()); }
  // Taken after the scope above has closed the store, so a file the dump adds or removes shows up
  // as a difference.
  std::set<std::string> before = Listing(dir.Path());
  ToolRun run = Store({"dump", "--data-dir=" + dir.Path().string()});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out),
            nlohmann::json::parse(R"({"keys": {}, "records": {}})"));
  EXPECT_EQ(Listing(dir.Path()), before);
}

TEST(StoreCommand, NothingReadableIsReportedAndNothingIsCreatedOrMoved) {
  TempDir dir;
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "damaged");
  WriteBytes(dir / "damaged" / engine::kStoreFileName, std::string(2048, '\x7f'));
  WriteBytes(dir / "a_file", "x");

  struct Case {
    fs::path dataDir;
    const char* message;
  };
  const Case cases[] = {
      {dir / "missing", "no data folder"},
      {dir / "empty", "no saved data"},
      {dir / "damaged", "not a database"},
      {dir / "a_file", "not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataDir.string());
    ToolRun run = Store({"dump", "--data-dir", c.dataDir.string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr(c.message));
  }
  // A dump that opened its path in a creating mode would leave a new folder or store file behind.
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_TRUE(fs::is_empty(dir / "empty"));
  EXPECT_EQ(Listing(dir / "damaged"), std::set<std::string>{engine::kStoreFileName});
  EXPECT_EQ(ReadBytes(dir / "damaged" / engine::kStoreFileName), std::string(2048, '\x7f'));
}

TEST(StoreCommand, WrongUsageExitsWithTwoAndHelpWithZero) {
  struct Case {
    Args args;
    int code;
    // Requested help belongs on the output stream; after wrong usage the same text goes to the
    // error stream.
    bool usageOnOut;
  };
  const Case cases[] = {
      {{}, 2, false},
      {{"list"}, 2, false},
      {{"dump", "--verbose"}, 2, false},
      {{"dump", "--data-dir"}, 2, false},
      {{"--help"}, 0, true},
      {{"dump", "--help"}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ToolRun run = Store(c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_THAT(c.usageOnOut ? run.out : run.err, HasSubstr("usage: dusk-tool store dump"));
  }
  EXPECT_THAT(Store({"list"}).err, HasSubstr("unknown subcommand 'list'"));
}

}  // namespace
}  // namespace dusk::tool
