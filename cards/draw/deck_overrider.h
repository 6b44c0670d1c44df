#pragma once
// The authored starting decks of particular houses (the tutorial houses deal a fixed set of
// cards rather than the player's collection).
#include <string>
#include <string_view>
#include <vector>

#include "cards/deck/monster_deck_interfaces.h"

namespace engine {
class Archive;
}

namespace dusk {

class MonsterInfoProvider;

struct DeckOverride {
  int houseId = 0;
  std::vector<int> deck;

  void Serialize(engine::Archive& ar);
};

class DeckOverrider final : public IDeckOverrider {
 public:
  static constexpr std::string_view RESOURCE_PATH = "DeckOverrides";

  DeckOverrider() = default;
  explicit DeckOverrider(std::vector<DeckOverride> overrides) : _overrides(std::move(overrides)) {}

  // The deck of the first entry for the house; empty when it has none.
  std::vector<int> GetDeckOverride(int houseId) const override;
  const std::vector<DeckOverride>& Overrides() const { return _overrides; }

  // Reads a content text: a JSON list of {"houseId", "deck"}. An entry that cannot be read is
  // left out; a monster id that `known` has no record of (when given) is left out of its deck,
  // since a card of a kind the game cannot build would sit in the hand unplayable. Each
  // problem is logged naming `fileName`, and added to `problems` when given.
  static DeckOverrider Read(std::string_view text, std::string_view fileName,
                            const MonsterInfoProvider* known = nullptr,
                            std::vector<std::string>* problems = nullptr);
  // The same from a resource; no override at all, with an error, when it is missing or broken.
  static DeckOverrider Load(std::string_view resourcePath = RESOURCE_PATH,
                            const MonsterInfoProvider* known = nullptr);

 private:
  std::vector<DeckOverride> _overrides;
};

}  // namespace dusk
