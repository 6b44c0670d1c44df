/*
 * Puts the component types of the house and result screens into the registry, together with the
 * toolkit, animation and deployment components they build on. Each type is paired with a string,
 * and that string is what an interface template uses to ask for it, so registration has to come
 * before such a template is built.
 */
#include "stage/ui/stage_ui_components.h"

#include "cards/card_components.h"
#include "engine/anim/anim_components.h"
#include "engine/resources/component_registry.h"
#include "engine/ui/ui_components.h"
#include "stage/ui/coin_conveyor.h"
#include "stage/ui/coin_ui.h"
#include "stage/ui/deck_ui_parts.h"
#include "stage/ui/fail_ui.h"
#include "stage/ui/house_clear_ui.h"
#include "stage/ui/monster_card.h"
#include "stage/ui/monster_card_page.h"
#include "stage/ui/monster_card_ui_data.h"
#include "stage/ui/monster_deck_ui.h"
#include "stage/ui/monster_deck_ui_view_control.h"
#include "stage/ui/monster_play_card.h"
#include "stage/ui/new_monster_introduction.h"
#include "stage/ui/stage_clear_parts.h"
#include "stage/ui/stage_ui.h"
#include "stage/ui/top_ui.h"
#include "stage/ui/wave_clear_ui.h"
#include "stage/ui/wave_intro_ui.h"
#include "stage/ui/wave_ui.h"

namespace dusk {

// The strings are keys shared with authored data. Renaming a class is harmless as long as its
// string stays; changing a string breaks the templates that name it.
void RegisterStageUIComponents(engine::ComponentRegistry& registry) {
  // The screens are made of the toolkit's parts and animated by animators.
  engine::ui::RegisterUiComponents(registry);
  engine::RegisterAnimComponents(registry);
  registry.Register<StageUI>("StageUI");
  // The hand cards drag their monsters; placed monsters can be picked.
  RegisterDeploymentComponents(registry);
  registry.Register<TopUI>("TopUI");
  // Used in two places: the top bar and the wave introduction each hold one and fill it from the
  // same house data.
  registry.Register<WaveUI>("WaveUI");
  registry.Register<WaveUISlot>("WaveUISlot");
  registry.Register<WaveIntroUI>("WaveIntroUI");
  registry.Register<NewMonsterIntroduction>("NewMonsterIntroduction");
  registry.Register<NewMonsterCardView>("NewMonsterCardView");
  registry.Register<MonsterCardUIDataProvider>("MonsterCardUIDataProvider");
  registry.Register<MonsterDeckUIViewControl>("MonsterDeckUIViewControl");
  // Both hand views are registered because the choice between them is made at run time by
  // StageUI::UseDeckView, so one screen may contain both.
  registry.Register<MonsterDeckUIV2>("MonsterDeckUIV2");
  registry.Register<MonsterDeckUI>("MonsterDeckUI");
  registry.Register<MonsterCardPage>("MonsterCardPage");
  registry.Register<MonsterPlayCard>("MonsterPlayCard");
  registry.Register<MonsterCardV2>("MonsterCardV2");
  registry.Register<MonsterCardV1>("MonsterCardV1");
  registry.Register<MonsterCardCountViewer>("MonsterCardCountViewer");
  registry.Register<MonsterCardLevelViewer>("MonsterCardLevelViewer");
  registry.Register<MonsterDeckUIParentSizeModifier>("MonsterDeckUIParentSizeModifier");
  // Active only with the newer hand; UseDeckView switches its object off for the older one.
  registry.Register<ShuffleButton>("ShuffleButton");
  registry.Register<HouseClearUI>("HouseClearUI");
  registry.Register<StageClearStar>("StageClearStar");
  registry.Register<StageClearUI_NextStage>("StageClearUI_NextStage");
  registry.Register<StageClearUI_JustEarnButton>("StageClearUI_JustEarnButton");
  registry.Register<StageClearUI_RewardButtons>("StageClearUI_RewardButtons");
  // Shows nothing itself and reports closed from inside Show, so a listener must subscribe before
  // calling it.
  registry.Register<WaveClearUI>("WaveClearUI");
  registry.Register<FailUI>("FailUI");
  registry.Register<CoinUI>("CoinUI");
  registry.Register<CoinConveyor>("CoinConveyor");
}

}  // namespace dusk
