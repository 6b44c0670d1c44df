#pragma once
// The top bar of the house screen: the house name, the wave bar, the kill counter, the reset
// button offered while the visitors run, and the button back to the world map.
#include <functional>
#include <optional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/rx/rx.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "stage/house_interfaces.h"
#include "stage/ui/stage_ui_interfaces.h"
#include "stage/ui/wave_ui.h"
#include "stage/wave/wave_interfaces.h"

namespace dusk {

class TopUI final : public engine::Component,
                    public IStageWaveDataPresenter,
                    public IHuntingResetUI {
 public:
  static constexpr const char* kResetShowingFlag = "isShowing";
  static constexpr const char* kBonusHouseTerm = "Stage/UI/bonusHouse";
  static constexpr const char* kHouseIdParameter = "house_id";
  // A player may leave the frontier house for the map only from this house on.
  static constexpr int FIRST_FRONTIER_HOUSE_WITH_MAP = 7;

  struct Collaborators {
    // The wave manager's kills of the current wave: the value now, then every change.
    std::optional<engine::rx::Observable<KillCountData>> killCounts;
    IResetController* resetController = nullptr;
    // The house play controller's way back to the map.
    std::function<void()> returnToWorldMap;
  };

  // By the house scene's composition root, once.
  void Initialize(const Collaborators& collaborators);

  // IStageWaveDataPresenter
  void SetStageWaveData(const HouseWaveData& data) override;
  // IHuntingResetUI: the reset button.
  void Show() override;
  void Hide() override;

  // The whole bar, for the screens that cover it.
  void ShowBar();
  void HideBar();
  bool IsBarShown() const;

  // Whether the rule lets the player leave this house for the map now.
  static bool IsWorldMapButtonShown(const HouseWaveData& data);

  engine::ui::Text* KillCountText() const { return _killCountText.Get(); }
  engine::ui::Text* HouseNameText() const { return _houseNameText.Get(); }
  WaveUI* Waves() const { return _waveUI.Get(); }
  engine::ui::Button* ResetButton() const { return _resetButton.Get(); }
  engine::ui::Button* WorldMapButton() const { return _worldMapButton.Get(); }
  bool IsKillCountBouncing() const { return _killCountBounce.IsActive(); }

  void Serialize(engine::Archive& ar) {
    ar.Field("bar", _bar);
    ar.Field("killCountText", _killCountText);
    ar.Field("houseNameText", _houseNameText);
    ar.Field("waveUI", _waveUI);
    ar.Field("resetButton", _resetButton);
    ar.Field("resetButtonAnimator", _resetButtonAnimator);
    ar.Field("worldMapButton", _worldMapButton);
  }

 private:
  void ShowKillCount(const KillCountData& data);
  void SetResetShowing(bool showing);

  engine::Handle<engine::GameObject> _bar;
  engine::Handle<engine::ui::Text> _killCountText;
  engine::Handle<engine::ui::Text> _houseNameText;
  engine::Handle<WaveUI> _waveUI;
  engine::Handle<engine::ui::Button> _resetButton;
  engine::Handle<engine::Animator> _resetButtonAnimator;
  engine::Handle<engine::ui::Button> _worldMapButton;

  bool _initialized = false;
  IResetController* _resetController = nullptr;
  std::function<void()> _returnToWorldMap;
  // The house-name text's own term, put back after a bonus house showed its title.
  std::string _houseNameTerm;
  bool _houseNameTermKept = false;
  engine::Tween _killCountBounce;
};

}  // namespace dusk
