#pragma once
// The house screen's own machine. Its states follow the house phases: the new-monster panel
// and the wave introduction before deploying, the card hand while deploying, the in-house
// gacha over it, and the house-clear screen at the end. The phases drive it through
// IStageUIStatePresenter; it never tells them anything back.
#include <memory>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "framework/fsm.h"
#include "stage/house_interfaces.h"
#include "stage/ui/deck_ui_parts.h"
#include "stage/ui/deck_ui_view_control.h"
#include "stage/ui/monster_deck_ui.h"
#include "stage/ui/monster_deck_ui_view_control.h"
#include "stage/ui/new_monster_introduction.h"
#include "stage/ui/stage_ui_interfaces.h"
#include "stage/ui/top_ui.h"
#include "stage/ui/wave_intro_ui.h"

namespace dusk {

class StageUI;

// A state of the screen's machine, with the name it goes by in logs and tests.
class StageUIMachineState : public StateOf<StageUI> {
 public:
  using StateOf<StageUI>::StateOf;
  virtual std::string_view Name() const = 0;
};

class StageUI final : public engine::Component, public IStageUIStatePresenter {
 public:
  static constexpr int OPEN_GACHA = 1;
  static constexpr int CLOSE_GACHA = 2;
  static constexpr int START_HUNTING = 3;
  static constexpr int HUNTING_END = 4;
  static constexpr int CLEAR_HOUSE = 5;
  static constexpr int FINISHED = FSM::FINISHED;
  // From this house on the new-monster panel offers the advertisement button.
  static constexpr int FIRST_HOUSE_WITH_AD_INTRODUCTION = 6;

  struct Collaborators {
    // The card hand; null: the screen's own panel, if it has one.
    IDeckUIViewControl* deckPanel = nullptr;
    IHouseWaveController* houseWaveController = nullptr;
    // The developer switch that shortens presentations.
    bool skipCutscenes = false;
  };

  StageUI();
  ~StageUI() override;
  // The machine stops with the screen (a deactivated screen, or the scene going) and is not
  // started again: a house starts it once.
  void OnDisable() override;
  void OnDestroy() override;

  // By the house scene's composition root, before the house starts.
  void Setup(const Collaborators& collaborators);

  // IStageUIStatePresenter
  void SetUIState(StageUIState state) override;
  void StartFromDeploying() override;
  void StartFromWaveIntro() override;
  void StartFromMonsterUnlock(int monsterId) override;
  // By the in-house gacha.
  void OnMonsterGachaOpen();
  void OnMonsterGachaClose();

  // The running state's name ("Deploying", "Hunting"...); empty before the machine starts.
  std::string_view CurrentStateName() const;
  FSM* Machine() const { return _fsm.Get(); }
  int NewMonsterId() const { return _newMonsterId; }

  TopUI* Top() const { return _closing ? nullptr : _topUI.Get(); }
  WaveIntroUI* WaveIntro() const { return _waveIntroUI.Get(); }
  NewMonsterIntroduction* NewMonster() const { return _newMonsterIntroduction.Get(); }
  // Null while the screen is being taken down: its collaborators may be going too.
  IDeckUIViewControl* DeckPanel() const { return _closing ? nullptr : _c.deckPanel; }
  IHouseWaveController* HouseWave() const { return _c.houseWaveController; }

  // The hand views of the screen's panel: the game's hand and the older paged one. The house
  // shows the one its deck talks to (the scene's choice of deck) and switches the other off.
  MonsterDeckUIV2* HandV2() const { return _handV2.Get(); }
  MonsterDeckUI* HandV1() const { return _handV1.Get(); }
  // After the views are initialised, which shows them.
  void UseDeckView(bool useDeckV2);
  ShuffleButton* Shuffle() const { return _shuffleButton.Get(); }
  bool SkipCutscenes() const { return _c.skipCutscenes; }

  void Serialize(engine::Archive& ar) {
    ar.Field("topUI", _topUI);
    ar.Field("waveIntroUI", _waveIntroUI);
    ar.Field("newMonsterIntroduction", _newMonsterIntroduction);
    ar.Field("deckPanel", _deckPanel);
    ar.Field("handV2", _handV2);
    ar.Field("handV1", _handV1);
    ar.Field("shuffleButton", _shuffleButton);
  }

 private:
  struct States;
  // Builds the machine; false (refused) when it was built before.
  bool BuildMachine(const char* caller);
  bool IsIn(const State& state) const;

  engine::Handle<TopUI> _topUI;
  engine::Handle<WaveIntroUI> _waveIntroUI;
  engine::Handle<NewMonsterIntroduction> _newMonsterIntroduction;
  engine::Handle<MonsterDeckUIViewControl> _deckPanel;
  engine::Handle<MonsterDeckUIV2> _handV2;
  engine::Handle<MonsterDeckUI> _handV1;
  engine::Handle<ShuffleButton> _shuffleButton;

  Collaborators _c;
  int _newMonsterId = 0;
  bool _closing = false;
  engine::Handle<FSM> _fsm;
  std::unique_ptr<States> _states;
};

}  // namespace dusk
