/*
 * Turns the JSON table of deal rules into one rule list per house and looks those lists up. Load
 * fetches the text and passes it to Read, which checks entry by entry and fills the fields through
 * the Serialize methods. A bad entry or rule costs only itself, and a table that is absent or not
 * a list reads as an empty one. Rules keep their authored positions throughout, because the
 * position ties a rule to its deal.
 */
#include "cards/draw/card_priority.h"

#include <nlohmann/json.hpp>

#include "cards/draw/table_json.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "engine/resources/resources.h"

namespace dusk {

namespace {

using engine::Format;

constexpr const char* kTag = "[CardPriorityDataList]";

using cardtables::Report;

}  // namespace

void CardPriority::Serialize(engine::Archive& ar) {
  // The quoted names are the spellings the content must use, so changing one here stops existing
  // tables from reading.
  ar.Field("priorityType", priorityType,
           {{"None", CardPriorityType::None},
            {"Locate", CardPriorityType::Locate},
            {"FixedId", CardPriorityType::FixedId}});
  ar.Field("fixedMonsterId", fixedMonsterId);
  ar.Field("fixedLocatePlace", fixedLocatePlace,
           {{"Floor", LocatePlaceType::Floor}, {"Wall", LocatePlaceType::Wall}});
}

void HouseCardPriorityData::Serialize(engine::Archive& ar) {
  ar.Field("house", house);
  ar.Field("cardPriorities", cardPriorities);
}

std::vector<CardPriority> CardPriorityDataList::GetCardPriorities(int house) const {
  // Read accepts a second entry for the same house; it shows up in Houses() but this search stops
  // at the first.
  for (const HouseCardPriorityData& data : _houseCardPriorities)
    if (data.house == house) return data.cardPriorities;
  return {};
}

CardPriorityDataList CardPriorityDataList::Read(std::string_view text, std::string_view fileName,
                                                std::vector<std::string>* problems) {
  std::vector<HouseCardPriorityData> houses;
  std::optional<nlohmann::json> table =
      cardtables::ReadList(text, fileName, kTag, "houses", problems);
  if (!table) return CardPriorityDataList();
  const nlohmann::json& root = *table;
  for (size_t i = 0; i < root.size(); ++i) {
    const nlohmann::json& in = root[i];
    const std::string where = Format("{0} {1} (house entry {2})", kTag, fileName, i + 1);
    // The order of the tests matters, since a key may only be looked up on an object that has it.
    // A house written as "3" or 3.5 fails the last test.
    if (!in.is_object() || !in.contains("house") || !in["house"].is_number_integer()) {
      Report(Format("{0}: needs a whole-number \"house\"; the entry is left out.", where),
             problems);
      continue;
    }
    HouseCardPriorityData data;
    data.house = in["house"].get<int>();
    // A house without the key is kept with an empty rule list, and that is not reported.
    if (in.contains("cardPriorities")) {
      const nlohmann::json& rules = in["cardPriorities"];
      if (!rules.is_array()) {
        Report(Format("{0}: \"cardPriorities\" must be a list; the house gets no rules.", where),
               problems);
      } else {
        for (size_t r = 0; r < rules.size(); ++r) {
          const std::string rule = Format("{0} rule {1}", where, r + 1);
          CardPriority priority;
          std::vector<std::string> errors;
          bool ok = engine::FieldsFromJson(rules[r], priority, rule, &errors);
          // An id of 0 or below names no kind, so such a rule is treated like an unreadable one.
          if (ok && priority.priorityType == CardPriorityType::FixedId &&
              priority.fixedMonsterId <= 0) {
            errors.push_back(Format("{0}: a FixedId rule needs a monster id above 0, not {1}", rule,
                                    priority.fixedMonsterId));
            ok = false;
          }
          if (!ok) {
            // The reader has logged these already.
            if (problems) problems->insert(problems->end(), errors.begin(), errors.end());
            Report(Format("{0}: read as a None rule, so the later rules keep their deals.", rule),
                   problems);
            priority = CardPriority::None();
          }
          // Runs for failed rules too. With three rules and the second broken, the list is rule 1,
          // None, rule 3, so the third still serves the third deal.
          data.cardPriorities.push_back(priority);
        }
      }
    }
    houses.push_back(std::move(data));
  }
  return CardPriorityDataList(std::move(houses));
}

CardPriorityDataList CardPriorityDataList::Load(std::string_view resourcePath) {
  std::optional<std::string> text = engine::Resources::LoadText(resourcePath);
  if (!text) {
    engine::Log::Error(
        Format("{0} The card priority table \"{1}\" was not found; every house "
               "deals by its free slots alone.",
               kTag, resourcePath));
    return CardPriorityDataList();
  }
  return Read(*text, engine::Resources::Resolve(resourcePath));
}

}  // namespace dusk
