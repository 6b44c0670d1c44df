#pragma once
// The player's card collection as it is saved: spare cards, levels and unlocked kinds.
#include <map>
#include <set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace dusk {

struct DeckData {
  // One entry per spare card owned, holding the card's monster id, in the order won.
  std::vector<int> deckList;
  // Kept in the saved record, never used.
  int cardOpenPoint = 0;
  // Card level by monster id; a kind without an entry is at level 1.
  std::map<int, int> level;
  std::set<int> unlockedIds;

  bool operator==(const DeckData&) const = default;
};

// As the save-file store keeps it:
//   {"deckList": [1101, 1201], "cardOpenPoint": 0, "level": [[1101, 2]], "unlockedIds": [1101]}
// Reading is strict: a missing field, a value of another type, a number that is not a whole
// 32-bit one or a level below 1 throws, so the store treats the record as unreadable and keeps
// it instead of the game half-reading it.
void to_json(nlohmann::json& out, const DeckData& data);
void from_json(const nlohmann::json& in, DeckData& data);

}  // namespace dusk
