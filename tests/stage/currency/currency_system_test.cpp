// The coin balance: what each change publishes, what it saves, and what a restart reads back.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/store_database.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/currency/currency_system.h"
#include "tests/engine/store/store_test_support.h"

namespace dusk {

// Readable failure messages.
inline bool operator==(const CurrencyBalanceUpdated& a, const CurrencyBalanceUpdated& b) {
  // All five fields take part, so comparing event lists also checks the action and item
  // identifiers. The operator sits in dusk, outside the unnamed namespace, where
  // argument-dependent lookup from GoogleTest finds it.
  return std::tie(a.currencyType, a.balance, a.variance, a.actionId, a.itemId) ==
         std::tie(b.currencyType, b.balance, b.variance, b.actionId, b.itemId);
}
// GoogleTest finds this by argument-dependent lookup as well; without it a failed comparison would
// print raw bytes.
inline void PrintTo(const CurrencyBalanceUpdated& e, std::ostream* os) {
  *os << "{balance " << e.balance << ", variance " << e.variance << ", action " << e.actionId
      << ", item " << e.itemId << "}";
}

namespace {

constexpr CurrencyType kCoin = CurrencyType::Coin;
// The cap a balance stops at; the last change case starts 5 below it.
constexpr int kMaxInt = std::numeric_limits<int>::max();

// The defaults describe the announcement of a fresh balance, which carries no variance, action or
// item: Update(50) is that announcement, Update(50, 50, 10001) the gain behind it.
CurrencyBalanceUpdated Update(int balance, int variance = 0, int actionId = 0, int itemId = 0) {
  return CurrencyBalanceUpdated{.currencyType = kCoin,
                                .balance = balance,
                                .variance = variance,
                                .actionId = actionId,
                                .itemId = itemId};
}

// Every CurrencyBalanceUpdated published while it lives.
class EventRecorder {
 public:
  // The callback keeps a pointer to this recorder, so a recorder must stay where it was built and
  // not be copied. Only events published after construction are seen, which is why tests create it
  // before the call they watch.
  EventRecorder()
      : _subscription(EventBus::GetSubject<CurrencyBalanceUpdated>().Subscribe(
            [this](const CurrencyBalanceUpdated& e) { events.push_back(e); })) {}
  ~EventRecorder() { _subscription.Dispose(); }
  std::vector<CurrencyBalanceUpdated> events;

 private:
  // Declared after events, so the list already exists when the subscription is made and is still
  // there when the destructor disposes of it.
  engine::rx::Disposable _subscription;
};

// What is stored under "currency_balance", as text; "absent" when nothing is.
std::string Stored(engine::StoreDatabase& db) {
  // A null result means nothing is stored under the key, which differs from a stored balance of 0.
  const nlohmann::json* json = db.SaveFiles().FindJson("currency_balance");
  return json ? json->dump() : "absent";
}

// Builds the expected text through the same record type the tests save with, so both have the same
// layout: 50 coins become [[0,50]], a list of pairs of currency and amount.
std::string StoredCoins(int amount) {
  return nlohmann::json(CurrencyBalanceRecord{{kCoin, amount}}).dump();
}

// ---------------------------------------------------------------- what each change publishes

struct ChangeCase {
  // Also becomes the last part of the test's name, so it must be unique and use only letters,
  // digits and underscores.
  const char* name;
  std::optional<int> saved;  // the balance saved before the run; none for a first start
  // Runs against an initialised system and may make several calls; published then lists the events
  // of all of them in order.
  std::function<void(CurrencySystem&)> change;
  std::vector<CurrencyBalanceUpdated> published;  // after Initialize
  int balance;
  std::string stored;  // "" for the stored text as it was before the change
};

// Prints the case by its name, since GoogleTest cannot show the function inside it in a readable
// way.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class CurrencyChange : public ::testing::TestWithParam<ChangeCase> {};

// Runs one change and compares four things with the case: events, balance, stored text and, for a
// change that must not save, the number of database statements.
TEST_P(CurrencyChange, PublishesAndSavesExactlyWhatTheChangeDid) {
  const ChangeCase& c = GetParam();
  engine::StoreDatabase db;
  // The save is written before the system exists, as if by an earlier run. Without one, the system
  // begins afresh at 0.
  if (c.saved) db.SaveFiles().Save("currency_balance", CurrencyBalanceRecord{{kCoin, *c.saved}});
  const std::string before = Stored(db);
  CurrencySystem currency(db.SaveFiles());
  // Must exist before Initialize, or the opening announcement of a fresh balance would be missed.
  EventRecorder recorder;
  currency.Initialize();
  // A currency that starts afresh is announced at once with its balance of 0.
  const std::vector<CurrencyBalanceUpdated> opening =
      c.saved ? std::vector<CurrencyBalanceUpdated>{} : std::vector{Update(0)};
  EXPECT_EQ(recorder.events, opening);
  // Drops the opening announcement so that published lists only what the change itself causes.
  recorder.events.clear();

  engine::LogCapture log;
  // Counted after Initialize, so loading and opening the balance do not weigh on the check that a
  // refused change runs no statement.
  const uint64_t statements = db.StatementsRun();
  c.change(currency);
  EXPECT_EQ(recorder.events, c.published);
  EXPECT_EQ(currency.GetBalance(kCoin), c.balance);
  if (c.stored.empty()) {
    EXPECT_EQ(Stored(db), before);
    EXPECT_EQ(db.StatementsRun(), statements);  // not even written with the same value
  } else {
    EXPECT_EQ(Stored(db), c.stored);
  }
}

// Spends say whether they happened.
void Spend(CurrencySystem& c, int amount, bool expected, int itemId = 0) {
  // The check sits here because a change returns nothing to the test body. The amount is added to
  // the message to tell apart several spends in one case.
  EXPECT_EQ(c.TrySpend(kCoin, amount, currency_action::GACHA, itemId), expected)
      << "spending " << amount;
}

// Three rules show in the numbers. A spend publishes a negative variance: 99 coins less 99 gives
// Update(0, -99, ...). The item identifier is passed through, here 2000000 + 110100 + 2 = 2110102.
// A capped gain reports what was really added: 100 on top of kMaxInt - 5 has a variance of 5.
INSTANTIATE_TEST_SUITE_P(
    Changes, CurrencyChange,
    ::testing::Values(
        // A first start: the fresh balance is also announced on every change, ahead of the
        // change's own event.
        ChangeCase{"FirstGainOnAFirstStart",
                   std::nullopt,
                   [](CurrencySystem& c) { c.Gain(kCoin, 50, currency_action::HOUSE_END); },
                   {Update(50), Update(50, 50, 10001)},
                   50,
                   StoredCoins(50)},
        ChangeCase{"GainOnASavedBalance",
                   20,
                   [](CurrencySystem& c) { c.Gain(kCoin, 30, currency_action::RV_COIN_X2); },
                   {Update(50, 30, 30001)},
                   50,
                   StoredCoins(50)},
        ChangeCase{"SpendMoreThanTheBalance",
                   99,
                   [](CurrencySystem& c) { Spend(c, 100, false); },
                   {},
                   99,
                   ""},
        ChangeCase{"SpendMoreThanAFreshBalance",
                   std::nullopt,
                   [](CurrencySystem& c) { Spend(c, 1, false); },
                   {},
                   0,
                   ""},
        ChangeCase{"SpendExactlyTheBalance",
                   99,
                   [](CurrencySystem& c) { Spend(c, 99, true, 2000000 + 1101 * 100 + 2); },
                   {Update(0, -99, 20001, 2110102)},
                   0,
                   StoredCoins(0)},
        ChangeCase{"SpendOnAFreshBalanceAfterAGain",
                   std::nullopt,
                   [](CurrencySystem& c) {
                     // The balance began in this run, so both calls publish twice: the gain gives
                     // Update(10) and then Update(10, 10, 10001), the spend Update(6) and then
                     // Update(6, -4, 20001).
                     c.Gain(kCoin, 10, currency_action::HOUSE_END);
                     Spend(c, 4, true);
                   },
                   {Update(10), Update(10, 10, 10001), Update(6), Update(6, -4, 20001)},
                   6,
                   StoredCoins(6)},
        ChangeCase{"SetBalancePublishesNothingOfItsOwn",
                   5,
                   [](CurrencySystem& c) { c.SetBalance(kCoin, 700); },
                   {},
                   700,
                   StoredCoins(700)},
        ChangeCase{"SetBalanceOnAFreshBalance",
                   std::nullopt,
                   [](CurrencySystem& c) { c.SetBalance(kCoin, 700); },
                   {Update(700)},
                   700,
                   StoredCoins(700)},
        ChangeCase{"NegativeGainRefused",
                   40,
                   [](CurrencySystem& c) { c.Gain(kCoin, -10, currency_action::HOUSE_END); },
                   {},
                   40,
                   ""},
        ChangeCase{"NegativeSpendRefused",
                   40,
                   [](CurrencySystem& c) { Spend(c, -10, false); },
                   {},
                   40,
                   ""},
        ChangeCase{"NegativeBalanceRefused",
                   40,
                   [](CurrencySystem& c) { c.SetBalance(kCoin, -1); },
                   {},
                   40,
                   ""},
        ChangeCase{"UnknownCurrencyIgnored",
                   40,
                   [](CurrencySystem& c) {
                     // The cast makes a currency the system does not know. Gaining it changes
                     // nothing, its balance reads 0, and even a spend of 0 is refused although 0
                     // would seem to cover it.
                     c.Gain(static_cast<CurrencyType>(7), 10, currency_action::HOUSE_END);
                     EXPECT_FALSE(c.TrySpend(static_cast<CurrencyType>(7), 0, 1, 0));
                     EXPECT_EQ(c.GetBalance(static_cast<CurrencyType>(7)), 0);
                   },
                   {},
                   40,
                   ""},
        // The balance stops at the largest int, and the event tells the change that happened.
        ChangeCase{"GainBeyondTheLargestBalanceIsCapped",
                   kMaxInt - 5,
                   [](CurrencySystem& c) { c.Gain(kCoin, 100, currency_action::HOUSE_END); },
                   {Update(kMaxInt, 5, 10001)},
                   kMaxInt,
                   StoredCoins(kMaxInt)}),
    [](const ::testing::TestParamInfo<ChangeCase>& p) { return p.param.name; });

// ---------------------------------------------------------------- reading back

TEST(CurrencySystemTest, TheBalanceSurvivesARestart) {
  // Declared first so that the directory outlives both databases opened in it.
  engine::testing::TempDir dir;
  {
    // The inner scope closes this database and its system before the same path is opened again, so
    // the second half can only know what reached the disk.
    engine::StoreDatabase db(dir.Path());
    CurrencySystem currency(db.SaveFiles());
    currency.Initialize();
    EXPECT_EQ(currency.GetBalance(kCoin), 0);
    currency.Gain(kCoin, 120, currency_action::HOUSE_END);
    ASSERT_TRUE(currency.TrySpend(kCoin, 20, currency_action::GACHA, 0));
  }
  engine::StoreDatabase reopened(dir.Path());
  CurrencySystem currency(reopened.SaveFiles());
  EventRecorder recorder;
  currency.Initialize();
  // 120 gained less 20 spent.
  EXPECT_EQ(currency.GetBalance(kCoin), 100);
  EXPECT_TRUE(recorder.events.empty());  // a loaded balance is not announced
  EXPECT_TRUE(currency.HaveEnough(kCoin, 100));
  EXPECT_FALSE(currency.HaveEnough(kCoin, 101));
}

TEST(CurrencySystemTest, AChangeBeforeInitializeStillStartsFromTheSavedBalance) {
  engine::StoreDatabase db;
  db.SaveFiles().Save("currency_balance", CurrencyBalanceRecord{{kCoin, 70}});
  CurrencySystem currency(db.SaveFiles());
  // Initialize is left out on purpose. The gain has to load the saved 70 first; starting from 0 it
  // would give 5 and overwrite the save.
  currency.Gain(kCoin, 5, currency_action::HOUSE_END);
  EXPECT_EQ(currency.GetBalance(kCoin), 75);
  EXPECT_EQ(Stored(db), StoredCoins(75));
  currency.Initialize();  // harmless afterwards
  EXPECT_EQ(currency.GetBalance(kCoin), 75);
}

TEST(CurrencySystemTest, TheReactiveBalanceTellsTheCurrentValueThenEveryChange) {
  engine::StoreDatabase db;
  db.SaveFiles().Save("currency_balance", CurrencyBalanceRecord{{kCoin, 8}});
  CurrencySystem currency(db.SaveFiles());
  currency.Initialize();
  std::vector<int> heard;
  // Subscribing delivers the current 8 at once, before anything has changed, and that is the first
  // entry expected below.
  engine::rx::Disposable sub =
      currency.GetReactiveBalance(kCoin).Subscribe([&](const int& v) { heard.push_back(v); });
  currency.Gain(kCoin, 2, currency_action::HOUSE_END);
  // With 10 coins a spend of 11 is refused, and a refused spend adds no value to the list.
  EXPECT_FALSE(currency.TrySpend(kCoin, 11, currency_action::GACHA, 0));
  ASSERT_TRUE(currency.TrySpend(kCoin, 10, currency_action::GACHA, 0));
  // SetBalance publishes no event of its own on the bus, but subscribers of the reactive balance
  // do hear it.
  currency.SetBalance(kCoin, 3);
  sub.Dispose();
  EXPECT_EQ(heard, (std::vector<int>{8, 10, 0, 3}));
}

struct DamagedSaveCase {
  const char* name;
  nlohmann::json stored;
  int balance;
  const char* logged;  // at warning level or above
  // The stored text after a gain of one coin, which shows what a save over the odd data keeps.
  std::string storedAfterGain;
};

TEST(CurrencySystemTest, OddSavedBalancesAreReportedAndLoseNothingThatCouldBeKept) {
  const DamagedSaveCase cases[] = {
      // A currency of a later version is kept and written back as it was.
      {"UnknownCurrency", nlohmann::json::array({{0, 12}, {3, 9}}), 12, "unknown currency 3 kept",
       nlohmann::json::array({{0, 13}, {3, 9}}).dump()},
      {"BelowZero", nlohmann::json::array({{0, -40}}), 0, "is below zero", StoredCoins(1)},
      // Not a balance at all: the store reports it and keeps the text aside when saving over it.
      {"NotAMap", nlohmann::json("lots"), 0, "currency_balance", StoredCoins(1)},
  };
  for (const DamagedSaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::StoreDatabase db;
    // Saved as raw JSON, since CurrencyBalanceRecord could not express a value such as plain text.
    db.SaveFiles().SaveJson("currency_balance", c.stored);
    // Opened before the system is built, so the report is caught whether it comes from
    // construction or from Initialize.
    engine::LogCapture log;
    CurrencySystem currency(db.SaveFiles());
    currency.Initialize();
    EXPECT_EQ(currency.GetBalance(kCoin), c.balance);
    EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    // The text search above does not look at the level, so this makes sure that something was
    // logged as a warning or an error.
    EXPECT_GT(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0);
    // The gain forces a save. In the first case 12 becomes 13 while the pair {3, 9} stays; in the
    // other two the balance counts as 0 and becomes 1.
    currency.Gain(kCoin, 1, currency_action::HOUSE_END);
    EXPECT_EQ(Stored(db), c.storedAfterGain);
  }
}

}  // namespace
}  // namespace dusk
