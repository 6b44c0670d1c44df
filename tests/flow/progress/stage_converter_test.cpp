// The stage numbers that analytics report for a house and wave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "flow/progress/stage_converter.h"
#include "tests/flow/progress/progress_test_support.h"

namespace dusk {
namespace {

// Checks the lookup from a house and wave to a stage number, and how the list behind it is read.
// Entries reach a StageConverter either through its constructor or through FromResources, which
// looks for stage_data.json under the resource root. A list that is missing or unreadable is
// logged as an error and still leaves a converter, which answers 9999; a single bad entry costs
// only itself.
TEST(StageConverterTest, ConvertsAListedHouseAndWaveAndAnythingElseToTheUnknownStage) {
  const StageConverter converter({{1, 1, 1}, {1, 2, 2}, {2, 1, 3}, {2, 1, 77}, {5, 3, 40}});
  struct Case {
    int house, wave, stage;
  };
  const Case cases[] = {
      {1, 1, 1},  {1, 2, 2},    {2, 1, 3},  // the first entry for a house and wave wins
      {5, 3, 40}, {1, 3, 9999}, {3, 1, 9999}, {0, 0, 9999}, {-1, 1, 9999},
  };
  for (const Case& c : cases)
    EXPECT_EQ(converter.Convert(c.house, c.wave), c.stage) << c.house << "/" << c.wave;
  EXPECT_EQ(StageConverter({}).Convert(1, 1), StageConverter::UNKNOWN_STAGE);
}

TEST(StageConverterTest, EntriesThatAreNotStagesAreReportedWithTheirPlaceAndSkipped) {
  // Places are counted from 0, so the bad entries are 1 to 5, and entry 1 is the one whose wave is
  // the text "2". Numbers are taken strictly: 2.5 is not rounded, and 99999999999, too large for a
  // 32-bit int, is refused rather than cut down.
  const nlohmann::json list = nlohmann::json::parse(R"([
      {"house": 1, "wave": 1, "stage": 1},
      {"house": 1, "wave": "2", "stage": 2},
      {"house": 1, "stage": 3},
      [1, 3, 3],
      {"house": 1, "wave": 2.5, "stage": 4},
      {"house": 1, "wave": 3, "stage": 99999999999},
      {"house": 2, "wave": 1, "stage": 4, "note": "extra keys are fine"}
  ])");
  engine::LogCapture log;
  const std::vector<ConvertedStage> stages = StageConverter::ReadStageData(list, "test list");
  EXPECT_EQ(stages, (std::vector<ConvertedStage>{{1, 1, 1}, {2, 1, 4}}));
  for (int skipped : {1, 2, 3, 4, 5})
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "test list entry " + std::to_string(skipped) + " is not"))
        << skipped;
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 5);
  EXPECT_TRUE(log.Contains("entry 1 is not {\"house\", \"wave\", \"stage\"} with whole numbers"));
}

TEST(StageConverterTest, AMissingOrUnreadableListIsReportedAndEveryStageIsUnknown) {
  struct Case {
    const char* name;
    const char* text;  // null: no list at all
    const char* error;
  };
  // Three ways to fail, each with its own message: no file, text that breaks off before it is
  // valid JSON, and valid JSON that is an object instead of a list.
  const Case cases[] = {
      {"Missing", nullptr, "The stage list \"stage_data\" is missing"},
      {"NotJson", "[{\"house\": 1,", "The stage list \"stage_data\" could not be read"},
      {"NotAList", "{\"house\": 1, \"wave\": 1, \"stage\": 1}", "stage_data is not a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to exist before FromResources, which reads from the root this sets; it is torn down at
    // the end of each case.
    testing::TempResources resources;
    if (c.text) resources.Write("stage_data.json", c.text);
    engine::LogCapture log;
    const StageConverter converter = StageConverter::FromResources();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error)) << c.error;
    EXPECT_TRUE(converter.Stages().empty());
    EXPECT_EQ(converter.Convert(1, 1), 9999);
  }
}

TEST(StageConverterTest, ReadsTheListFromTheResources) {
  testing::TempResources resources;
  resources.Write("stage_data.json",
                  R"([{"house": 1, "wave": 1, "stage": 1}, {"house": 1, "wave": 2, "stage": 2}])");
  engine::LogCapture log;
  const StageConverter converter = StageConverter::FromResources();
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
  EXPECT_EQ(converter.Convert(1, 2), 2);
}

}  // namespace
}  // namespace dusk
