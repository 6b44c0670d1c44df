/*
 * Replaces the surroundings of the house phases with fakes that write each call as text into one
 * shared Journal, so a test can check the order of calls across several objects. Where a phase
 * waits for something, the fake offers a public Subject, and nothing happens until the test pushes
 * it. BusRecorder adds the published events to the same journal. The fixture wires all of this
 * together: StartHouse builds and starts the machine, and the helpers below it carry a wave from
 * deployment through hunting to its result. Test data must be set before StartHouse.
 */
#pragma once
// Small recording fakes for every collaborator of the house phases, and a fixture that runs
// the real HouseFSM with the real phases and the real HouseLife over them, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/rx/rx.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/house_fsm.h"
#include "stage/house_life.h"
#include "stage/phases/house_phases.h"

namespace dusk::testing {

using engine::rx::Observable;
using engine::rx::Subject;
using engine::rx::Unit;

// Every call of every fake, in order, as "who.What(args)".
struct Journal {
  // Public so that tests can clear it between steps and compare it as a whole.
  std::vector<std::string> calls;
  void Add(std::string s) { calls.push_back(std::move(s)); }
  bool Has(const std::string& s) const {
    return std::find(calls.begin(), calls.end(), s) != calls.end();
  }
  int Count(const std::string& s) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), s));
  }
  // The calls from the first `from` (inclusive) on.
  std::vector<std::string> From(const std::string& from) const {
    // If `from` was never recorded, `it` is the end and the result is empty, so a comparison fails
    // with a readable difference.
    auto it = std::find(calls.begin(), calls.end(), from);
    return {it, calls.end()};
  }
};

inline std::string Call(const std::string& who, const std::string& what) {
  return who + "." + what;
}
// Tests compare these strings exactly: Call("waves", "LoadWave", 2) gives "waves.LoadWave(2)",
// without spaces.
inline std::string Call(const std::string& who, const std::string& what, int arg) {
  return who + "." + what + "(" + std::to_string(arg) + ")";
}

// One object behind two interfaces, so the wave that the phases read and the progress they make
// share the same data.
class FakeHouse final : public IHouseWaveController, public IHouseProgressController {
 public:
  explicit FakeHouse(Journal& j) : _j(j) {}
  // Wave 1 of 3 in house 5, without a boss wave. Tests may change the fields before StartHouse,
  // for example to begin in the last wave.
  HouseWaveData data{.house = 5, .wave = 1, .waveMax = 3, .bossWave = -1};
  std::vector<HouseEndType> endings;

  // Returns a copy. A phase that keeps it does not see a later IncreaseWave or ResetWave and has
  // to ask again.
  HouseWaveData GetCurrent() const override { return data; }
  void ResetWave() override {
    _j.Add("house.ResetWave");
    data.wave = 1;
  }
  void IncreaseWave() override {
    _j.Add("house.IncreaseWave");
    // There is no upper bound here: stopping at waveMax is up to the phases.
    ++data.wave;
  }
  void Finish(HouseEndType endType) override {
    // The end type is journaled as its number, and kept as a typed value in `endings` for tests
    // that compare it directly.
    _j.Add(Call("house", "Finish", static_cast<int>(endType)));
    endings.push_back(endType);
  }

 private:
  Journal& _j;
};

// Runs no wave of its own. StartWave is merely recorded, and the wave goes on until the test
// pushes `allFinished`; each push of `reachEnd` stands for one visitor getting out.
class FakeWaveManager final : public IWaveManager {
 public:
  explicit FakeWaveManager(Journal& j) : _j(j) {}
  Subject<Unit> allFinished;
  Subject<Unit> reachEnd;
  int loadedWave = 0;

  // The phases get the subscribing side alone, so pushing stays with the test that owns the
  // subject.
  Observable<Unit> OnWaveAllFinished() const override { return allFinished.AsObservable(); }
  Observable<Unit> OnEnemyReachEnd() const override { return reachEnd.AsObservable(); }
  // Has to agree with waveMax in FakeHouse, which is also 3.
  int GetWaveMax() const override { return 3; }
  int GetBossWave() const override { return -1; }
  void LoadWave(int wave) override {
    loadedWave = wave;
    _j.Add(Call("waves", "LoadWave", wave));
  }
  // Running totals of 2 cards per wave.
  int GetMonsterCount(int wave) const override { return wave * 2; }
  void StartWave() override { _j.Add("waves.StartWave"); }
  bool IsBossWave(int) const override { return false; }

 private:
  Journal& _j;
};

class FakeDeck final : public IMonsterDeck {
 public:
  explicit FakeDeck(Journal& j) : _j(j) {}
  Subject<Unit> everyCardPlayed;
  Observable<Unit> OnEveryCardPlayed() const override { return everyCardPlayed.AsObservable(); }
  void InitializeDeck(const std::vector<int>& overrideDeck) override {
    // Just the size goes into the journal: "deck.InitializeDeck(2)" is a two-card override,
    // "deck.InitializeDeck(0)" means that none was given.
    _j.Add(Call("deck", "InitializeDeck", static_cast<int>(overrideDeck.size())));
  }
  void SetMaxPlayableCount(int count) override {
    _j.Add(Call("deck", "SetMaxPlayableCount", count));
  }
  void ResetCards() override { _j.Add("deck.ResetCards"); }
  void AcquireCard(int monsterId, int /*count*/) override {
    _j.Add(Call("deck", "AcquireCard", monsterId));
  }
  void ReturnToDeck(int monsterId, int /*count*/) override {
    _j.Add(Call("deck", "ReturnToDeck", monsterId));
  }
  void UseCard(int cardId) override { _j.Add(Call("deck", "UseCard", cardId)); }
  void AddPlayableCardCount(int count) override {
    _j.Add(Call("deck", "AddPlayableCardCount", count));
  }
  bool IsCardLeft() const override { return false; }

 private:
  Journal& _j;
};

// House 1 has a fixed two-card starting deck; the others none.
class FakeDeckOverrider final : public IDeckOverrider {
 public:
  explicit FakeDeckOverrider(Journal& j) : _j(j) {}
  std::vector<int> GetDeckOverride(int houseId) const override {
    // A const method may still record, because the constness covers the reference `_j` and not the
    // journal behind it.
    _j.Add(Call("overrider", "GetDeckOverride", houseId));
    return houseId == 1 ? std::vector<int>{1101, 1101} : std::vector<int>{};
  }

 private:
  Journal& _j;
};

class FakeUnlocker final : public IMonsterUnlocker {
 public:
  explicit FakeUnlocker(Journal& j) : _j(j) {}
  int monsterToUnlock = -1;  // -1: the house brings none
  bool TryUnlockMonster(int houseId, int& unlockedMonsterId) override {
    _j.Add(Call("unlocker", "TryUnlockMonster", houseId));
    // The id is written even when nothing is unlocked and is then -1, so the return value decides
    // whether it may be used.
    unlockedMonsterId = monsterToUnlock;
    return monsterToUnlock >= 0;
  }

 private:
  Journal& _j;
};

// One object serves as stage screen and reset button. The prefixes "ui" and "resetUI" keep the two
// roles apart in the journal.
class FakeStageUI final : public IStageUIStatePresenter,
                          public IStageWaveDataPresenter,
                          public IHuntingResetUI {
 public:
  explicit FakeStageUI(Journal& j) : _j(j) {}
  bool resetShown = false;
  void SetUIState(StageUIState state) override {
    _j.Add(std::string("ui.SetUIState(") + ToString(state) + ")");
  }
  void StartFromDeploying() override { _j.Add("ui.StartFromDeploying"); }
  void StartFromWaveIntro() override { _j.Add("ui.StartFromWaveIntro"); }
  void StartFromMonsterUnlock(int monsterId) override {
    _j.Add(Call("ui", "StartFromMonsterUnlock", monsterId));
  }
  void SetStageWaveData(const HouseWaveData& data) override {
    _j.Add(Call("ui", "SetStageWaveData", data.wave));
  }
  void Show() override {
    resetShown = true;
    _j.Add("resetUI.Show");
  }
  void Hide() override {
    resetShown = false;
    _j.Add("resetUI.Hide");
  }

 private:
  Journal& _j;
};

// The wave result stays open until the test pushes `complete`, which lets a test look at the phase
// while it waits.
class FakeWaveClear final : public IWaveClearController {
 public:
  explicit FakeWaveClear(Journal& j) : _j(j) {}
  Subject<Unit> complete;
  void WaveCleared(int house, int wave) override {
    _j.Add("waveClear.WaveCleared(" + std::to_string(house) + "," + std::to_string(wave) + ")");
  }
  Observable<Unit> OnComplete() const override { return complete.AsObservable(); }

 private:
  Journal& _j;
};

class FakeHouseClear final : public IHouseClearController {
 public:
  explicit FakeHouseClear(Journal& j) : _j(j) {}
  // Carries how the player leaves the clear screen; the phase passes that value on to
  // IHouseProgressController::Finish.
  Subject<HouseEndType> complete;
  void HouseCleared(int house, int wave) override {
    _j.Add("houseClear.HouseCleared(" + std::to_string(house) + "," + std::to_string(wave) + ")");
  }
  Observable<HouseEndType> OnComplete() const override { return complete.AsObservable(); }

 private:
  Journal& _j;
};

class FakeFailPanel final : public IFailController {
 public:
  explicit FakeFailPanel(Journal& j) : _j(j) {}
  Subject<Unit> complete;
  void Run() override { _j.Add("fail.Run"); }
  Observable<Unit> OnComplete() const override { return complete.AsObservable(); }

 private:
  Journal& _j;
};

// The remaining collaborators only record what they are told.
class FakeBoard final : public ICoinCleaner,
                        public IDragPointManager,
                        public IMonsterManager,
                        public IReviewHandler,
                        public IInterstitialAdsPlayer,
                        public ILightController,
                        public ICameraController,
                        public IHouseLifeObject {
 public:
  explicit FakeBoard(Journal& j) : _j(j) {}
  bool hunting = false;
  // -1 means that no life count has been shown yet. lowestShownLife starts at 99, above any real
  // count, so the first SetLife replaces it; later it reveals a dip that the final value would
  // hide.
  int shownLife = -1;
  int lowestShownLife = 99;

  void CleanCoins() override { _j.Add("coins.CleanCoins"); }
  void ShowDragPoints() override { _j.Add("slots.ShowDragPoints"); }
  void HideDragPoints() override { _j.Add("slots.HideDragPoints"); }
  void SetupDragPoints(int wave) override { _j.Add(Call("slots", "SetupDragPoints", wave)); }
  void ResetDragPoints() override { _j.Add("slots.ResetDragPoints"); }
  void StartHunting() override {
    hunting = true;
    _j.Add("monsters.StartHunting");
  }
  void FinishHunting() override {
    hunting = false;
    _j.Add("monsters.FinishHunting");
  }
  void ResetMonsters() override { _j.Add("monsters.ResetMonsters"); }
  void PrepareReviewFlow() override { _j.Add("review.PrepareReviewFlow"); }
  void LaunchReviewFlow() override { _j.Add("review.LaunchReviewFlow"); }
  void Play() override { _j.Add("interstitial.Play"); }
  void SetBright() override { _j.Add("light.SetBright"); }
  void SetDark() override { _j.Add("light.SetDark"); }
  void SwitchToDeployCam() override { _j.Add("cameras.SwitchToDeployCam"); }
  void SwitchToHuntingCam() override { _j.Add("cameras.SwitchToHuntingCam"); }
  // Not journaled, so losing a life does not disturb the exact call lists in the tests.
  void SetLife(int life) override {
    shownLife = life;
    lowestShownLife = std::min(lowestShownLife, life);
  }

 private:
  Journal& _j;
};

// The selection and the speed buff share their method names, so each has a fake of its own.
class FakeSelection final : public IMonsterSelection {
 public:
  explicit FakeSelection(Journal& j) : _j(j) {}
  // Shows the present state, while the journal holds the history: a second Activate leaves the
  // flag as it is but adds another entry.
  bool active = false;
  void Activate() override {
    active = true;
    _j.Add("selection.Activate");
  }
  void Deactivate() override {
    active = false;
    _j.Add("selection.Deactivate");
  }

 private:
  Journal& _j;
};

class FakeSpeedBuff final : public IGameSpeedBuffController {
 public:
  explicit FakeSpeedBuff(Journal& j) : _j(j) {}
  bool active = false;
  void Activate() override {
    active = true;
    _j.Add("buff.Activate");
  }
  void Deactivate() override {
    active = false;
    _j.Add("buff.Deactivate");
  }

 private:
  Journal& _j;
};

// The published house events, into the same journal.
class BusRecorder {
 public:
  // The callbacks keep a reference to the journal, while the bus is reached through static calls
  // and is not owned by the fixture. The subscriptions therefore must not outlive the journal, and
  // `_subs` ties them to this recorder.
  explicit BusRecorder(Journal& j) {
    using engine::rx::AddTo;
    AddTo(EventBus::GetSubject<LevelStart>().Subscribe([&j](const LevelStart& e) {
      j.Add("bus.LevelStart(" + std::to_string(e.house) + "," + std::to_string(e.wave) + ")");
    }),
          _subs);
    AddTo(EventBus::GetSubject<HuntingPhaseStart>().Subscribe(
              [&j](const HuntingPhaseStart&) { j.Add("bus.HuntingPhaseStart"); }),
          _subs);
    AddTo(EventBus::GetSubject<HuntingPhaseEnd>().Subscribe(
              [&j](const HuntingPhaseEnd&) { j.Add("bus.HuntingPhaseEnd"); }),
          _subs);
    // The order is house, wave, lives lost: "bus.WaveClear(5,1,1)" is wave 1 of house 5, cleared
    // at the cost of one life.
    AddTo(EventBus::GetSubject<WaveClear>().Subscribe([&j](const WaveClear& e) {
      j.Add("bus.WaveClear(" + std::to_string(e.house) + "," + std::to_string(e.wave) + "," +
            std::to_string(e.lifeLost) + ")");
    }),
          _subs);
    // Lives lost in the last wave come before those lost in the whole house.
    AddTo(EventBus::GetSubject<HouseClear>().Subscribe([&j](const HouseClear& e) {
      j.Add("bus.HouseClear(" + std::to_string(e.house) + "," + std::to_string(e.wave) + "," +
            std::to_string(e.lifeLost) + "," + std::to_string(e.totalLifeLost) + ")");
    }),
          _subs);
    AddTo(EventBus::GetSubject<WaveFail>().Subscribe([&j](const WaveFail& e) {
      j.Add("bus.WaveFail(" + std::to_string(e.house) + "," + std::to_string(e.wave) + ")");
    }),
          _subs);
  }

 private:
  engine::rx::CompositeDisposable _subs;
};

// The real machine and phases over the fakes. Fakes and phases are declared before the
// engine: the engine's teardown disables the machine, which leaves the running phase.
class HousePhasesTest : public ::testing::Test {
 protected:
  // Declared first because the fakes hold references to it; members are destroyed in reverse
  // order, so it goes last.
  Journal j;
  FakeHouse house{j};
  FakeWaveManager waves{j};
  FakeDeck deck{j};
  FakeDeckOverrider overrider{j};
  FakeUnlocker unlocker{j};
  FakeStageUI ui{j};
  FakeWaveClear waveClear{j};
  FakeHouseClear houseClear{j};
  FakeFailPanel failPanel{j};
  FakeBoard board{j};
  FakeSelection selection{j};
  FakeSpeedBuff buff{j};
  // Also declared before the engine. Leaving a running hunting at teardown still publishes
  // HuntingPhaseEnd, and the recorder and its journal have to be alive for that.
  BusRecorder bus{j};
  HouseLife life{house, board};
  // Read once, in Build; a change after StartHouse has no effect on that run.
  int interstitialFirstShowHouse = 0;

  // The phases are held by pointer so that Build can create them after a test has set its data.
  // The machine gets plain pointers, and ownership stays here.
  std::unique_ptr<HouseStart> houseStart;
  // The qualification is needed: ::testing::Test declares a member named Setup to catch a
  // misspelled SetUp, and the unqualified name would find that one.
  std::unique_ptr<dusk::Setup> setup;
  std::unique_ptr<Deployment> deployment;
  std::unique_ptr<Hunting> hunting;
  std::unique_ptr<WaveCleared> waveCleared;
  std::unique_ptr<HouseCleared> houseCleared;
  std::unique_ptr<Failed> failed;
  std::unique_ptr<ResetStage> resetStage;

  engine::Engine e;
  // Owned by the engine, like `fsm` below, and null until Build has run.
  engine::Scene* scene = nullptr;
  HouseFSM* fsm = nullptr;

  // Builds the phases and the machine; `StartHouse` then starts it.
  void Build() {
    houseStart = std::make_unique<HouseStart>(house, unlocker, ui, deck, overrider, board);
    setup = std::make_unique<dusk::Setup>(house, waves, deck, board, life, ui);
    deployment = std::make_unique<Deployment>(house, deck, board, ui, board, board, selection);
    // The roles are named because `board` alone fills five of them and positions would be easy to
    // mix up. Designated initializers must follow the order in which the members are declared.
    hunting = std::make_unique<Hunting>(Hunting::Collaborators{.waveController = house,
                                                               .stageUI = ui,
                                                               .dragPoints = board,
                                                               .resetUI = ui,
                                                               .speedBuff = buff,
                                                               .light = board,
                                                               .cameras = board,
                                                               .monsters = board,
                                                               .waveManager = waves,
                                                               .houseLife = life,
                                                               .interstitialPlayer = board});
    waveCleared = std::make_unique<WaveCleared>(house, waveClear, life, house);
    houseCleared =
        std::make_unique<HouseCleared>(HouseCleared::Collaborators{.waveController = house,
                                                                   .houseClear = houseClear,
                                                                   .stageUI = ui,
                                                                   .reviewHandler = board,
                                                                   .houseLife = life,
                                                                   .interstitialPlayer = board,
                                                                   .progress = house},
                                       interstitialFirstShowHouse);
    failed = std::make_unique<Failed>(house, failPanel, life);
    resetStage = std::make_unique<ResetStage>(board, board, board, life, deck);

    scene = &e.CreateScene("House");
    engine::GameObject& obj = scene->CreateObject("HouseFSM");
    fsm = &obj.AddComponent<HouseFSM>();
    fsm->Setup(HouseFSM::States{.houseStart = houseStart.get(),
                                .setup = setup.get(),
                                .deployment = deployment.get(),
                                .hunting = hunting.get(),
                                .waveCleared = waveCleared.get(),
                                .houseCleared = houseCleared.get(),
                                .failed = failed.get(),
                                .resetStage = resetStage.get()});
  }

  // The order matters: the house data is in place before the phases are built, and the lives are
  // set before the machine starts, because starting it already runs the house start.
  void StartHouse(int houseId, bool bonus = false) {
    house.data.house = houseId;
    house.data.isBonusStage = bonus;
    Build();
    life.Initialize();
    fsm->StartRunning();
  }

  State* Current() const { return fsm->Machine()->CurrentState(); }
  // Identifies the phase by address, so it relies on the machine holding the very objects built
  // above. Call it after StartHouse, as `fsm` is null before.
  std::string Phase() const {
    const State* s = Current();
    if (s == houseStart.get()) return "HouseStart";
    if (s == setup.get()) return "Setup";
    if (s == deployment.get()) return "Deployment";
    if (s == hunting.get()) return "Hunting";
    if (s == waveCleared.get()) return "WaveCleared";
    if (s == houseCleared.get()) return "HouseCleared";
    if (s == failed.get()) return "Failed";
    if (s == resetStage.get()) return "ResetStage";
    return "none";
  }

  // Frames until the phase is reached; false after `maxFrames`.
  bool RunUntilPhase(const std::string& phase, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      // The check comes before the frame, so a phase already reached costs no time. Phases are
      // seen just between frames: one entered and left within a single frame would be missed.
      if (Phase() == phase) return true;
      e.Frame();
    }
    return Phase() == phase;
  }

  // From Setup or Deployment of the current wave into its hunting.
  void DeployAndHunt() {
    // A failed ASSERT leaves this helper but not the calling test, which goes on. This is also why
    // the helper returns void.
    ASSERT_TRUE(RunUntilPhase("Deployment"));
    // Has to come after the deployment is reached, because a Subject does not replay a value to
    // those who subscribe later.
    deck.everyCardPlayed.OnNext();
    ASSERT_TRUE(RunUntilPhase("Hunting", 10));
  }

  // The current wave's visitors are all out or dead; waits out the delayed notice.
  void FinishWave() {
    waves.allFinished.OnNext();
    // The extra 0.1 seconds carry it safely past the delay. The next phase is left unchecked,
    // since it is WaveCleared or, after the last wave, HouseCleared.
    e.RunSeconds(Hunting::kWaveFinishedDelaySeconds + 0.1);
  }

  // Plays a hunted wave to its end and through the wave-clear result.
  void ClearWave() {
    FinishWave();
    // Not usable for the last wave, which goes to HouseCleared and fails here. On success the next
    // wave stands in its deployment, ready for DeployAndHunt.
    ASSERT_EQ(Phase(), "WaveCleared");
    waveClear.complete.OnNext();
    ASSERT_TRUE(RunUntilPhase("Deployment", 10));
  }
};

}  // namespace dusk::testing
