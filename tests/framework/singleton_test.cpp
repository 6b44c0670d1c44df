/*
 * Checks singletons of three kinds: a component found in the scenes, one that creates itself when
 * asked for, and plain data read from the resources. A component instance is kept after it is
 * found and looked for again once it is gone, so these tests each run an engine of their own and
 * destroy objects to force a new search. The data singleton stays loaded until Unload, whatever
 * happens to its file, so its fixture unloads on both sides of a test. The short type name ties
 * them together: it appears in log lines, in the created object's name and in the data file's
 * name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/resources/resources.h"
#include "framework/singleton.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;

namespace {

class Jukebox : public dusk::SingletonComponent<Jukebox> {};

class Haptics : public dusk::SelfCreatingSingleton<Haptics> {
 public:
  // Overrides Awake as a real service would, keeping the registration.
  void Awake() override {
    // The base's Awake does the registration; an override that leaves this call out would lose it.
    SelfCreatingSingleton::Awake();
    ++awakes;
  }
  // Shows that asking for the instance wakes one component, once.
  int awakes = 0;
};

// Lets the name test check that namespaces are dropped inside template arguments too.
template <class T>
struct Box {};

namespace inner {
struct Deep {
  struct Nested {};
};
}  // namespace inner

// ---------------------------------------------------------------- type names

TEST(ShortTypeName, DropsNamespacesEverywhere) {
  struct Case {
    std::string got;
    std::string expected;
  };
  // Enclosing classes are dropped along with namespaces: Deep::Nested gives "Nested", and
  // Box<inner::Deep> gives "Box<Deep>".
  const Case cases[] = {
      {dusk::TypeNameOf<Jukebox>(), "Jukebox"},
      {dusk::TypeNameOf<inner::Deep>(), "Deep"},
      {dusk::TypeNameOf<inner::Deep::Nested>(), "Nested"},
      {dusk::TypeNameOf<Box<inner::Deep>>(), "Box<Deep>"},
      {dusk::TypeNameOf<int>(), "int"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// ---------------------------------------------------------------- scene-component singleton

TEST(SingletonComponent, FindsItsInstanceInTheLoadedScenesOnFirstUse) {
  engine::Engine e;
  engine::Scene& house = e.CreateScene("House");
  Jukebox& placed = house.CreateObject("Music").AddComponent<Jukebox>();
  EXPECT_EQ(Jukebox::Instance(), &placed);
  EXPECT_TRUE(Jukebox::HasInstance());
}

TEST(SingletonComponent, NoInstanceGivesNullWithAWarning) {
  engine::Engine e;
  engine::GameObject& hidden = e.CreateObject("Hidden");
  // The object is still active here and is switched off and destroyed afterwards, so an instance
  // once known must be forgotten again.
  hidden.AddComponent<Jukebox>();
  hidden.SetActive(false);
  Destroy(hidden);
  e.Frame();
  LogCapture logs;
  // Asked before Instance, while the log is empty, so the one warning below can only come from
  // Instance.
  EXPECT_FALSE(Jukebox::HasInstance());  // quiet
  EXPECT_TRUE(logs.Lines().empty());
  EXPECT_EQ(Jukebox::Instance(), nullptr);
  ASSERT_EQ(logs.Lines().size(), 1u);
  EXPECT_EQ(logs.Lines()[0].level, LogLevel::Warning);
  EXPECT_EQ(logs.Lines()[0].text,
            "[SingletonComponent] Returning null instance for component of type Jukebox.");
}

TEST(SingletonComponent, InactiveInstancesAreNotFound) {
  engine::Engine e;
  engine::GameObject& obj = e.CreateObject("Music");
  // Switched off before the component is added, so the component is never active.
  obj.SetActive(false);
  obj.AddComponent<Jukebox>();
  LogCapture logs;
  EXPECT_EQ(Jukebox::Instance(), nullptr);
}

TEST(SingletonComponent, SecondInstanceIsReportedAndTheFirstStays) {
  engine::Engine e;
  Jukebox& first = e.CreateObject("A").AddComponent<Jukebox>();
  // Starts after the first component, so the single line belongs to the second.
  LogCapture logs;
  // The second component stays in its scene and is merely not used, which is why it can take over
  // later.
  Jukebox& second = e.CreateObject("B").AddComponent<Jukebox>();
  ASSERT_EQ(logs.Lines().size(), 1u);
  EXPECT_EQ(logs.Lines()[0].text, "[SingletonComponent] Instance already set for type Jukebox");
  EXPECT_EQ(Jukebox::Instance(), &first);
  // Once the first is gone the next use finds the other one.
  Destroy(first.gameObject());
  // Destroy needs the frame to finish; only then is the first one out of the way.
  e.Frame();
  EXPECT_EQ(Jukebox::Instance(), &second);
}

TEST(SingletonComponent, InstanceOfAnEngineThatIsGoneIsNeverReturned) {
  {
    engine::Engine e;
    e.CreateObject("A").AddComponent<Jukebox>();
    // Makes sure that an instance really was known before this engine ends.
    ASSERT_NE(Jukebox::Instance(), nullptr);
  }
  engine::Engine next;
  LogCapture logs;
  EXPECT_EQ(Jukebox::Instance(), nullptr);
  // Has to register without an "already set" line, although the last engine's instance was never
  // destroyed by hand.
  Jukebox& fresh = next.CreateObject("A").AddComponent<Jukebox>();
  EXPECT_EQ(Jukebox::Instance(), &fresh);
  EXPECT_TRUE(logs.Lines().size() == 1u);  // only the null warning: no stale duplicate
}

// ---------------------------------------------------------------- self-creating singleton

TEST(SelfCreatingSingleton, CreatesAPersistentObjectNamedAfterItsType) {
  engine::Engine e;
  engine::Scene& house = e.CreateScene("House");
  // With a house active the new object must still go to the persistent scene, or the unload below
  // would take it along.
  e.SetActiveScene(house);
  Haptics* h = Haptics::Instance();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->gameObject().Name(), "Haptics (Singleton)");
  EXPECT_TRUE(h->gameObject().GetScene().IsPersistent());
  EXPECT_EQ(h->awakes, 1);
  EXPECT_EQ(Haptics::Instance(), h);

  // Survives the house being unloaded.
  e.UnloadScene(house);
  e.Frame();
  EXPECT_EQ(Haptics::Instance(), h);
  // One object in total: the later calls made no second one.
  EXPECT_EQ(e.PersistentScene().ObjectCount(), 1u);
}

TEST(SelfCreatingSingleton, UsesAnInstanceAlreadyInAScene) {
  engine::Engine e;
  Haptics& placed = e.CreateObject("Placed").AddComponent<Haptics>();
  EXPECT_EQ(Haptics::Instance(), &placed);
  // The one object counted is the placed one, so nothing was created beside it.
  EXPECT_EQ(e.PersistentScene().ObjectCount(), 1u);
}

TEST(SelfCreatingSingleton, MakesANewOneAfterTheOldWasDestroyed) {
  engine::Engine e;
  Haptics* first = Haptics::Instance();
  Destroy(first->gameObject());
  e.Frame();
  // first is dangling from here on; a new Instance call is the way to get a usable pointer.
  Haptics* second = Haptics::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->gameObject().Name(), "Haptics (Singleton)");
  EXPECT_EQ(e.PersistentScene().ObjectCount(), 1u);
}

// ---------------------------------------------------------------- resource-backed singleton

struct PacingSettings : dusk::ResourceSingleton<PacingSettings> {
  // These initial values are what a missing key, a missing file or unreadable data leaves in
  // place.
  int firstHouse = 3;
  double interval = 90;
  std::vector<std::string> placements;
};

// The JSON library finds this by argument lookup, so it has to stay in the namespace of
// PacingSettings. Each field passes its current value as the fallback, so an absent key keeps the
// default, while a value of the wrong type throws.
void from_json(const nlohmann::json& j, PacingSettings& s) {
  s.firstHouse = j.value("firstHouse", s.firstHouse);
  s.interval = j.value("interval", s.interval);
  s.placements = j.value("placements", s.placements);
}

// A resource root of its own, put back afterwards.
class ResourceSingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _oldRoot = engine::Resources::Root();
    // The process id keeps test processes running side by side out of each other's folder.
    _root = fs::temp_directory_path() / ("dusk_singleton_" + std::to_string(::getpid()));
    fs::create_directories(_root);
    engine::Resources::SetRoot(_root.string());
    // Drops an instance left by earlier code in the process, so the next use reads from the new
    // root.
    PacingSettings::Unload();
  }
  void TearDown() override {
    // Unloaded again so that this test's data is not seen by whoever uses the settings next.
    PacingSettings::Unload();
    engine::Resources::SetRoot(_oldRoot);
    fs::remove_all(_root);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // Instance reads it. Writing again replaces the old content.
  void Write(const std::string& text) { std::ofstream(_root / "PacingSettings.json") << text; }

  fs::path _root;
  std::string _oldRoot;
};

TEST_F(ResourceSingletonTest, LoadsItsDataByTypeName) {
  Write(R"({"firstHouse": 5, "placements": ["banner", "reward"]})");
  PacingSettings& s = PacingSettings::Instance();
  EXPECT_EQ(s.firstHouse, 5);
  EXPECT_EQ(s.interval, 90);  // left at its default
  EXPECT_EQ(s.placements, (std::vector<std::string>{"banner", "reward"}));
  EXPECT_EQ(&PacingSettings::Instance(), &s);  // read once
}

TEST_F(ResourceSingletonTest, MissingDataCreatesAnEmptyOne) {
  LogCapture logs;
  PacingSettings& s = PacingSettings::Instance();
  EXPECT_EQ(s.firstHouse, 3);
  ASSERT_EQ(logs.Lines().size(), 1u);
  EXPECT_EQ(logs.Lines()[0].text, "Creating Resources/PacingSettings.asset");
  EXPECT_FALSE(fs::exists(_root / "PacingSettings.json"));  // packaged content is not written
}

TEST_F(ResourceSingletonTest, UnreadableDataGivesDefaultsWithAnError) {
  struct Case {
    const char* name;
    const char* text;
  };
  // The first text fails in the parser. The second parses, but fails when firstHouse is converted,
  // so the valid interval of 30 must not show up either.
  const Case cases[] = {
      {"malformed", R"({"firstHouse": 5,)"},
      {"wrong type", R"({"firstHouse": "five", "interval": 30})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the second round would get the first round's instance and never read its own
    // text.
    PacingSettings::Unload();
    Write(c.text);
    LogCapture logs;
    PacingSettings& s = PacingSettings::Instance();
    EXPECT_EQ(s.firstHouse, 3);
    EXPECT_EQ(s.interval, 90);  // nothing half-read is kept
    EXPECT_GE(logs.Count(LogLevel::Error), 1);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "PacingSettings"));
  }
}

TEST_F(ResourceSingletonTest, UnloadReadsTheResourcesAgain) {
  Write(R"({"firstHouse": 5})");
  EXPECT_EQ(PacingSettings::Instance().firstHouse, 5);
  Write(R"({"firstHouse": 8})");
  // The file already says 8, but the loaded instance stays as it is until Unload.
  EXPECT_EQ(PacingSettings::Instance().firstHouse, 5);
  PacingSettings::Unload();
  EXPECT_EQ(PacingSettings::Instance().firstHouse, 8);
}

}  // namespace
