/*
 * Answers the house phases with log lines instead of real work. Most methods write one debug line
 * and change nothing. The exceptions drive the flow: setting the deck's allowance, running the
 * fail panel, and reporting a cleared wave or house each schedule a notification through
 * NextFrame. Because it arrives a frame after the call has returned, a caller may subscribe just
 * after calling and still hear it. The deck and the life display also remember the last number
 * they were given.
 */
#include "stage/placeholders/placeholders.h"

#include "engine/core/log.h"

namespace dusk {

namespace rx = engine::rx;
using engine::Format;
using engine::Log;

namespace {

// One frame later, unless `pending` is cleared or destroyed first.
template <class F>
void NextFrame(rx::CompositeDisposable& pending, F&& fn) {
  // `pending` holds the subscription, so its owner decides how long the timer lives; adding one
  // cancels none of the others.
  pending.Add(rx::TimerFrame(1).Subscribe(std::forward<F>(fn)));
}

}  // namespace

// ---------------------------------------------------------------- deck

void PlaceholderMonsterDeck::InitializeDeck(const std::vector<int>& overrideDeck) {
  Log::Debug(Format("[PlaceholderMonsterDeck] InitializeDeck with {0} override cards",
                    overrideDeck.size()));
}

// The count is stored unchecked and does not affect the timing: 0 and 8 both lead to one
// notification on the next frame.
void PlaceholderMonsterDeck::SetMaxPlayableCount(int count) {
  _maxPlayableCount = count;
  Log::Debug(Format(
      "[PlaceholderMonsterDeck] SetMaxPlayableCount({0}): every card counts as played next frame",
      count));
  // Drops a timer that has not fired yet, so two calls in the same frame, say with 3 and then 5,
  // give one notification and leave 5 as the stored count.
  _pending.Clear();
  // The callback captures `this` but cannot outlive the deck: _pending is a member declared after
  // the subject, so it is destroyed first and takes the timer with it.
  NextFrame(_pending, [this] { _onEveryCardPlayed.OnNext(); });
}

void PlaceholderMonsterDeck::ResetCards() { Log::Debug("[PlaceholderMonsterDeck] ResetCards"); }

void PlaceholderMonsterDeck::AcquireCard(int monsterId, int count) {
  Log::Debug(Format("[PlaceholderMonsterDeck] AcquireCard({0}, {1})", monsterId, count));
}

void PlaceholderMonsterDeck::ReturnToDeck(int monsterId, int count) {
  Log::Debug(Format("[PlaceholderMonsterDeck] ReturnToDeck({0}, {1})", monsterId, count));
}

void PlaceholderMonsterDeck::UseCard(int cardId) {
  Log::Debug(Format("[PlaceholderMonsterDeck] UseCard({0})", cardId));
}

// Leaves _maxPlayableCount alone and starts no timer: after SetMaxPlayableCount(3), adding 2 still
// leaves MaxPlayableCount() at 3.
void PlaceholderMonsterDeck::AddPlayableCardCount(int count) {
  Log::Debug(Format("[PlaceholderMonsterDeck] AddPlayableCardCount({0})", count));
}

std::vector<int> PlaceholderDeckOverrider::GetDeckOverride(int houseId) const {
  Log::Debug(Format("[PlaceholderDeckOverrider] no starting deck for house {0}", houseId));
  // The same empty list for every id, so InitializeDeck logs 0 cards when it is handed this
  // result.
  return {};
}

bool PlaceholderMonsterUnlocker::TryUnlockMonster(int houseId, int& unlockedMonsterId) {
  // Written even though the answer is false, so the caller's variable never keeps a stale id.
  unlockedMonsterId = -1;
  Log::Debug(Format("[PlaceholderMonsterUnlocker] house {0} unlocks no monster", houseId));
  return false;
}

// ---------------------------------------------------------------- stage screen

void PlaceholderStageUI::SetUIState(StageUIState state) {
  Log::Debug(Format("[PlaceholderStageUI] SetUIState({0})", ToString(state)));
}
void PlaceholderStageUI::StartFromDeploying() {
  Log::Debug("[PlaceholderStageUI] StartFromDeploying");
}
void PlaceholderStageUI::StartFromWaveIntro() {
  Log::Debug("[PlaceholderStageUI] StartFromWaveIntro");
}
void PlaceholderStageUI::StartFromMonsterUnlock(int monsterId) {
  Log::Debug(Format("[PlaceholderStageUI] StartFromMonsterUnlock({0})", monsterId));
}
void PlaceholderStageUI::SetStageWaveData(const HouseWaveData& data) {
  Log::Debug(
      Format("[PlaceholderStageUI] house {0} wave {1}/{2}", data.house, data.wave, data.waveMax));
}
void PlaceholderStageUI::Show() { Log::Debug("[PlaceholderStageUI] reset button shown"); }
void PlaceholderStageUI::Hide() { Log::Debug("[PlaceholderStageUI] reset button hidden"); }

// ---------------------------------------------------------------- result screens

void PlaceholderFailController::Run() {
  Log::Debug("[PlaceholderFailController] Run: restarting next frame");
  // Nothing is cleared first, unlike in the deck: two calls before the timer fires give two
  // completions.
  NextFrame(_pending, [this] { _onComplete.OnNext(); });
}

void PlaceholderWaveClearController::WaveCleared(int house, int wave) {
  Log::Debug(Format("[PlaceholderWaveClearController] house {0} wave {1} cleared", house, wave));
  NextFrame(_pending, [this] { _onComplete.OnNext(); });
}

void PlaceholderHouseClearController::HouseCleared(int house, int wave) {
  Log::Debug(
      Format("[PlaceholderHouseClearController] house {0} cleared after wave {1}: "
             "leaving with Clear next frame",
             house, wave));
  // The end type is fixed, so a listener here never receives Retry.
  NextFrame(_pending, [this] { _onComplete.OnNext(HouseEndType::Clear); });
}

// ---------------------------------------------------------------- coins

void PlaceholderCoinCleaner::CleanCoins() { Log::Debug("[PlaceholderCoinCleaner] CleanCoins"); }

void PlaceholderLifeDisplay::SetLife(int life) {
  // Kept as given, without a range check: ShownLife() returns the last call's value, or -1 before
  // the first.
  _shown = life;
  Log::Debug(Format("[PlaceholderLifeDisplay] lives {0}", life));
}

// ---------------------------------------------------------------- slots and monsters

void PlaceholderDragPointManager::ShowDragPoints() {
  Log::Debug("[PlaceholderDragPointManager] ShowDragPoints");
}
void PlaceholderDragPointManager::HideDragPoints() {
  Log::Debug("[PlaceholderDragPointManager] HideDragPoints");
}
void PlaceholderDragPointManager::SetupDragPoints(int wave) {
  Log::Debug(Format("[PlaceholderDragPointManager] SetupDragPoints({0})", wave));
}
void PlaceholderDragPointManager::ResetDragPoints() {
  Log::Debug("[PlaceholderDragPointManager] ResetDragPoints");
}

void PlaceholderMonsterSelection::Activate() {
  Log::Debug("[PlaceholderMonsterSelection] Activate");
}
void PlaceholderMonsterSelection::Deactivate() {
  Log::Debug("[PlaceholderMonsterSelection] Deactivate");
}

void PlaceholderMonsterManager::StartHunting() {
  Log::Debug("[PlaceholderMonsterManager] StartHunting");
}
// Keeps no record of whether a hunt is running, so finishing one that never started just logs.
void PlaceholderMonsterManager::FinishHunting() {
  Log::Debug("[PlaceholderMonsterManager] FinishHunting");
}
void PlaceholderMonsterManager::ResetMonsters() {
  Log::Debug("[PlaceholderMonsterManager] ResetMonsters");
}

// ---------------------------------------------------------------- meta and services

void PlaceholderGameSpeedBuff::Activate() { Log::Debug("[PlaceholderGameSpeedBuff] Activate"); }
void PlaceholderGameSpeedBuff::Deactivate() { Log::Debug("[PlaceholderGameSpeedBuff] Deactivate"); }

void PlaceholderReviewHandler::PrepareReviewFlow() {
  Log::Debug("[PlaceholderReviewHandler] PrepareReviewFlow");
}
void PlaceholderReviewHandler::LaunchReviewFlow() {
  Log::Debug("[PlaceholderReviewHandler] LaunchReviewFlow");
}

// Returns at once and signals nothing, so there is no end of an advertisement to wait for.
void PlaceholderInterstitialAdsPlayer::Play() {
  Log::Debug("[PlaceholderInterstitialAdsPlayer] Play: no interstitial");
}

void PlaceholderLightController::SetBright() { Log::Debug("[PlaceholderLightController] bright"); }
void PlaceholderLightController::SetDark() { Log::Debug("[PlaceholderLightController] dark"); }

void PlaceholderCameraController::SwitchToDeployCam() {
  Log::Debug("[PlaceholderCameraController] deploying camera");
}
void PlaceholderCameraController::SwitchToHuntingCam() {
  Log::Debug("[PlaceholderCameraController] hunting camera");
}

}  // namespace dusk
