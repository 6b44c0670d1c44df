// The launch: first session and play day in the local calendar, the privacy consent asked
// once and waited on, the service layer waited on, then the interstitial house and OnComplete.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store_database.h"
#include "flow/launch/launcher.h"
#include "flow/launch/local_calendar.h"
#include "flow/launch/privacy_policy_pop_up.h"
#include "services/push_notification.h"
#include "services/remote_config/remote_config_keys.h"

namespace dusk {
namespace {

// Runs the real Launcher and pop-up in a real engine, with the prompt and the service layer faked.
// A Run is one start of the game with its own engine, context and pop-up, while the store, prompt,
// services and log belong to the fixture, so a second Run in the same test finds what the first
// one saved. Tests launch, answer the prompt where consent is still missing, then step frames and
// count completions. The closing tests leave the launcher out and check the built-in player
// against the pop-up, and the stored form of dates.
class FakeServiceLayer final : public IServiceLayer {
 public:
  bool IsInitialized() const override { return initialized; }
  engine::rx::Observable<engine::rx::Unit> OnOrcaSdkInitialized() const override {
    return _initialized.AsObservable();
  }
  int GetIntValue(std::string_view key) const override {
    return key == remote_config_keys::INTERSTITIAL_FIRST_SHOW_HOUSE ? firstShowHouse : 0;
  }
  // The flag goes up before the signal, so a subscriber that asks IsInitialized from its callback
  // already gets true. Tests that set the flag directly stand for services that were ready before
  // the launch.
  void Initialise() {
    initialized = true;
    _initialized.OnNext();
  }
  bool initialized = false;
  int firstShowHouse = 5;

 private:
  engine::rx::Subject<engine::rx::Unit> _initialized;
};

// The pop-up as a test drives it: it records that it opened, and accepts when told.
class FakePrompt final : public IPrivacyPolicyPrompt {
 public:
  void Open(std::function<void()> accept) override {
    ++opened;
    _accept = std::move(accept);
  }
  void Close() override {
    ++closed;
    _accept = nullptr;
  }
  // Calls a copy, because accepting leads back into Close, which clears _accept; calling the
  // member itself would destroy the function while it runs. Once closed, an accept does nothing.
  void Accept() {
    if (auto a = _accept) a();
  }
  bool IsOpen() const { return static_cast<bool>(_accept); }
  int opened = 0;
  int closed = 0;

 private:
  std::function<void()> _accept;
};

class LaunchTest : public ::testing::Test {
 protected:
  // One run of the game on the saved data of the fixture, on the given day.
  struct Run {
    // The launcher is given addresses of members and the subscription captures this, so a Run must
    // stay where it was built. Subscribing here, before a test can call Launch, means no
    // completion goes uncounted.
    Run(engine::StoreDatabase& db, FakePrompt& prompt, FakeServiceLayer& services, LocalDate today)
        : privacy(db.KeyValues(), prompt) {
      launcher = &engine.PersistentScene().CreateObject("Launcher").AddComponent<Launcher>();
      launcher->Setup(Launcher::Collaborators{.context = &context,
                                              .store = &db.KeyValues(),
                                              .privacyPolicy = &privacy,
                                              .services = &services,
                                              .push = &push,
                                              .calendar = [today] { return today; }});
      launcher->OnComplete().Subscribe([this](const engine::rx::Unit&) { ++completions; });
    }
    engine::Engine engine;
    GameContext context;
    PrivacyPolicyPopUp privacy;
    OrcaPushNotification push;
    Launcher* launcher = nullptr;
    int completions = 0;
  };

  engine::StoreDatabase _db;
  FakePrompt _prompt;
  FakeServiceLayer _services;
  engine::LogCapture _log;
};

TEST_F(LaunchTest, TheFirstRunCountsDayZeroAndTheNextDaysRunDayOne) {
  _services.initialized = true;
  {
    Run first(_db, _prompt, _services, {2024, 3, 15});
    // Sets a rate by hand so that the check below does not rest on the engine's default.
    first.engine.SetTargetFrameRate(30);
    first.launcher->Launch();
    _prompt.Accept();
    first.engine.Frame();
    EXPECT_EQ(first.completions, 1);
    EXPECT_EQ(first.engine.TargetFrameRate(), Launcher::TARGET_FRAME_RATE);
    EXPECT_TRUE(first.context.isFirstSession);
    EXPECT_EQ(first.context.day, 0);
    // The fallback of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(_db.KeyValues().GetInt("is_first_launch", -1), 0);
    EXPECT_EQ(_db.KeyValues().GetInt("first_open_date", -1), 20240315);
  }
  // The first Run is gone by now, and what carries over is the store. Consent is in it, so this
  // launch completes without an Accept.
  Run second(_db, _prompt, _services, {2024, 3, 16});
  second.launcher->Launch();
  second.engine.Frame();
  EXPECT_EQ(second.completions, 1);
  EXPECT_FALSE(second.context.isFirstSession);
  EXPECT_EQ(second.context.day, 1);
  EXPECT_EQ(_db.KeyValues().GetInt("first_open_date", -1), 20240315);  // written once
}

struct DayCase {
  int stored;
  LocalDate today;
  int day;
  const char* logged;  // empty: nothing reported
};

// Subtracting the stored numbers would not do: 20240102 - 20231231 is 8871, yet the dates are 2
// days apart. The four years from 2020 give 366 + 3 * 365 = 1461. From 10 to 31 March a clock
// change can take an hour away, and whole 24-hour spans would then give 20 instead of 21. A date
// in the future or one that cannot be read counts as day 0 and is reported.
TEST_F(LaunchTest, TheDayCountsWholeCivilDaysFromTheStoredFirstDate) {
  const DayCase cases[] = {
      {20231231, {2024, 1, 2}, 2, ""},
      {20240228, {2024, 3, 1}, 2, ""},  // a leap year
      {20230228, {2023, 3, 1}, 1, ""},
      {20240310, {2024, 3, 31}, 21, ""},  // across the change to summer time
      {20240315, {2024, 3, 15}, 0, ""},
      {20200101, {2024, 1, 1}, 1461, ""},
      {20240320, {2024, 3, 15}, 0, "lies after today"},
      {20241399, {2024, 3, 15}, 0, "is not a date"},
      {0, {2024, 3, 15}, 0, "is not a date"},
  };
  _services.initialized = true;
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.stored);
    _log.Clear();
    // Consent is stored up front so that no case waits on the prompt.
    _db.KeyValues().SetInt("pp_accepted", 1);
    _db.KeyValues().SetInt("first_open_date", c.stored);
    Run run(_db, _prompt, _services, c.today);
    run.launcher->Launch();
    run.engine.Frame();
    EXPECT_EQ(run.context.day, c.day);
    // An empty text means the case must pass without a single warning or error.
    if (*c.logged) {
      EXPECT_TRUE(_log.Contains(c.logged));
    } else {
      EXPECT_EQ(_log.Count(engine::LogLevel::Warning) + _log.Count(engine::LogLevel::Error), 0);
    }
  }
  // A date that names no day is replaced by today's, so the count starts over from there.
  EXPECT_EQ(_db.KeyValues().GetInt("first_open_date", -1), 20240315);
}

TEST_F(LaunchTest, ThePrivacyPopUpComesFirstAndOnlyUntilItIsAccepted) {
  _services.initialized = true;
  {
    Run first(_db, _prompt, _services, {2024, 3, 15});
    first.launcher->Launch();
    first.engine.RunFrames(5);
    EXPECT_EQ(_prompt.opened, 1);
    EXPECT_EQ(first.completions, 0);  // the launch waits for the player
    EXPECT_EQ(_db.KeyValues().GetInt("pp_accepted", 0), 0);
    _prompt.Accept();
    EXPECT_EQ(_db.KeyValues().GetInt("pp_accepted", 0), 1);
    EXPECT_EQ(_prompt.closed, 1);
    first.engine.Frame();
    EXPECT_EQ(first.completions, 1);
    _prompt.Accept();  // a late second tap changes nothing
    EXPECT_EQ(_prompt.closed, 1);
  }
  Run second(_db, _prompt, _services, {2024, 3, 16});
  second.launcher->Launch();
  second.engine.Frame();
  EXPECT_EQ(second.completions, 1);
  // The counter belongs to the fixture, so 1 covers both runs.
  EXPECT_EQ(_prompt.opened, 1);  // no pop-up the second time
}

TEST_F(LaunchTest, TheLaunchCompletesOnlyOnceTheServiceLayerHasInitialised) {
  Run run(_db, _prompt, _services, {2024, 3, 15});
  run.launcher->Launch();
  run.engine.RunFrames(3);
  _prompt.Accept();
  run.engine.RunFrames(3);
  EXPECT_EQ(run.completions, 0);
  EXPECT_TRUE(_log.Contains("Waiting for the service layer"));
  EXPECT_EQ(run.context.interstitialFirstShowHouse, 0);

  // Changed from 5 after the launch began, so a value read too early would show up as 5 below.
  _services.firstShowHouse = 7;
  _services.Initialise();
  run.engine.Frame();
  EXPECT_EQ(run.completions, 1);
  EXPECT_TRUE(run.launcher->IsCompleted());
  // Read when the launch completes, not before.
  EXPECT_EQ(run.context.interstitialFirstShowHouse, 7);
  EXPECT_TRUE(run.push.IsRegistered());
  // Further frames must not raise OnComplete again.
  run.engine.RunFrames(3);
  EXPECT_EQ(run.completions, 1);
}

TEST_F(LaunchTest, ALaunchRunsOnceAndNotBeforeItIsSetUp) {
  _services.initialized = true;
  _db.KeyValues().SetInt("pp_accepted", 1);
  {
    engine::Engine e;
    auto& bare = e.PersistentScene().CreateObject("Bare").AddComponent<Launcher>();
    // This launcher has no collaborators, so Launch has to report that instead of using them.
    bare.Launch();
    EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "Launch before Setup"));
  }

  Run run(_db, _prompt, _services, {2024, 3, 15});
  run.launcher->Launch();
  // Comes before any frame has run, while the first launch is still under way.
  run.launcher->Launch();
  run.engine.RunFrames(3);
  EXPECT_EQ(run.completions, 1);
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Warning, "Launch was asked for twice"));
}

TEST(BuiltInPrivacyPolicyPlayerTest, AcceptsOnTheFrameAfterThePopUpOpens) {
  engine::StoreDatabase db;
  engine::Engine e;
  auto& player =
      e.PersistentScene().CreateObject("Player").AddComponent<BuiltInPrivacyPolicyPlayer>();
  PrivacyPolicyPopUp popUp(db.KeyValues(), player);
  ASSERT_TRUE(popUp.WasNotAccepted());
  engine::AsyncResult<void> accepted = popUp.Show();
  EXPECT_TRUE(popUp.Show() == accepted);  // asked again while open: the same wait
  // The player answers on a frame and not inside Open, so Show hands back a wait that is still
  // pending.
  EXPECT_FALSE(accepted.IsDone());
  e.Frame();
  EXPECT_TRUE(accepted.IsDone());
  EXPECT_FALSE(popUp.WasNotAccepted());
  EXPECT_FALSE(player.IsOpen());
  // With consent stored, Show returns a finished wait, so a caller can wait on it either way.
  EXPECT_TRUE(popUp.Show().IsDone());  // accepted already
}

// A date is stored as year * 10000 + month * 100 + day, so 15 March 2024 is 20240000 + 300 + 15 =
// 20240315. The refused numbers include 29 February outside a leap year, month 13, day 0 and 32
// April.
TEST(LocalCalendarTest, StoredDatesRoundTripAndNonDatesAreRefused) {
  EXPECT_EQ(ToDateNumber({2024, 3, 15}), 20240315);
  EXPECT_EQ(FromDateNumber(20240315), (LocalDate{2024, 3, 15}));
  EXPECT_EQ(FromDateNumber(20240229), (LocalDate{2024, 2, 29}));
  for (int bad : {20230229, 20241301, 20240100, 20240432, 0, -20240101, 99})
    EXPECT_FALSE(FromDateNumber(bad).has_value()) << bad;
  // Comes from the real clock, so the test can check that it is a valid date but not which one.
  const LocalDate today = TodayInLocalCalendar();
  EXPECT_TRUE(FromDateNumber(ToDateNumber(today)).has_value());
}

}  // namespace
}  // namespace dusk
