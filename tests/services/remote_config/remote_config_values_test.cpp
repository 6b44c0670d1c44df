// How delivered values read: as their own JSON type or as text, wrong shapes as the type's
// default with a log line, and every key into its field with the types it is used with.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "services/remote_config/remote_config_keys.h"
#include "services/remote_config/remote_config_values.h"

namespace dusk {
namespace {

RemoteConfigValues Values(const char* json) {
  RemoteConfigValues values;
  values.Activate(nlohmann::json::parse(json));
  return values;
}

struct NumberCase {
  const char* value;  // a JSON value
  int32_t expected;
  bool reported;  // a log line says the value is not a number
};

TEST(RemoteConfigValuesTest, NumbersAreTruncatedAndHeldInsideInt32) {
  const NumberCase cases[] = {
      {"12", 12, false},
      {"12.9", 12, false},
      {"-3.7", -3, false},
      {"\"45\"", 45, false},
      {"\" 7.5 \"", 7, false},
      {"1e12", std::numeric_limits<int32_t>::max(), false},
      {"-1e12", std::numeric_limits<int32_t>::min(), false},
      {"true", 1, false},
      {"\"often\"", 0, true},
      {"[1]", 0, true},
      {"{}", 0, true},
      {"\"\"", 0, true},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.value);
    engine::LogCapture log;
    RemoteConfigValues values = Values((std::string(R"({"N": )") + c.value + "}").c_str());
    EXPECT_EQ(values.GetInt("N"), c.expected);
    EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "\"N\" is"), c.reported);
  }
}

struct BoolCase {
  const char* value;
  bool expected;
  bool reported;
};

TEST(RemoteConfigValuesTest, SwitchesReadFromBooleansNumbersAndTexts) {
  const BoolCase cases[] = {
      {"true", true, false},   {"false", false, false},   {"1", true, false},
      {"0", false, false},     {"\"True\"", true, false}, {"\" false \"", false, false},
      {"\"1\"", true, false},  {"\"\"", false, false},    {"\"maybe\"", false, true},
      {"[true]", false, true},
  };
  for (const BoolCase& c : cases) {
    SCOPED_TRACE(c.value);
    engine::LogCapture log;
    RemoteConfigValues values = Values((std::string(R"({"B": )") + c.value + "}").c_str());
    EXPECT_EQ(values.GetBoolean("B"), c.expected);
    EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "\"B\" is"), c.reported);
  }
}

TEST(RemoteConfigValuesTest, ListsAndAdUnitsReadFromJsonOrFromTextHoldingJson) {
  RemoteConfigValues values = Values(R"({
      "LIST": ["a", 2, "c"],
      "LIST_TEXT": "[\"x\", \"y\"]",
      "NOT_A_LIST": "x",
      "UNITS": {"AOS_BA": "ba", "AOS_IS": "is", "AOS_RV": 7, "IOS_BA": null},
      "UNITS_TEXT": "{\"AOS_RV\": \"rv\"}",
      "NOT_UNITS": [1]})");
  EXPECT_EQ(values.GetStringList("LIST"), (std::vector<std::string>{"a", "2", "c"}));
  EXPECT_EQ(values.GetStringList("LIST_TEXT"), (std::vector<std::string>{"x", "y"}));
  engine::LogCapture log;
  EXPECT_TRUE(values.GetStringList("NOT_A_LIST").empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"NOT_A_LIST\" is \"x\", not a list"));
  EXPECT_TRUE(values.GetStringList("ABSENT").empty());

  AdUnitData units = values.GetAdUnit("UNITS");
  EXPECT_EQ(units.AOS_BA, "ba");
  EXPECT_EQ(units.AOS_IS, "is");
  EXPECT_EQ(units.AOS_RV, "7");
  EXPECT_EQ(units.IOS_BA, "");
  EXPECT_EQ(values.GetAdUnit("UNITS_TEXT").AOS_RV, "rv");
  EXPECT_EQ(values.GetAdUnit("NOT_UNITS"), AdUnitData{});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"NOT_UNITS\" is [1]"));
}

TEST(RemoteConfigValuesTest, AValueOfTheWrongShapeKeepsTheGamesOwnValue) {
  RemoteConfigValues values;
  values.SetFallbacks(nlohmann::json::parse(R"({
      "INTERVAL": 60, "SHOW": true, "IDS": ["d1"], "UNITS": {"AOS_RV": "rv"}, "BAD": "x"})"));
  values.Activate(nlohmann::json::parse(R"({
      "INTERVAL": "sixty", "SHOW": "sometimes", "IDS": "d2", "UNITS": 5, "BAD": "y",
      "FREE": "z"})"));
  engine::LogCapture log;
  EXPECT_EQ(values.GetInt("INTERVAL"), 60);
  EXPECT_TRUE(values.GetBoolean("SHOW"));
  EXPECT_EQ(values.GetStringList("IDS"), std::vector<std::string>{"d1"});
  EXPECT_EQ(values.GetAdUnit("UNITS").AOS_RV, "rv");
  EXPECT_TRUE(
      log.Contains(engine::LogLevel::Warning,
                   "\"INTERVAL\" is \"sixty\", not a number; the game's own value 60 is kept"));
  // Without a usable value of its own the key reads as its type's default.
  EXPECT_EQ(values.GetInt("BAD"), 0);
  EXPECT_EQ(values.GetInt("FREE"), 0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"BAD\" is \"y\", not a number; read as 0"));
  // A value of the right shape is the server's to give, also 0.
  values.Activate({{"INTERVAL", 0}});
  EXPECT_EQ(values.GetInt("INTERVAL"), 0);
}

TEST(RemoteConfigValuesTest, UndeliveredKeysReadAsFalseZeroOrEmptyAndOnlyTestModeHasADefault) {
  RemoteConfigValues values;
  values.SetDefaults({{remote_config_keys::TEST_AD_MODE, true}});
  values.Activate(nlohmann::json::object());
  const RemoteConfigFields fields = ReadRemoteConfigFields(values, "1.0");
  RemoteConfigFields expected;
  expected.testAdMode = true;  // the registered default shows through
  expected.interstitialFirstShowTime = 0;
  expected.interstitialSessionShowTime = 0;
  EXPECT_EQ(fields, expected);
  EXPECT_EQ(values.GetInt(remote_config_keys::INTERSTITIAL_FIRST_SHOW_HOUSE), 0);

  // A delivered value wins over the registered default.
  values.Activate({{remote_config_keys::TEST_AD_MODE, false}});
  EXPECT_FALSE(ReadRemoteConfigFields(values, "1.0").testAdMode);
}

TEST(RemoteConfigValuesTest, EveryKeyGoesIntoItsField) {
  RemoteConfigValues values = Values(R"({
      "TEST_AD_MODE": "true", "IS_SHOW_BA_ON_START": true,
      "INTERSTITIAL_AD_TIME_INTERVAL": 45.9, "INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT": "3",
      "INTERSTITIAL_AD_FREQUENCY_INTERVAL": 2, "INTERSTITIAL_AD_INTERVAL_DEPENDENCY": " and ",
      "RV_RESET_INT_QUEUE": 1, "REVIEW_MODE": " 2.3.0 ", "INTERSTITIAL_FIRST_SHOW_TIME": 90,
      "INTERSTITIAL_SESSION_SHOW_TIME": "15", "TEST_DEVICES_IDFA": ["d1"],
      "AD_UNIT": {"AOS_BA": "b", "AOS_IS": "i", "AOS_RV": "r"}})");
  const RemoteConfigFields f = ReadRemoteConfigFields(values, "2.3.0");
  EXPECT_TRUE(f.testAdMode);
  EXPECT_TRUE(f.isShowBaOnStart);
  EXPECT_EQ(f.interstitialAdTimeInterval, 45);
  EXPECT_EQ(f.interstitialFirstShowAtPlacement, 3);
  EXPECT_EQ(f.interstitialAdFrequencyInterval, 2);
  EXPECT_EQ(f.interstitialAdIntervalDependency, " and ");
  EXPECT_TRUE(f.rvResetIntQueue);
  EXPECT_EQ(f.interstitialFirstShowTime, 90);
  EXPECT_EQ(f.interstitialSessionShowTime, 15);
  EXPECT_EQ(f.testDevicesIdfa, std::vector<std::string>{"d1"});
  EXPECT_EQ(f.adUnit.AOS_RV, "r");
  EXPECT_TRUE(f.isReviewMode);  // trimmed, it names this version

  struct ReviewCase {
    const char* reviewMode;
    const char* version;
    bool review;
  };
  const ReviewCase reviews[] = {
      {"2.3.0", "2.3.1", false}, {"0", "0", false}, {"", "", false}, {" 1.0", "1.0 ", true}};
  for (const ReviewCase& r : reviews) {
    SCOPED_TRACE(r.reviewMode);
    RemoteConfigValues v;
    v.Activate({{remote_config_keys::REVIEW_MODE, r.reviewMode}});
    EXPECT_EQ(ReadRemoteConfigFields(v, r.version).isReviewMode, r.review);
  }
}

TEST(RemoteConfigValuesTest, AnswersThatAreNotAnObjectOfKeysOrTooLargeAreRejected) {
  struct AnswerCase {
    std::string body;
    const char* problem;  // empty: accepted
  };
  const AnswerCase cases[] = {
      {R"({"A": 1})", ""},
      {"{}", ""},
      {"", "not valid JSON"},
      {"{\"A\": ", "not valid JSON"},
      {"<html>busy</html>", "not valid JSON"},
      {"[1, 2]", "array, not an object"},
      {"\"text\"", "string, not an object"},
      {"{\"A\": \"" + std::string(MAX_REMOTE_CONFIG_BYTES, 'x') + "\"}", "more than the"},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 20));
    std::string problem;
    const bool accepted = ParseRemoteConfigAnswer(c.body, problem).has_value();
    EXPECT_EQ(accepted, *c.problem == '\0');
    if (*c.problem) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
}

}  // namespace
}  // namespace dusk
