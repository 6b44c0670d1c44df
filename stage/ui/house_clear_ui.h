#pragma once
// The house-clear screen: stars for the lives left, the chest with the house's coins, the
// payout (multiplied by an advertisement from house 4 on), the ranking, and the buttons that
// go on or play the house again. Its timeline drives the sequence and calls back at fixed
// points: when the stars are due, when the chest appears (it waits there for the player's
// choice of payout), when the chest opens, and when the ranking is due.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/resources/template_ref.h"
#include "engine/routine/routine_runner.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "stage/result/result_screen_interfaces.h"
#include "stage/ui/coin_conveyor.h"
#include "stage/ui/coin_ui.h"
#include "stage/ui/stage_clear_parts.h"
#include "stage/ui/ui_animation.h"

namespace dusk {

// The ranking's view on the screen, made from a template at its point.
class IRankingView {
 public:
  virtual ~IRankingView() = default;
  virtual void PlayRankUp(const RankingViewParameters& parameters) = 0;
};

class HouseClearUI final : public engine::Component, public IHouseClearUI {
 public:
  static constexpr const char* kTimelineState = "Clear";
  static constexpr const char* kStarsAppearedEvent = "OnCompleteStarsAppeared";
  static constexpr const char* kRewardBoxAppearEvent = "OnRewardBoxAppear";
  static constexpr const char* kRewardBoxOpenEvent = "OnRewardBoxOpen";
  static constexpr const char* kShowRankingEvent = "ShowRanking";
  static constexpr float STAR_INTERVAL = 0.35f;
  static constexpr float AFTER_STARS_WAIT = 0.2f;
  static constexpr float DECLINE_DELAY_BASE = 2.0f;
  static constexpr float DECLINE_DELAY_PER_STAR = 0.75f;

  struct Collaborators {
    // The persistent adapter through which the buttons reach the cleared house.
    IHouseClearChoices* choices = nullptr;
    bool skipCutscenes = false;
  };

  // By the persistent scene's composition root, once; hides the screen.
  void Setup(const Collaborators& collaborators);

  static float DeclineDelay(int stars, bool skipCutscenes);

  // IHouseClearUI
  void Show(const HouseClearData& data) override;
  void PlayCoinEarn(const CoinEarnData& data) override;
  void Close() override;
  void LockInteractions() override;
  void UnlockInteractions() override;

  // The timeline's points.
  void OnCompleteStarsAppeared();
  void OnRewardBoxAppear();
  void OnRewardBoxOpen();
  void ShowRanking();

  bool IsOpen() const { return _isOpen; }
  bool IsTimelinePaused() const { return _timelinePaused; }
  bool AreInteractionsLocked() const;
  int StarsOn() const;
  const HouseClearData& ShownData() const { return _houseClearData; }
  engine::ui::Image* Chest() const { return _chestImage.Get(); }
  engine::ui::Image* OpenedChest() const { return _chestOpenImage.Get(); }
  engine::ui::Text* PayoutText() const { return _payoutText.Get(); }
  StageClearUI_RewardButtons* RewardButtons() const { return _rewardButtonsIncludeAd.Get(); }
  StageClearUI_JustEarnButton* JustEarnButton() const { return _rewardButtonsOpenOnly.Get(); }
  StageClearUI_NextStage* NextStageButtons() const { return _nextStageButtons.Get(); }
  CoinConveyor* Conveyor() const { return _coinConveyor.Get(); }
  CoinUI* CoinDisplay() const { return _coinUI.Get(); }
  engine::GameObject* RankingView() const { return _rankingView.Get(); }
  // Coin flights started for the current payout (0 or 1).
  int CoinFlightsStarted() const { return _coinFlights; }

  void Awake() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar);

 private:
  engine::Routine StarRoutine();
  void PauseTimeline();
  void ResumeTimeline();
  void FlyEarnedCoins();
  void OnTimelineEvent(const engine::AnimationEvent& event);
  const std::string* BoxSprite(const std::vector<std::string>& sprites, const char* which) const;

  // Authored
  engine::Handle<engine::GameObject> _completeScreen;
  engine::Handle<engine::ui::CanvasGroup> _group;
  engine::Handle<engine::Animator> _timeline;
  std::vector<engine::Handle<StageClearStar>> _stars;
  engine::Handle<engine::GameObject> _rankingViewPoint;
  engine::TemplateRef _rankingViewTemplate;
  engine::Handle<engine::ui::Text> _payoutText;
  engine::Handle<engine::ui::Image> _chestImage;
  engine::Handle<engine::ui::Image> _chestOpenImage;
  std::vector<std::string> _leveledBoxSprites;
  std::vector<std::string> _leveledBoxOpenSprites;
  engine::Handle<StageClearUI_JustEarnButton> _rewardButtonsOpenOnly;
  engine::Handle<StageClearUI_RewardButtons> _rewardButtonsIncludeAd;
  engine::Handle<StageClearUI_NextStage> _nextStageButtons;
  engine::Handle<CoinConveyor> _coinConveyor;
  engine::Handle<CoinUI> _coinUI;

  Collaborators _c;
  bool _isOpen = false;
  bool _timelinePaused = false;
  bool _waitingForChoice = false;
  bool _coinEarnReceived = false;
  bool _boxOpened = false;
  int _coinFlights = 0;
  HouseClearData _houseClearData;
  CoinEarnData _coinEarnData;
  engine::Handle<engine::GameObject> _rankingView;
  engine::RoutineHandle _starRoutine;
  AnimationEventLink _timelineEvents;
};

}  // namespace dusk
