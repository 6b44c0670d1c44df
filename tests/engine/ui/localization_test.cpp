// Translations: the game's English terms, parameters by name and by position, falling back
// from another language to English and from English to the term, and texts that follow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

// The table pins the placeholder rules. A name in braces is looked up among the parameters, a
// number picks the parameter at that position counted from zero, and a placeholder that matches
// neither stays in the text as written. The same parameter may be used more than once.
TEST(LocalizationTest, ParametersFillByNameAndByPosition) {
  struct Case {
    const char* text;
    TextParameters parameters;
    const char* shown;
  };
  // With a = 7 and b = 2, {1} is 2 and {0} is 7. In the doubled braces only the inner pair is a
  // placeholder, so the outer pair survives as "{3}". Position 5 does not exist when there is one
  // parameter, and an unclosed brace is plain text.
  const Case cases[] = {
      {"HOUSE {house_id}", {{"house_id", "3"}}, "HOUSE 3"},
      {"{0}/{1}", {{"kills", "4"}, {"total", "10"}}, "4/10"},
      {"{1} of {0}, {1} left", {{"a", "7"}, {"b", "2"}}, "2 of 7, 2 left"},
      {"{monsters_count} = {0}", {{"monsters_count", "5"}}, "5 = 5"},
      {"{unknown} and {5}", {{"house_id", "3"}}, "{unknown} and {5}"},
      {"{{house_id}}", {{"house_id", "3"}}, "{3}"},
      {"no closing {house_id", {{"house_id", "3"}}, "no closing {house_id"},
      {"Take {coin_amount} <sprite name=\"img_coin\">",
       {{"coin_amount", "120"}},
       "Take 120 <sprite name=\"img_coin\">"},
      {"{house_id}", {}, "{house_id}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Localization::ApplyParameters(c.text, c.parameters), c.shown) << c.text;
}

// No terms are loaded by hand here: they come from the language data SetLanguage finds, so
// rewording one of these entries there breaks this test.
TEST(LocalizationTest, TheGamesEnglishTermsLoad) {
  Engine e;
  Localization& loc = Localization::Of(e);
  ASSERT_TRUE(loc.SetLanguage("en"));
  EXPECT_EQ(loc.Translate("Stage/UI/bonusHouse"), "BONUS HOUSE");
  EXPECT_EQ(loc.Translate("Stage/UI/houseName", {{"house_id", "12"}}), "HOUSE 12");
  EXPECT_EQ(loc.Translate("monster/1101/name"), "Hungry Bed");
  EXPECT_TRUE(loc.HasTerm("Deck/UI/monstersLeft"));
}

TEST(LocalizationTest, AMissingTermFallsBackToEnglishThenToItselfAndIsReportedOnce) {
  Engine e;
  Localization& loc = Localization::Of(e);
  // One group holding a single translated term, and one entry whose value is a number. The number
  // costs a warning, but the rest of the table still loads.
  const nlohmann::json german = {
      {"language", "Deutsch"},
      {"terms", {{"Stage/UI", {{"bonusHouse", "BONUSHAUS"}}}, {"broken", 3}}},
  };
  // Has to exist before the load, because the warning about "broken" is raised while the terms are
  // read.
  LogCapture log;
  std::string error;
  ASSERT_TRUE(loc.LoadTerms("de", german, "de test terms", &error)) << error;
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"broken\" is not a text"));
  ASSERT_TRUE(loc.SetLanguage("de"));
  EXPECT_EQ(loc.Translate("Stage/UI/bonusHouse"), "BONUSHAUS");  // nested groups join with /
  EXPECT_EQ(loc.Translate("Stage/UI/houseName", {{"house_id", "2"}}), "HOUSE 2");  // English
  // Drops the warning about "broken", which would otherwise be counted along with the one for the
  // missing term below.
  log.Clear();
  // Asked for twice on purpose: both calls return the term itself, but only one warning may be
  // logged, so a label redrawn again and again does not flood the log.
  EXPECT_EQ(loc.Translate("Stage/UI/noSuchTerm"), "Stage/UI/noSuchTerm");
  EXPECT_EQ(loc.Translate("Stage/UI/noSuchTerm"), "Stage/UI/noSuchTerm");
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("Stage/UI/noSuchTerm"));

  // An array has no members, so the load is refused and the reason is handed back through the
  // error string.
  EXPECT_FALSE(loc.LoadTerms("fr", nlohmann::json::array(), "bad", &error));
  EXPECT_NE(error.find("no \"terms\" object"), std::string::npos);
}

TEST(LocalizationTest, SwitchingToALanguageWithoutTermsKeepsTheCurrentOne) {
  Engine e;
  Localization& loc = Localization::Of(e);
  ASSERT_TRUE(loc.SetLanguage("en"));
  LogCapture log;
  EXPECT_FALSE(loc.SetLanguage("xx"));
  // A name with a path in it is refused like an unknown language, even though "en" itself is
  // available. Each refusal logs its own warning, hence the count of two.
  EXPECT_FALSE(loc.SetLanguage("../en"));
  EXPECT_EQ(loc.Language(), "en");
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
}

// A resource folder of its own: English, a malformed German file.
TEST(LocalizationTest, AMalformedLanguageFileIsReportedAndChangesNothing) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("dusk_ui_loc_" + std::to_string(::getpid()));
  fs::create_directories(root / "Localization");
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before anything reads it.
  std::ofstream(root / "Localization" / "en.json") << R"({"terms": {"hello": "Hello"}})";
  // Malformed twice over: a trailing comma, and an outer brace that is never closed.
  std::ofstream(root / "Localization" / "de.json") << R"({"terms": {"hello": "Hallo",})";
  // The root is shared by the whole process, so the old one is kept and put back for the tests
  // that follow.
  const std::string previous = Resources::Root();
  Resources::SetRoot(root.string());
  {
    // Lives in an inner block so that it is gone before the root changes back and the folder is
    // deleted.
    Engine e;
    Localization& loc = Localization::Of(e);
    ASSERT_TRUE(loc.SetLanguage("en"));
    LogCapture log;
    EXPECT_FALSE(loc.SetLanguage("de"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cannot switch to \"de\""));
    EXPECT_EQ(loc.Language(), "en");
    EXPECT_EQ(loc.Translate("hello"), "Hello");
  }
  Resources::SetRoot(previous);
  fs::remove_all(root);
}

// Sets an environment variable for one scope and puts back what was there.
class EnvVar {
 public:
  // A null value means the variable is to be unset. The old value is copied before the change,
  // since setenv and unsetenv may invalidate the pointer getenv returned.
  EnvVar(const char* name, const char* value) : _name(name) {
    if (const char* old = std::getenv(name)) _old = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvVar() {
    if (_old)
      ::setenv(_name, _old->c_str(), 1);
    else
      ::unsetenv(_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the string literals used below
  // do.
  const char* _name;
  // Empty when the variable was not set at all, which is different from being set to an empty
  // string.
  std::optional<std::string> _old;
};

TEST(LocalizationTest, TheSystemLanguageComesFromTheLocale) {
  struct Case {
    const char* language;
    const char* all;
    const char* lang;
    const char* code;
  };
  // LANGUAGE wins over LC_ALL, and LC_ALL over LANG. "fr:en" is a list whose first entry counts,
  // "de_DE.UTF-8" is cut to "de", an empty LANGUAGE is passed over, and "C" or no setting at all
  // gives "en".
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de"}, {nullptr, nullptr, "C", "en"},
      {nullptr, nullptr, nullptr, "en"},       {nullptr, "pt_BR", "de_DE", "pt"},
      {"fr:en", "pt_BR", "de_DE", "fr"},       {"", nullptr, "ja_JP.UTF-8", "ja"},
  };
  for (const Case& c : cases) {
    // All four variables are fixed for each case, so the settings of the machine running the test
    // cannot leak in. They are restored at the end of each pass through the loop.
    EnvVar language("LANGUAGE", c.language);
    EnvVar all("LC_ALL", c.all);
    EnvVar messages("LC_MESSAGES", nullptr);
    EnvVar lang("LANG", c.lang);
    EXPECT_EQ(Localization::SystemLanguage(), c.code) << (c.lang ? c.lang : "(no LANG)");
  }
}

TEST(LocalizationTest, ATextShowsItsTermWithParametersAndFollowsTheLanguage) {
  Engine e;
  Localization& loc = Localization::Of(e);
  ASSERT_TRUE(loc.SetLanguage("en"));
  // Here the whole path is a single key, not a nested group. Leaving out bonusHouse is what makes
  // the fallback further down happen.
  loc.LoadTerms("de", {{"terms", {{"Stage/UI/houseName", "HAUS {house_id}"}}}}, "de test");
  Canvas& canvas = MakeCanvas(e, {500, 500});
  Text& text = AddElement(canvas.transform(), "HouseName", {.size = {400, 80}})
                   .gameObject()
                   .AddComponent<Text>();
  text.SetTerm("Stage/UI/houseName");
  text.SetParameter("house_id", "4");
  EXPECT_EQ(text.DisplayedText(), "HOUSE 4");
  text.SetParameter("house_id", "5");  // replaced, not added
  EXPECT_EQ(text.parameters.size(), 1u);
  EXPECT_EQ(text.DisplayedText(), "HOUSE 5");
  // The text itself is not touched: its term and parameters stay, and only the language they are
  // shown in changes.
  loc.SetLanguage("de");
  EXPECT_EQ(text.DisplayedText(), "HAUS 5");
  text.SetTerm("Stage/UI/bonusHouse");  // only in English
  EXPECT_EQ(text.DisplayedText(), "BONUS HOUSE");
  text.SetText("{0}/{1}");  // a plain string forgets the term; parameters still fill it
  // Order matters now, as the string refers to positions: kills comes first and fills {0}, total
  // fills {1}.
  text.parameters = {{"kills", "3"}, {"total", "9"}};
  EXPECT_EQ(text.DisplayedText(), "3/9");
  EXPECT_TRUE(text.term.empty());
}

}  // namespace
