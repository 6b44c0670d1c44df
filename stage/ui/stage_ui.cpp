/*
 * Runs the house screen as a state machine: one of the three Start methods builds it and picks the
 * entry state, then the house phases and the gacha push it on by events. The two introduction
 * states end themselves with Finish(), while deploying, gacha and hunting wait for SetUIState or
 * the gacha calls. States reach the screen's parts through _target and pass over a part that is
 * null. Setup has to come before a Start method, because the first state reads the collaborators
 * as it is entered.
 */
#include "stage/ui/stage_ui.h"

#include "engine/core/log.h"
#include "engine/rx/rx.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {

namespace {

// A missing panel finishes the state at once, so a house that unlocks a monster still reaches its
// wave introduction.
class NewMonsterState final : public StageUIMachineState {
 public:
  using StageUIMachineState::StageUIMachineState;
  std::string_view Name() const override { return "NewMonster"; }
  void OnEnter() override {
    if (IDeckUIViewControl* deck = _target.DeckPanel()) deck->Deactivate();
    NewMonsterIntroduction* intro = _target.NewMonster();
    if (!intro) {
      engine::Log::Warning("[StageUI] No new-monster introduction; going on to the wave.");
      Finish();
      return;
    }
    _done = intro->OnComplete().First().Subscribe([this] { Finish(); });
    // Without a wave controller the house counts as 0, which keeps the advertisement flag false.
    // House 5 also gives false, house 6 gives true.
    const int house = _target.HouseWave() ? _target.HouseWave()->GetCurrent().house : 0;
    intro->Play(_target.NewMonsterId(), house >= StageUI::FIRST_HOUSE_WITH_AD_INTRODUCTION);
  }
  void OnExit() override { _done.Dispose(); }

 private:
  engine::rx::Disposable _done;
};

class WaveIntroState final : public StageUIMachineState {
 public:
  using StageUIMachineState::StageUIMachineState;
  std::string_view Name() const override { return "WaveIntro"; }
  void OnEnter() override {
    if (IDeckUIViewControl* deck = _target.DeckPanel()) deck->Deactivate();
    WaveIntroUI* intro = _target.WaveIntro();
    // The developer switch skips silently; a missing panel or missing house data skips with a
    // warning. All three cases go straight on to deploying.
    if (_target.SkipCutscenes() || !intro || !_target.HouseWave()) {
      if (!_target.SkipCutscenes())
        engine::Log::Warning("[StageUI] No wave introduction or no house data; skipping it.");
      Finish();
      return;
    }
    // Subscribed before Play, because WaveIntroUI::Play reports done from inside the call when its
    // animation cannot start. Subscribing afterwards would miss that signal and leave the machine
    // here.
    _done = intro->OnWaveIntroDone().First().Subscribe([this] { Finish(); });
    intro->Play(_target.HouseWave()->GetCurrent());
  }
  // Drops the subscription when the state is left early, so a late signal cannot call Finish() on
  // a state that is no longer running.
  void OnExit() override { _done.Dispose(); }

 private:
  engine::rx::Disposable _done;
};

class DeployingState final : public StageUIMachineState {
 public:
  using StageUIMachineState::StageUIMachineState;
  std::string_view Name() const override { return "Deploying"; }
  void OnEnter() override {
    // Broadcast on every entry, so listeners hear it again after each return from the gacha, not
    // just once per wave.
    EventBus::Broadcast(DeployUIStart{});
    if (IDeckUIViewControl* deck = _target.DeckPanel()) deck->Show();
  }
  void OnExit() override {
    if (IDeckUIViewControl* deck = _target.DeckPanel()) deck->Hide();
  }
};

// Sits on top of deploying: leaving deploying has already hidden the hand, and closing the gacha
// shows it both here and in deploying's OnEnter.
class MonsterGachaState final : public StageUIMachineState {
 public:
  using StageUIMachineState::StageUIMachineState;
  std::string_view Name() const override { return "MonsterGacha"; }
  void OnEnter() override {
    if (TopUI* top = _target.Top()) top->HideBar();
    if (IDeckUIViewControl* deck = _target.DeckPanel()) deck->Hide();
  }
  void OnExit() override {
    if (TopUI* top = _target.Top()) top->ShowBar();
    if (IDeckUIViewControl* deck = _target.DeckPanel()) deck->Show();
  }
};

// Needs no work of its own, since leaving deploying hid the hand. It exists as the state from
// which a wave can end or the house can be cleared.
class HuntingState final : public StageUIMachineState {
 public:
  using StageUIMachineState::StageUIMachineState;
  std::string_view Name() const override { return "Hunting"; }
};

class HouseClearedState final : public StageUIMachineState {
 public:
  using StageUIMachineState::StageUIMachineState;
  std::string_view Name() const override { return "HouseCleared"; }
  void OnEnter() override {
    if (TopUI* top = _target.Top()) top->HideBar();
  }
  void OnExit() override {
    if (TopUI* top = _target.Top()) top->ShowBar();
  }
};

}  // namespace

// Owns the states together, each bound to the same screen. They stay at one address for the
// screen's life, which IsIn relies on.
struct StageUI::States {
  explicit States(StageUI& ui)
      : newMonster(ui), waveIntro(ui), deploying(ui), gacha(ui), hunting(ui), houseCleared(ui) {}
  NewMonsterState newMonster;
  WaveIntroState waveIntro;
  DeployingState deploying;
  MonsterGachaState gacha;
  HuntingState hunting;
  HouseClearedState houseCleared;
};

StageUI::StageUI() = default;

// Defined here, where States is complete; the unique_ptr could not delete it from the header,
// which only declares it.
StageUI::~StageUI() = default;

void StageUI::OnDisable() {
  // The machine leaves its state while the states still exist, touching nothing outside:
  // the collaborators may be going down with the scene.
  _closing = true;
  // _closing is already set, so the OnExit calls get null from Top() and DeckPanel(). Nothing sets
  // it back, so both stay null from now on.
  if (FSM* fsm = _fsm.Get()) fsm->StopRunning();
}

void StageUI::OnDestroy() { OnDisable(); }

void StageUI::UseDeckView(bool useDeckV2) {
  MonsterDeckUIV2* v2 = _handV2.Get();
  MonsterDeckUI* v1 = _handV1.Get();
  if (v2) v2->gameObject().SetActive(useDeckV2);
  if (v1) v1->gameObject().SetActive(!useDeckV2);
  // The older deck has no draw pile to shuffle.
  if (ShuffleButton* shuffle = _shuffleButton.Get()) shuffle->gameObject().SetActive(useDeckV2);
  // Only the older hand hands over a scroller; choosing the newer one clears whatever was set
  // before.
  if (MonsterDeckUIViewControl* panel = _deckPanel.Get())
    panel->SetSnapScroller(!useDeckV2 && v1 ? v1->Scroller() : nullptr);
  // Only the chosen view is reported when missing; a screen without the other one is fine.
  if (useDeckV2 ? !v2 : !v1)
    engine::Log::Warning(engine::Format("[StageUI] The screen has no {0} hand view.",
                                        useDeckV2 ? "current" : "older"));
}

void StageUI::Setup(const Collaborators& collaborators) {
  // The pointers are copied, not owned, so the collaborators must outlive their use here. A panel
  // passed in wins over the screen's own.
  _c = collaborators;
  if (!_c.deckPanel) _c.deckPanel = _deckPanel.Get();
  if (!_c.houseWaveController)
    engine::Log::Warning("[StageUI] No house wave controller: the introductions have no data.");
  if (!_c.deckPanel)
    engine::Log::Warning("[StageUI] No card hand panel: the screen switches phases without it.");
}

bool StageUI::BuildMachine(const char* caller) {
  // _states doubles as the "already built" mark. It is not reset when the machine stops, so a
  // second start is refused even then.
  if (_states) {
    engine::Log::Warning(engine::Format(
        "[StageUI] {0}: the screen's machine runs already; a house starts it once.", caller));
    return false;
  }
  _states = std::make_unique<States>(*this);
  FSM& fsm = gameObject().AddComponent<FSM>();
  _fsm = fsm.HandleAs<FSM>();
  States& s = *_states;
  fsm.AddStates({s.newMonster, s.waveIntro, s.deploying, s.gacha, s.hunting, s.houseCleared});
  // A house with an unlock goes newMonster, waveIntro, deploying, hunting, then back to waveIntro
  // for each further wave, and ends in houseCleared, which has no way out.
  fsm.AddTransition(s.newMonster, s.waveIntro, FINISHED);
  fsm.AddTransition(s.waveIntro, s.deploying, FINISHED);
  fsm.AddTransition(s.deploying, s.gacha, OPEN_GACHA);
  fsm.AddTransition(s.gacha, s.deploying, CLOSE_GACHA);
  fsm.AddTransition(s.deploying, s.hunting, START_HUNTING);
  fsm.AddTransition(s.hunting, s.waveIntro, HUNTING_END);
  fsm.AddTransition(s.hunting, s.houseCleared, CLEAR_HOUSE);
  return true;
}

void StageUI::StartFromDeploying() {
  if (!BuildMachine("StartFromDeploying")) return;
  _fsm->StartRunning(_states->deploying);
}

void StageUI::StartFromWaveIntro() {
  if (!BuildMachine("StartFromWaveIntro")) return;
  _fsm->StartRunning(_states->waveIntro);
}

void StageUI::StartFromMonsterUnlock(int monsterId) {
  if (!BuildMachine("StartFromMonsterUnlock")) return;
  // Set before StartRunning because the entered state reads it, and after BuildMachine so that a
  // refused call leaves the earlier id alone.
  _newMonsterId = monsterId;
  _fsm->StartRunning(_states->newMonster);
}

bool StageUI::IsIn(const State& state) const {
  const FSM* fsm = _fsm.Get();
  return fsm && fsm->CurrentState() == &state;
}

void StageUI::SetUIState(StageUIState state) {
  FSM* fsm = _fsm.Get();
  if (!fsm) {
    engine::Log::Warning(engine::Format(
        "[StageUI] SetUIState({0}) before the screen's machine was started; ignored.",
        ToString(state)));
    return;
  }
  switch (state) {
    case StageUIState::HouseClear:
      // Clearing counts only from hunting, the one state with a transition for this event.
      if (IsIn(_states->hunting)) fsm->Event(CLEAR_HOUSE);
      break;
    case StageUIState::Hunting:
      fsm->Event(START_HUNTING);
      break;
    case StageUIState::Deploying:
      // Back from hunting (the next wave, or a reset while the visitors ran): the wave's
      // introduction plays before the hand comes back. A reset while deploying stays put.
      if (IsIn(_states->hunting)) fsm->Event(HUNTING_END);
      break;
    // The machine has no state for the main phase, so the current one stays.
    case StageUIState::HouseMain:
      break;
  }
}

void StageUI::OnMonsterGachaOpen() {
  if (FSM* fsm = _fsm.Get()) fsm->Event(OPEN_GACHA);
}

void StageUI::OnMonsterGachaClose() {
  if (FSM* fsm = _fsm.Get()) fsm->Event(CLOSE_GACHA);
}

std::string_view StageUI::CurrentStateName() const {
  const FSM* fsm = _fsm.Get();
  if (!fsm) return {};
  // With no current state the cast yields null as well, and the name comes back empty.
  if (const auto* state = dynamic_cast<const StageUIMachineState*>(fsm->CurrentState()))
    return state->Name();
  return {};
}

}  // namespace dusk
