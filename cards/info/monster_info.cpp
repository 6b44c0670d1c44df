/*
 * Resolves a monster's displayed name and picture, preferring the iOS variants when asked, and
 * maps the record's fields to the content.
 */
#include "cards/info/monster_info.h"

#include "engine/resources/archive.h"

namespace dusk {

namespace {

std::optional<std::string> Translate(const TermTranslator& translate, const std::string& term) {
  // An unset term or translator counts as untranslated; calling an empty std::function would
  // throw.
  if (term.empty() || !translate) return std::nullopt;
  return translate(term);
}

}  // namespace

std::string MonsterInfo::GetName(const TermTranslator& translate, bool onIos) const {
  // A set iOS term without a translation falls through to the general term.
  if (onIos && !nameTerm_ios.empty()) {
    if (std::optional<std::string> text = Translate(translate, nameTerm_ios)) return *text;
  }
  if (std::optional<std::string> text = Translate(translate, nameTerm)) return *text;
  return displayName;
}

const std::string& MonsterInfo::GetPortrait(bool onIos) const {
  // Returns a reference into the record, valid only while the record lives.
  if (onIos && !portrait_ios.empty()) return portrait_ios;
  return portrait;
}

void MonsterInfo::Serialize(engine::Archive& ar) {
  ar.Field("availableInGame", availableInGame);
  ar.Field("id", id);
  ar.Field("locatePlaceType", locatePlaceType,
           {{"Floor", LocatePlaceType::Floor}, {"Wall", LocatePlaceType::Wall}});
  ar.Field("defaultPower", defaultPower);
  ar.Field("name", name);
  ar.Field("nameTerm", nameTerm);
  ar.Field("nameTerm_ios", nameTerm_ios);
  ar.Field("displayName", displayName);
  ar.Field("portrait", portrait);
  ar.Field("portrait_ios", portrait_ios);
  ar.Field("unlockHouse", unlockHouse);
}

}  // namespace dusk
