#include "stage/ui/monster_card_ui_data.h"

#include "cards/info/monster_info_provider.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/localization.h"

namespace dusk {

void MonsterCardUIData::Serialize(engine::Archive& ar) {
  ar.Field("name", name);
  ar.Field("portrait", portrait);
  ar.Field("locatePlaceType", locatePlaceType,
           {{"Floor", LocatePlaceType::Floor}, {"Wall", LocatePlaceType::Wall}});
  ar.Field("card", card);
  ar.Field("cardLocked", cardLocked);
}

namespace {

TermTranslator CurrentTranslator() {
  engine::Engine* engine = engine::Engine::Current();
  // Without a running engine the translator is an empty function, and GetName receives it as such.
  if (!engine) return {};
  const engine::ui::Localization& localization = engine::ui::Localization::Of(*engine);
  // The localization is held by reference, so the translator must not outlive the engine. A
  // missing term gives nullopt, which tells it apart from a translated one.
  return [&localization](std::string_view term) -> std::optional<std::string> {
    if (!localization.HasTerm(term)) return std::nullopt;
    return localization.Translate(term);
  };
}

void FillFromRecord(const MonsterInfo& record, MonsterCardUIData& out) {
  out.name = record.GetName(CurrentTranslator());
  out.portrait = record.GetPortrait();
  out.locatePlaceType = record.locatePlaceType;
}

}  // namespace

MonsterCardUIData MonsterCardUIDataProvider::GetUIData(int monsterId) const {
  const MonsterInfo* record =
      _monsterInfoProvider ? _monsterInfoProvider->FindMonsterInfo(monsterId) : nullptr;
  for (const Data& entry : _data) {
    if (entry.id != monsterId) continue;
    // Works on a copy, so the record's values don't overwrite the authored entry.
    MonsterCardUIData data = entry.monsterCardUIData;
    const MonsterInfo* source = record;
    if (!source && _monsterInfoProvider && !_monsterInfoProvider->GetEveryMonsterInfo().empty())
      source = &_monsterInfoProvider->GetEveryMonsterInfo().front();
    if (source) FillFromRecord(*source, data);
    return data;
  }
  if (record) {
    MonsterCardUIData data;
    FillFromRecord(*record, data);
    return data;
  }
  engine::Log::Warning(engine::Format(
      "[MonsterCardUIDataProvider] No card data and no record for monster {0}.", monsterId));
  if (!_data.empty()) return _data.front().monsterCardUIData;
  return {};
}

}  // namespace dusk
