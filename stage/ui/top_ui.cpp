/*
 * Fills the top bar from two sources: house data pushed in through SetStageWaveData, and kill
 * counts followed by a subscription made in Initialize. Initialize also wires the two buttons to
 * their collaborators and starts with the reset button off; Show and Hide then switch that button
 * alone, while ShowBar and HideBar act on the whole bar. Missing parts are skipped, so a partly
 * authored bar still works.
 */
#include "stage/ui/top_ui.h"

#include <string>

#include "engine/core/log.h"
#include "stage/ui/ui_bounce.h"

namespace dusk {

void TopUI::Initialize(const Collaborators& collaborators) {
  if (_initialized) {
    engine::Log::Warning("[TopUI] Initialize called twice; the first binding stays.");
    return;
  }
  _initialized = true;
  _resetController = collaborators.resetController;
  _returnToWorldMap = collaborators.returnToWorldMap;

  if (collaborators.killCounts) {
    // Tied to this component because the callback captures this. The current count arrives on
    // subscribing, so the authored text is replaced at once.
    engine::rx::AddTo(
        collaborators.killCounts->Subscribe([this](const KillCountData& d) { ShowKillCount(d); }),
        *this);
  } else {
    engine::Log::Warning("[TopUI] No kill counts to follow; the counter stays as authored.");
  }

  if (engine::ui::Button* reset = _resetButton.Get()) {
    engine::rx::AddTo(reset->OnClick().Subscribe([this] {
      // Checked on each click, so a button without a controller simply does nothing.
      if (_resetController) _resetController->ResetStage();
    }),
                      *this);
  } else {
    engine::Log::Warning(engine::Format("[TopUI] {0} has no reset button.", gameObject().Name()));
  }
  if (engine::ui::Button* map = _worldMapButton.Get()) {
    engine::rx::AddTo(map->OnClick().Subscribe([this] {
      if (_returnToWorldMap) _returnToWorldMap();
    }),
                      *this);
  } else {
    engine::Log::Warning(
        engine::Format("[TopUI] {0} has no world-map button.", gameObject().Name()));
  }
  // Offered only while the visitors run: the hunting phase shows it.
  SetResetShowing(false);
  if (!_resetController) engine::Log::Warning("[TopUI] No reset controller: reset does nothing.");
  if (!_returnToWorldMap)
    engine::Log::Warning("[TopUI] No way back to the world map: its button does nothing.");
}

void TopUI::ShowKillCount(const KillCountData& data) {
  engine::ui::Text* text = _killCountText.Get();
  if (!text) return;
  text->SetText(engine::Format("{0}/{1}", data.killCount, data.totalEnemyCount));
  BounceCounter(_killCountBounce, text->transform());
}

bool TopUI::IsWorldMapButtonShown(const HouseWaveData& data) {
  // Frontier house 6 hides the button and frontier house 7 shows it; outside the frontier it is
  // shown whatever the number.
  return !(data.isFrontierHouse && data.house < FIRST_FRONTIER_HOUSE_WITH_MAP);
}

void TopUI::SetStageWaveData(const HouseWaveData& data) {
  if (engine::ui::Text* name = _houseNameText.Get()) {
    // The authored term is saved before the first change. If a bonus house comes first and house
    // 12 next, the saved term is put back and its house_id becomes "12".
    if (!_houseNameTermKept) {
      _houseNameTerm = name->term;
      _houseNameTermKept = true;
    }
    if (data.isBonusStage) {
      name->SetTerm(kBonusHouseTerm);
    } else {
      if (!_houseNameTerm.empty() && name->term != _houseNameTerm) name->SetTerm(_houseNameTerm);
      name->SetParameter(kHouseIdParameter, std::to_string(data.house));
    }
  }
  if (WaveUI* waves = _waveUI.Get()) {
    waves->SetWaveMax(data.waveMax);
    waves->SetBossWave(data.bossWave);
    waves->SetCurrentWave(data.wave);
  }
  if (engine::ui::Button* map = _worldMapButton.Get())
    map->gameObject().SetActive(IsWorldMapButtonShown(data));
}

void TopUI::SetResetShowing(bool showing) {
  if (engine::Animator* animator = _resetButtonAnimator.Get())
    animator->SetBool(kResetShowingFlag, showing);
  // Set apart from the animator flag, so the button cannot be pressed while hidden or when no
  // animator is present.
  if (engine::ui::Button* reset = _resetButton.Get()) reset->SetInteractable(showing);
}

void TopUI::Show() { SetResetShowing(true); }
void TopUI::Hide() { SetResetShowing(false); }

void TopUI::ShowBar() {
  if (engine::GameObject* bar = _bar.Get()) bar->SetActive(true);
}
void TopUI::HideBar() {
  if (engine::GameObject* bar = _bar.Get()) bar->SetActive(false);
}
bool TopUI::IsBarShown() const {
  const engine::GameObject* bar = _bar.Get();
  // A missing bar counts as not shown. Only the bar's own switch is read, not whether its parents
  // are active.
  return bar && bar->ActiveSelf();
}

}  // namespace dusk
