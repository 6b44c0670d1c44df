/*
 * Plays the end of one house without a scene. ClearHouse sets the house, the lives and the last
 * wave's coins, then calls HouseCleared on a controller built on first use; the coins and the wave
 * panel have to finish before the house screen shows. Tests then press buttons through the adapter
 * or complete the pending advertisement. The coin, panel and screen fakes and the bus recorder
 * write to one shared Journal, so order can be checked across them. The fakes answer inside the
 * call, so no frames are run.
 */
#pragma once
// The house results wired as a house scene wires them, with the real coin box, coin balance,
// progress and score board on a database in memory, and small stand-ins for the screens, the
// coin flight, the wave manager's counts and the advertisements that record what they were
// asked and answer when the test says.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/stored_keys.h"
#include "engine/core/engine.h"
#include "engine/store/store_database.h"
#include "flow/progress/house_score_board.h"
#include "flow/progress/stage_progress_provider.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/coin/coin_box.h"
#include "stage/currency/currency_system.h"
#include "stage/house_life.h"
#include "stage/placeholders/placeholders.h"
#include "stage/result/house_clear_controller.h"
#include "stage/result/house_clear_presenter.h"
#include "stage/result/placeholder_ranking.h"
#include "stage/result/wave_clear_controller.h"
#include "stage/result/wave_clear_presenter.h"

namespace resulttest {

using namespace dusk;

// Everything that happened, in order, as one journal.
struct Journal {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  // Matches whole lines only, so the text must be exactly what a fake wrote, such as "collect
  // 0->40".
  bool Has(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  // Gives the first match when a line was written more than once, and -1 when it is absent, which
  // is less than any real index.
  int IndexOf(const std::string& line) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<int>(i);
    return -1;
  }
};

// The coins in the house: reports at once unless told to wait.
class FakeCoinCollector final : public ICoinCollector {
 public:
  explicit FakeCoinCollector(Journal& j) : _j(j) {}
  void CollectEveryCoin(int from, int to) override {
    _j.Add("collect " + std::to_string(from) + "->" + std::to_string(to));
    // Reports before this call returns, so whoever waits for the coins must have subscribed before
    // asking for them.
    if (!holdFlight) Land();
  }
  // Public so that a test which set holdFlight can end the flight at the moment it chooses.
  void Land() {
    _j.Add("coins in");
    _collected.OnNext();
  }
  engine::rx::Observable<engine::rx::Unit> OnEveryCoinCollected() const override {
    return _collected.AsObservable();
  }
  bool holdFlight = false;

 private:
  Journal& _j;
  engine::rx::Subject<engine::rx::Unit> _collected;
};

// As the real panel: closes as soon as it is shown.
class FakeWaveClearUI final : public IWaveClearUI {
 public:
  explicit FakeWaveClearUI(Journal& j) : _j(j) {}
  void Show(const WaveClearData& data) override {
    // The data and the journal line are recorded before OnNext, because closing runs the next step
    // at once: the house screen would otherwise be logged ahead of the panel that leads to it.
    shown.push_back(data);
    _j.Add("wave panel");
    _closed.OnNext();
  }
  engine::rx::Observable<engine::rx::Unit> OnClosed() const override {
    return _closed.AsObservable();
  }
  std::vector<WaveClearData> shown;

 private:
  Journal& _j;
  engine::rx::Subject<engine::rx::Unit> _closed;
};

// Records what the house screen was told and does nothing by itself; the tests press the buttons
// through the adapter.
class FakeHouseClearUI final : public IHouseClearUI {
 public:
  FakeHouseClearUI(Journal& j, const ICurrencySystem& currency) : _j(j), _currency(currency) {}
  void Show(const HouseClearData& data) override {
    shown = data;
    // Taken at the moment of showing, so a payout made later would not be in it. It stays -1 if
    // the screen never shows.
    balanceWhenShown = _currency.GetBalance(CurrencyType::Coin);
    _j.Add("house screen");
  }
  void PlayCoinEarn(const CoinEarnData& data) override {
    earned.push_back(data);
    _j.Add("coin earn " + std::to_string(data.amount));
  }
  void Close() override {
    ++closes;
    _j.Add("close");
  }
  void LockInteractions() override {
    locked = true;
    _j.Add("lock");
  }
  void UnlockInteractions() override {
    locked = false;
    _j.Add("unlock");
  }
  // Empty until Show is called, which is how the tests tell a screen still waiting from one that
  // is up.
  std::optional<HouseClearData> shown;
  int balanceWhenShown = -1;
  std::vector<CoinEarnData> earned;
  int closes = 0;
  // Starts locked, so a test that finds it false knows UnlockInteractions was really called.
  bool locked = true;

 private:
  Journal& _j;
  const ICurrencySystem& _currency;
};

// The wave manager's counts: what each wave of a house is worth, and the kills.
class FakeWaveCounts final : public IWaveClearCoinProvider, public IHouseCasualtyProvider {
 public:
  int GetWaveClearCoin(int house, int wave) const override {
    auto it = coins.find({house, wave});
    // A wave the test did not price is worth 0, so a test sets only the waves it cares about.
    return it == coins.end() ? 0 : it->second;
  }
  int GetCasualty() const override { return casualty; }
  // Keyed by house, then wave.
  std::map<std::pair<int, int>, int> coins;
  int casualty = 0;
};

// Advertisements the test serves by hand.
class FakeRewardedAds final : public IRewardedAdAdapter {
 public:
  // Nothing here fires _ready, so tests steer readiness through the `ready` flag alone.
  engine::rx::Observable<engine::rx::Unit> OnReady() const override {
    return _ready.AsObservable();
  }
  bool IsReady(const std::string& placement) const override {
    readyAsked.push_back(placement);
    return ready;
  }
  engine::AsyncResult<RewardedAdResult> Show(int placementId,
                                             const std::string& placement) override {
    shows.emplace_back(placementId, placement);
    // Every Show starts a new result, so `pending` is the latest advertisement and an earlier one
    // can no longer be completed from here. The caller gets a copy, and the tests rely on both
    // copies sharing one outcome.
    pending = engine::AsyncResult<RewardedAdResult>();
    return pending;
  }
  bool ready = true;
  // Mutable because IsReady is const and still has to note which placement was asked for.
  mutable std::vector<std::string> readyAsked;
  std::vector<std::pair<int, std::string>> shows;
  engine::AsyncResult<RewardedAdResult> pending;

 private:
  engine::rx::Subject<engine::rx::Unit> _ready;
};

// Gives HouseLife a house without a wave manager. The test writes `data` directly, and nothing
// here moves the wave forward.
class FixedHouse final : public IHouseWaveController {
 public:
  HouseWaveData GetCurrent() const override { return data; }
  void ResetWave() override { data.wave = 1; }
  HouseWaveData data{.house = 1, .wave = 1, .waveMax = 3};
};

class RecordingRanking final : public IHouseClearRanking {
 public:
  void RecordScore(int total) override { recorded.push_back(total); }
  RankingViewParameters GetRankingViewParameters() const override { return view; }
  std::vector<int> recorded;
  // Every number differs from the others, so a field dropped or swapped on its way to the screen
  // makes the comparison fail.
  RankingViewParameters view{.myRank_src = 40,
                             .myRank_dst = 31,
                             .score_src = 5,
                             .score_dst = 17,
                             .sequenceDuration = 1.5f,
                             .competitors = {"Ada", "Bo"}};
};

// Every CurrencyBalanceUpdated and HouseRestart, into the journal too.
class BusRecorder {
 public:
  // The handlers keep `this` and the journal by reference, so both must live as long as the
  // subscriptions. The bus is reached statically, so when two rigs are alive each recorder also
  // hears the other's events.
  explicit BusRecorder(Journal& j) {
    _subs.Add(EventBus::GetSubject<CurrencyBalanceUpdated>().Subscribe(
        [this, &j](const CurrencyBalanceUpdated& e) {
          currency.push_back(e);
          j.Add("gain " + std::to_string(e.variance) + " for " + std::to_string(e.actionId));
        }));
    _subs.Add(EventBus::GetSubject<HouseRestart>().Subscribe([this, &j](const HouseRestart& e) {
      restarts.push_back(e.house);
      j.Add("restart " + std::to_string(e.house));
    }));
  }
  std::vector<CurrencyBalanceUpdated> currency;
  std::vector<int> restarts;

 private:
  engine::rx::CompositeDisposable _subs;
};

// Not zero, so a test can tell a payout added to the balance from one that replaced it.
inline constexpr int kStartBalance = 500;

// One house's results; tests that need several houses make several.
class ResultRig {
 public:
  explicit ResultRig(int frontier = 1) {
    // The saves come before the Initialize calls below, so that the services start from these
    // values and not from an empty database.
    db.SaveFiles().Save(std::string(savefile::STAGE.name), frontier);
    // A balance from an earlier run, so the balance reports only the changes made here.
    db.SaveFiles().Save("currency_balance",
                        CurrencyBalanceRecord{{CurrencyType::Coin, kStartBalance}});
    currency.Initialize();
    scores.Initialize();
    life.Initialize();
  }

  // Built on first use, so a test can prepare the rig beforehand or have a controller with no
  // house cleared. After controller.reset() the next call would build a new one that remembers
  // nothing.
  HouseClearController& Controller() {
    if (!controller)
      controller = std::make_unique<HouseClearController>(
          HouseClearController::Collaborators{.coinBox = coinBox,
                                              .waveCoins = counts,
                                              .casualty = counts,
                                              .currency = currency,
                                              .progress = progress,
                                              .scores = scoreRecorder,
                                              .ranking = ranking,
                                              .rewardedAds = ads,
                                              .houseLife = life,
                                              .presenter = housePresenter,
                                              .adapter = &adapter});
    return *controller;
  }

  // The last wave of `house` is cleared with `lives` left; the screen is up.
  void ClearHouse(int house, int lives, int lastWaveCoins, int wave = 3) {
    // The lives can only be lowered: from 3, lives = 1 takes damage twice, and a number at or
    // above the current life changes nothing.
    fixedHouse.data.house = house;
    while (life.Life() > lives) life.TakeDamage();
    // The coins must be in place before HouseCleared, which is when the wave's worth is looked up.
    counts.coins[{house, wave}] = lastWaveCoins;
    // Each call adds another subscription, so a second ClearHouse on one rig would record every
    // end twice. Subscribing before HouseCleared means no end can be missed.
    engine::rx::AddTo(Controller().OnComplete().Subscribe([this](HouseEndType t) {
      ends.push_back(t);
      journal.Add("complete " + std::to_string(static_cast<int>(t)));
    }),
                      subs);
    Controller().HouseCleared(house, wave);
  }

  // The members below are wired to one another by reference, so their order matters: each is
  // declared after those it is given and is destroyed before them.
  Journal journal;
  engine::rx::CompositeDisposable subs;
  BusRecorder bus{journal};
  engine::StoreDatabase db;
  CurrencySystem currency{db.SaveFiles()};
  StageProgressProvider progress{db.SaveFiles()};
  HouseScoreBoard scores{db.SaveFiles(), nullptr};
  HouseScoreRecorderAdapter<HouseScoreBoard> scoreRecorder{scores};
  RecordingRanking ranking;
  FixedHouse fixedHouse;
  PlaceholderLifeDisplay lifeDisplay;
  HouseLife life{fixedHouse, lifeDisplay};
  CoinBox coinBox;
  FakeWaveCounts counts;
  FakeCoinCollector collector{journal};
  FakeWaveClearUI wavePanel{journal};
  FakeHouseClearUI screen{journal, currency};
  FakeRewardedAds ads;
  HouseClearControllerAdapter adapter;
  WaveClearPresenter wavePresenter{collector, wavePanel};
  // Built on the wave presenter, which is how the house screen comes to wait for the last wave's
  // coins and panel.
  HouseClearPresenter housePresenter{wavePresenter, screen};
  WaveClearController waveController{coinBox, counts, wavePresenter};
  // Declared after all its collaborators so that it goes before them, and held by pointer so that
  // a test can destroy it early.
  std::unique_ptr<HouseClearController> controller;
  std::vector<HouseEndType> ends;
};

// GoogleTest builds the fixture without arguments, so the frontier is house 1; a test that needs
// another makes its own ResultRig.
class ResultTest : public ::testing::Test, public ResultRig {};

}  // namespace resulttest
