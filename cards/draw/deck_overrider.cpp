/*
 * Reads the fixed decks that replace the player's collection in particular houses and looks them
 * up by house number. Load fetches the resource and Read turns it into entries, dropping what
 * cannot be used while keeping the rest in file order. An empty deck is also the answer for a
 * house without an entry.
 */
#include "cards/draw/deck_overrider.h"

#include <nlohmann/json.hpp>

#include "cards/draw/table_json.h"

#include "cards/info/monster_info_provider.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "engine/resources/resources.h"

namespace dusk {

namespace {

using engine::Format;

constexpr const char* kTag = "[DeckOverrider]";

using cardtables::Report;

}  // namespace

void DeckOverride::Serialize(engine::Archive& ar) {
  ar.Field("houseId", houseId);
  ar.Field("deck", deck);
}

std::vector<int> DeckOverrider::GetDeckOverride(int houseId) const {
  // With two entries for one house the earlier one wins.
  for (const DeckOverride& entry : _overrides)
    if (entry.houseId == houseId) return entry.deck;
  return {};
}

DeckOverrider DeckOverrider::Read(std::string_view text, std::string_view fileName,
                                  const MonsterInfoProvider* known,
                                  std::vector<std::string>* problems) {
  std::optional<nlohmann::json> table =
      cardtables::ReadList(text, fileName, kTag, "house decks", problems);
  if (!table) return DeckOverrider();
  const nlohmann::json& root = *table;
  std::vector<DeckOverride> overrides;
  for (size_t i = 0; i < root.size(); ++i) {
    const std::string where = Format("{0} {1} (entry {2})", kTag, fileName, i + 1);
    DeckOverride entry;
    std::vector<std::string> errors;
    // Tested apart from the field reading, so an entry without the key cannot pass as one for
    // house 0, the default.
    const bool hasHouse = root[i].is_object() && root[i].contains("houseId");
    // The reader stands first in the condition, so its errors are collected even when the house is
    // missing.
    if (!engine::FieldsFromJson(root[i], entry, where, &errors) || !hasHouse) {
      // The reader has logged these already.
      if (problems) problems->insert(problems->end(), errors.begin(), errors.end());
      Report(Format("{0}: needs a \"houseId\" and a list of monster ids in \"deck\"; the entry is "
                    "left out.",
                    where),
             problems);
      continue;
    }
    // Without `known` only ids of 0 or below go. With a `known` that lacks 99, the deck 3, 0, 3,
    // 99 becomes 3, 3 after two reports: repeated ids are separate cards and stay.
    std::erase_if(entry.deck, [&](int monsterId) {
      const bool unknown = monsterId <= 0 || (known && !known->FindMonsterInfo(monsterId));
      if (unknown)
        Report(Format("{0}: monster {1} has no record; its card is left out of house {2}'s deck.",
                      where, monsterId, entry.houseId),
               problems);
      return unknown;
    });
    // Kept even if the filter emptied the deck; GetDeckOverride then answers as if the house had
    // no entry.
    overrides.push_back(std::move(entry));
  }
  return DeckOverrider(std::move(overrides));
}

DeckOverrider DeckOverrider::Load(std::string_view resourcePath, const MonsterInfoProvider* known) {
  std::optional<std::string> text = engine::Resources::LoadText(resourcePath);
  if (!text) {
    engine::Log::Error(
        Format("{0} The deck overrides \"{1}\" were not found; every house deals "
               "the player's own collection.",
               kTag, resourcePath));
    return DeckOverrider();
  }
  return Read(*text, engine::Resources::Resolve(resourcePath), known);
}

}  // namespace dusk
