#include "flow/autoplay/built_in_player.h"

#include "engine/core/format.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "stage/ui/fail_ui.h"
#include "stage/ui/house_clear_ui.h"
#include "stage/ui/stage_clear_parts.h"

namespace dusk {

void BuiltInPlayer::Setup(const Screens& screens) {
  _houseClear = screens.houseClear ? screens.houseClear->HandleAs<HouseClearUI>()
                                   : engine::Handle<HouseClearUI>();
  _fail = screens.fail ? screens.fail->HandleAs<FailUI>() : engine::Handle<FailUI>();
}

bool BuiltInPlayer::Tap(engine::ui::Button* button) {
  if (!button || !button->gameObject().ActiveInHierarchy() || !button->IsInteractable())
    return false;
  const engine::ui::RectTransform* rect = engine::ui::FindRectTransform(button->gameObject());
  if (!rect) return false;
  engine::ui::UiSystem& ui = engine::ui::UiSystem::Of(gameObject().GetEngine());
  ui.Resolve();
  const engine::Vec2 at = rect->ScreenRect().Center();
  // Only what a finger would really hit there: the button itself or a part of it.
  engine::GameObject* hit = ui.Raycast(at);
  bool onButton = false;
  for (engine::Transform* t = hit ? &hit->transform() : nullptr; t && !onButton; t = t->Parent())
    onButton = &t->gameObject() == &button->gameObject();
  if (!onButton) return false;
  engine::input::Input& input = gameObject().GetEngine().Service<engine::input::Input>();
  if (!input.InjectPointer({engine::input::PointerKind::Down, FINGER, at})) return false;
  // A tap is a down and, a frame later, an up at the same place.
  _gesture.push_back({engine::input::PointerKind::Up, FINGER, at});
  ++_taps;
  _lastPressed = button->gameObject().Name();
  engine::Log::Debug("[BuiltInPlayer] Taps " + _lastPressed);
  return true;
}

void BuiltInPlayer::PlayHouseClear(HouseClearUI& screen) {
  if (!_clearScreenSeen) {
    _clearScreenSeen = true;
    _payoutTaken = false;
  }
  if (!_payoutTaken) {
    StageClearUI_JustEarnButton* single = screen.JustEarnButton();
    StageClearUI_RewardButtons* reward = screen.RewardButtons();
    if (single && single->IsShown())
      _payoutTaken = Tap(single->Button());
    else if (reward && reward->IsShown() && reward->IsDeclineShown())
      _payoutTaken = Tap(reward->DeclineButton());
    return;
  }
  // Next once the coins are on their way out of the opened chest, as a person would wait.
  if (screen.CoinFlightsStarted() == 0) return;
  if (StageClearUI_NextStage* next = screen.NextStageButtons()) {
    if (next->ShowsNextOnly())
      Tap(next->NextOnlyButton());
    else if (next->ShowsRestart())
      Tap(next->NextButton());
  }
}

void BuiltInPlayer::Awake() {
  // Every drop the house takes, a merge included, ends in a deployment.
  engine::rx::AddTo(EventBus::GetSubject<MonsterDeployed>().Subscribe(
                        [this](const MonsterDeployed&) { ++_deploysSinceDrop; }),
                    _subscriptions);
}

void BuiltInPlayer::ForgetDeployment() {
  _refusedKinds.clear();
  _refusalsOfKind.clear();
  _refusedSlots.clear();
  _droppedKind = 0;
  _toolboxWait = 0;
  _roomFor = 0;
  _removalsThisDeployment = 0;
}

bool BuiltInPlayer::PlayCard() {
  const DeploymentView& view = _deployment;
  if (!view.isDeploying || !view.hand || !view.slots || !view.project || !view.isDeploying()) {
    ForgetDeployment();
    return false;
  }
  std::vector<HandCardView> hand = view.hand();
  // A drop the house did not turn into a monster was refused.
  if (_droppedKind != 0 && _deploysSinceDrop == 0) {
    _refusedSlots.push_back(_droppedAt);
    if (++_refusalsOfKind[_droppedKind] >= 2) _refusedKinds.insert(_droppedKind);
    engine::Log::Info(engine::Format(
        "[BuiltInPlayer] The house refused a card of kind {0} at ({1}, {2}); it is left in the "
        "hand",
        _droppedKind, _droppedAt.x, _droppedAt.z));
  }
  _droppedKind = 0;
  std::erase_if(hand,
                [this](const HandCardView& c) { return _refusedKinds.count(c.monsterId) > 0; });
  std::vector<SlotView> slots = view.slots();
  // A slot that refused a drop is tried no more this deployment: to the strategy it is locked.
  for (SlotView& slot : slots)
    for (const engine::Vec3& refused : _refusedSlots)
      if (glm::distance(slot.world, refused) < 0.05f) slot.locked = true;
  const std::vector<RouteView> routes = view.routes ? view.routes() : std::vector<RouteView>{};

  if (_removalsThisDeployment < REMOVALS_PER_DEPLOYMENT && view.canRemove && view.tapsHouse &&
      view.removeButton && view.canRemove())
    if (std::optional<Removal> removal =
            DeploymentStrategy::ChooseRemoval(hand, slots, routes, view.project))
      if (StartRemoval(*removal, slots[removal->slot])) return true;

  const DeploymentStrategy::Projector& aim = view.slotTarget ? view.slotTarget : view.project;
  std::optional<CardPlay> play;
  // The card room was made for goes first, or the room goes to another.
  if (_roomFor != 0) {
    std::vector<HandCardView> waiting;
    std::vector<size_t> at;
    for (size_t c = 0; c < hand.size(); ++c)
      if (hand[c].monsterId == _roomFor) {
        waiting.push_back(hand[c]);
        at.push_back(c);
      }
    play = DeploymentStrategy::Choose(waiting, slots, routes, aim, FINGER);
    if (play) play->card = at[play->card];
    _roomFor = 0;
  }
  if (!play) play = DeploymentStrategy::Choose(hand, slots, routes, aim, FINGER);
  if (!play) return false;
  _droppedKind = hand[play->card].monsterId;
  _droppedAt = slots[play->slot].world;
  _deploysSinceDrop = 0;
  engine::input::Input& input = gameObject().GetEngine().Service<engine::input::Input>();
  if (!input.InjectPointer(play->path.front())) return false;
  _gesture.assign(play->path.begin() + 1, play->path.end());
  _settleFrames = FRAMES_AFTER_DROP;
  ++_cardsPlayed;
  _lastPressed = play->merge ? "merge" : "card";
  return true;
}

bool BuiltInPlayer::StartRemoval(const Removal& removal, const SlotView& slot) {
  // Whatever happens to this try, a person would not keep tapping at the same monster.
  ++_removalsThisDeployment;
  std::optional<engine::Vec2> at = _deployment.project(slot.body);
  if (!at || !_deployment.tapsHouse(*at)) return false;
  engine::input::Input& input = gameObject().GetEngine().Service<engine::input::Input>();
  if (!input.InjectPointer({engine::input::PointerKind::Down, FINGER, *at})) return false;
  _gesture.push_back({engine::input::PointerKind::Up, FINGER, *at});
  ++_taps;
  _lastPressed = "monster";
  _toolboxWait = FRAMES_FOR_TOOLBOX;
  _removingBody = slot.body;
  _roomFor = removal.forKind;
  engine::Log::Debug(engine::Format(
      "[BuiltInPlayer] Picks the monster of kind {0} to make room for kind {1}", slot.deployedId,
      removal.forKind));
  return true;
}

void BuiltInPlayer::FinishRemoval() {
  const DeploymentView& view = _deployment;
  if (!view.isDeploying || !view.removeButton || !view.isDeploying()) {
    _toolboxWait = 0;
    return;
  }
  if (engine::ui::Button* remove = view.removeButton(_removingBody); remove && Tap(remove)) {
    _toolboxWait = 0;
    ++_monstersRemoved;
    _settleFrames = FRAMES_AFTER_DROP;
    return;
  }
  if (--_toolboxWait == 0) {
    _roomFor = 0;
    engine::Log::Info("[BuiltInPlayer] No toolbox opened over the monster; it stays");
  }
}

void BuiltInPlayer::Update() {
  engine::input::Input& input = gameObject().GetEngine().Service<engine::input::Input>();
  if (!_gesture.empty()) {
    // A gesture the input layer refuses (the finger was lifted under it) is dropped whole.
    if (!input.InjectPointer(_gesture.front())) _gesture.clear();
    if (!_gesture.empty()) _gesture.pop_front();
    return;
  }
  // A finger of the person's own is on the screen: leave it to them.
  if (input.IsPointerDown(FINGER)) return;
  if (_settleFrames > 0) {
    --_settleFrames;
    return;
  }

  HouseClearUI* clear = _houseClear.Get();
  if (clear && clear->IsOpen()) {
    PlayHouseClear(*clear);
    return;
  }
  _clearScreenSeen = false;
  if (FailUI* fail = _fail.Get(); fail && fail->IsOpen()) {
    Tap(fail->RestartButton());
    return;
  }
  if (_toolboxWait > 0) {
    FinishRemoval();
    return;
  }
  if (_deployment.popUpButton)
    if (engine::ui::Button* close = _deployment.popUpButton(); close && Tap(close)) return;
  PlayCard();
}

}  // namespace dusk
