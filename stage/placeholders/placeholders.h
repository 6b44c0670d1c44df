#pragma once
// Plain stand-ins for the house scene's collaborators that later work builds: the deck, the
// slots, the monsters, the stage screens, the result screens, the coins, the speed buff,
// advertisements and the review prompt. They show nothing; each call writes one debug line,
// and those the phases wait on complete one frame later, so a house runs from its first
// wave to its clear on its own. The composition root binds one wherever the scene has no
// real collaborator; the real one replaces it.
#include <vector>

#include "cards/deck/monster_deck_interfaces.h"
#include "cards/dragpoint/drag_point_manager_interface.h"
#include "cards/monster_unlocker.h"
#include "cards/selection/monster_selection_interface.h"
#include "engine/rx/rx.h"
#include "meta/speed/game_speed_buff_interface.h"
#include "services/interstitial_ads_player.h"
#include "services/review_handler.h"
#include "stage/coin/coin_cleaner.h"
#include "stage/environment/environment_interfaces.h"
#include "stage/house_interfaces.h"
#include "stage/monster/monster_manager_interface.h"
#include "stage/result/wave_clear_interfaces.h"
#include "stage/ui/fail_controller.h"
#include "stage/ui/stage_ui_interfaces.h"

namespace dusk {

// Every card counts as played one frame after the wave's allowance is set, so deployment
// ends by itself.
class PlaceholderMonsterDeck final : public IMonsterDeck {
 public:
  engine::rx::Observable<engine::rx::Unit> OnEveryCardPlayed() const override {
    return _onEveryCardPlayed.AsObservable();
  }
  void InitializeDeck(const std::vector<int>& overrideDeck) override;
  void AcquireCard(int monsterId, int count) override;
  void ReturnToDeck(int monsterId, int count) override;
  void UseCard(int cardId) override;
  void SetMaxPlayableCount(int count) override;
  void AddPlayableCardCount(int count) override;
  void ResetCards() override;
  // Holds no card: nothing is ever dealt.
  bool IsCardLeft() const override { return false; }

  int MaxPlayableCount() const { return _maxPlayableCount; }

 private:
  engine::rx::Subject<engine::rx::Unit> _onEveryCardPlayed;
  engine::rx::CompositeDisposable _pending;
  int _maxPlayableCount = 0;
};

class PlaceholderDeckOverrider final : public IDeckOverrider {
 public:
  std::vector<int> GetDeckOverride(int houseId) const override;
};

// No house brings a monster yet.
class PlaceholderMonsterUnlocker final : public IMonsterUnlocker {
 public:
  bool TryUnlockMonster(int houseId, int& unlockedMonsterId) override;
};

// The stage screen's three faces the phases talk to.
class PlaceholderStageUI final : public IStageUIStatePresenter,
                                 public IStageWaveDataPresenter,
                                 public IHuntingResetUI {
 public:
  void SetUIState(StageUIState state) override;
  void StartFromDeploying() override;
  void StartFromWaveIntro() override;
  void StartFromMonsterUnlock(int monsterId) override;
  void SetStageWaveData(const HouseWaveData& data) override;
  void Show() override;
  void Hide() override;
};

// The restart button counts as pressed one frame after the panel opens.
class PlaceholderFailController final : public IFailController {
 public:
  void Run() override;
  engine::rx::Observable<engine::rx::Unit> OnComplete() const override {
    return _onComplete.AsObservable();
  }

 private:
  engine::rx::Subject<engine::rx::Unit> _onComplete;
  engine::rx::CompositeDisposable _pending;
};

// Pays nothing; the wave result counts as closed one frame later.
class PlaceholderWaveClearController final : public IWaveClearController {
 public:
  void WaveCleared(int house, int wave) override;
  engine::rx::Observable<engine::rx::Unit> OnComplete() const override {
    return _onComplete.AsObservable();
  }

 private:
  engine::rx::Subject<engine::rx::Unit> _onComplete;
  engine::rx::CompositeDisposable _pending;
};

// Records nothing; the house-clear screen counts as left with Clear one frame later.
class PlaceholderHouseClearController final : public IHouseClearController {
 public:
  void HouseCleared(int house, int wave) override;
  engine::rx::Observable<HouseEndType> OnComplete() const override {
    return _onComplete.AsObservable();
  }

 private:
  engine::rx::Subject<HouseEndType> _onComplete;
  engine::rx::CompositeDisposable _pending;
};

class PlaceholderCoinCleaner final : public ICoinCleaner {
 public:
  void CleanCoins() override;
};

// The coin box that will show the lives.
class PlaceholderLifeDisplay final : public IHouseLifeObject {
 public:
  void SetLife(int life) override;
  int ShownLife() const { return _shown; }

 private:
  int _shown = -1;
};

class PlaceholderDragPointManager final : public IDragPointManager {
 public:
  void ShowDragPoints() override;
  void HideDragPoints() override;
  void SetupDragPoints(int wave) override;
  void ResetDragPoints() override;
};

class PlaceholderMonsterSelection final : public IMonsterSelection {
 public:
  void Activate() override;
  void Deactivate() override;
};

class PlaceholderMonsterManager final : public IMonsterManager {
 public:
  void StartHunting() override;
  void FinishHunting() override;
  void ResetMonsters() override;
};

class PlaceholderGameSpeedBuff final : public IGameSpeedBuffController {
 public:
  void Activate() override;
  void Deactivate() override;
};

class PlaceholderReviewHandler final : public IReviewHandler {
 public:
  void PrepareReviewFlow() override;
  void LaunchReviewFlow() override;
};

// Never shows an interstitial.
class PlaceholderInterstitialAdsPlayer final : public IInterstitialAdsPlayer {
 public:
  void Play() override;
};

// For a house scene that has no light or camera controller: the phases still run.
class PlaceholderLightController final : public ILightController {
 public:
  void SetBright() override;
  void SetDark() override;
};

class PlaceholderCameraController final : public ICameraController {
 public:
  void SwitchToDeployCam() override;
  void SwitchToHuntingCam() override;
};

}  // namespace dusk
