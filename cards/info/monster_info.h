#pragma once
// The authored record of one monster kind: where it may stand, how strong a level-1 card is,
// the house that brings it, and how it is named and pictured.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/shared_types.h"

namespace engine {
class Archive;
}

namespace dusk {

// The localisation's answer for a term; nothing when it has no translation for it.
using TermTranslator = std::function<std::optional<std::string>(std::string_view term)>;

struct MonsterInfo {
  // Records switched off stay in the content but take no part in the game.
  bool availableInGame = true;
  // Names the kind's cards, templates and collection entry alike.
  int id = 0;
  LocatePlaceType locatePlaceType = LocatePlaceType::Floor;
  // Power of a level-1 card; higher levels derive theirs from it.
  int defaultPower = 100;
  // Fixed and untranslated: what analytics call the monster.
  std::string name;
  // Localisation terms of the displayed name; the iOS one may be empty.
  std::string nameTerm;
  std::string nameTerm_ios;
  // Shown when the localisation has no text for the term, so a missing translation never
  // leaves a card without a name.
  std::string displayName;
  // Picture resource paths; the iOS one may be empty.
  std::string portrait;
  std::string portrait_ios;
  // The house whose start unlocks the kind.
  int unlockHouse = 0;

  // The displayed name: the iOS term's translation on iOS when that term is set, otherwise
  // the general term's. A term without translation falls back to the general term, then to
  // `displayName`.
  std::string GetName(const TermTranslator& translate, bool onIos = false) const;
  const std::string& GetEventName() const { return name; }
  const std::string& GetPortrait(bool onIos = false) const;

  void Serialize(engine::Archive& ar);

  bool operator==(const MonsterInfo&) const = default;
};

}  // namespace dusk
