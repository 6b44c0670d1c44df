// The house screen's cost per frame as a player sees it while deploying: the top bar, the
// hand panel with three cards sliding into place, the result screens' coin display over it,
// and the kill counter bouncing every frame. Measured: one engine frame (the screens'
// machines, tweens and the interface resolve) plus collecting the draw list.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template_ref.h"
#include "engine/rx/rx.h"
#include "engine/ui/ui_system.h"
#include "stage/ui/coin_ui.h"
#include "stage/ui/monster_deck_ui.h"
#include "stage/ui/stage_ui.h"
#include "stage/ui/stage_ui_components.h"

namespace {

class StillHouse final : public dusk::IHouseWaveController {
 public:
  dusk::HouseWaveData GetCurrent() const override {
    return {.house = 3, .wave = 2, .waveMax = 5, .bossWave = 5, .isFrontierHouse = true};
  }
  void ResetWave() override {}
};

void BM_HouseScreenFrame_Deploying(benchmark::State& state) {
  engine::Engine e;
  dusk::RegisterStageUIComponents(engine::ComponentRegistry::Global());
  engine::ui::UiSystem& ui = engine::ui::UiSystem::Of(e);
  ui.SetScreenSize({540, 960});
  engine::GameObject* stage = engine::TemplateRef("UI/StageUI").Instantiate();
  engine::GameObject* results = engine::TemplateRef("UI/ResultScreens").Instantiate();
  if (!stage || !results) {
    state.SkipWithError("the screen templates do not load");
    return;
  }
  StillHouse house;
  engine::rx::ReactiveProperty<dusk::KillCountData> kills{dusk::KillCountData{0, 40}};
  dusk::StageUI& screen = *stage->GetComponent<dusk::StageUI>();
  screen.Setup({.houseWaveController = &house});
  screen.Top()->Initialize({.killCounts = kills.AsObservable()});
  screen.Top()->SetStageWaveData(house.GetCurrent());
  screen.UseDeckView(true);
  screen.HandV2()->Initialize({});
  results->GetComponentInChildren<dusk::CoinUI>(true)->Initialize(nullptr);
  screen.StartFromDeploying();
  std::vector<dusk::DeckCard> cards = {{0, 1101, 1, 100}, {1, 2101, 2, 90}, {2, 1201, 3, 150}};
  screen.HandV2()->InitializeHand({&cards[0], &cards[1]});
  screen.HandV2()->DrawCard(cards[2]);
  for (int i = 0; i < 30; ++i) e.Frame();

  int k = 0;
  for (auto _ : state) {
    kills.SetValue({++k % 40, 40});
    e.Frame();
    ui.BuildDrawList();
    benchmark::DoNotOptimize(ui.DrawList().Size());
  }
  state.counters["draw_items"] = static_cast<double>(ui.DrawList().Size());
}
BENCHMARK(BM_HouseScreenFrame_Deploying)->Unit(benchmark::kMicrosecond);

}  // namespace
