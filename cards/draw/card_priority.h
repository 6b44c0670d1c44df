#pragma once
// The designers' rules for the first cards a house deals: per house, which card each of the
// first deals should be, either a kind named outright or any kind for a place.
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/shared_types.h"

namespace engine {
class Archive;
}

namespace dusk {

enum class CardPriorityType : int32_t { None = 0, Locate = 1, FixedId = 2 };

struct CardPriority {
  CardPriorityType priorityType = CardPriorityType::None;
  // For FixedId: the wanted kind; 0 otherwise.
  int fixedMonsterId = 0;
  // For Locate: the wanted place; Floor otherwise.
  LocatePlaceType fixedLocatePlace = LocatePlaceType::Floor;

  static CardPriority Location(LocatePlaceType place) {
    return {CardPriorityType::Locate, 0, place};
  }
  static CardPriority None() { return {}; }
  static CardPriority Fixed(int monsterId) {
    return {CardPriorityType::FixedId, monsterId, LocatePlaceType::Floor};
  }

  void Serialize(engine::Archive& ar);

  bool operator==(const CardPriority&) const = default;
};

struct HouseCardPriorityData {
  int house = 0;
  // Rule i (from 1) is for the i-th card dealt in the house; the first-hand rules serve the
  // first hand together.
  std::vector<CardPriority> cardPriorities;

  void Serialize(engine::Archive& ar);
};

// The authored table of every house's rules.
class CardPriorityDataList {
 public:
  // The content file the house scenes use.
  static constexpr std::string_view RESOURCE_PATH = "CardPriorityDataList";

  CardPriorityDataList() = default;
  explicit CardPriorityDataList(std::vector<HouseCardPriorityData> houses)
      : _houseCardPriorities(std::move(houses)) {}

  // A copy of the rules of the first entry for `house`; empty when the house has none.
  std::vector<CardPriority> GetCardPriorities(int house) const;
  const std::vector<HouseCardPriorityData>& Houses() const { return _houseCardPriorities; }

  // Reads a content text: a JSON list of {"house", "cardPriorities"}. Problems are logged
  // (and added to `problems` when given) naming `fileName`: an entry that cannot be read is
  // left out; a rule that cannot be read becomes a None rule, so the rules after it still
  // apply to the deal they were written for.
  static CardPriorityDataList Read(std::string_view text, std::string_view fileName,
                                   std::vector<std::string>* problems = nullptr);
  // The same from a resource; an empty table, with an error, when it is missing or broken.
  static CardPriorityDataList Load(std::string_view resourcePath = RESOURCE_PATH);

 private:
  std::vector<HouseCardPriorityData> _houseCardPriorities;
};

}  // namespace dusk
