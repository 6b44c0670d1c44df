/*
 * Converts the saved card collection to and from JSON. Writing builds one object with four fields.
 * Reading passes each field through small checking helpers that throw a std::runtime_error naming
 * the field, and it fills a local DeckData that replaces the caller's only once everything has
 * been accepted.
 */
#include "cards/collection/deck_data.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/format.h"

namespace dusk {

namespace {

using engine::Format;

[[noreturn]] void Fail(std::string_view where, std::string_view what) {
  throw std::runtime_error(Format("{0}: {1}", where, what));
}

// The returned reference points into the parsed document, so it must not outlive it.
const nlohmann::json& Member(const nlohmann::json& in, const char* name) {
  auto it = in.find(name);
  if (it == in.end()) Fail(name, "missing");
  return *it;
}

// nlohmann would turn 2.7 into 2 and 5000000000 into garbage; a saved id or count is never
// either, so such a value means the record is not ours to trust.
int WholeNumber(const nlohmann::json& v, std::string_view where) {
  // is_number_integer is also true for unsigned values, so the two storage kinds are told apart
  // below and each is read in its own 64-bit type before the range test. 5000000000 is read whole,
  // exceeds 2147483647 and ends in the out-of-range failure.
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      uint64_t u = v.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(u);
    } else {
      int64_t s = v.get<int64_t>();
      if (std::in_range<int>(s)) return static_cast<int>(s);
    }
    Fail(where, Format("{0} is out of range", v.dump()));
  }
  // A float lands here even when it has no fraction, so 2.0 is refused as well as 2.7.
  Fail(where, Format("expected a whole number, got {0}", v.dump()));
}

const nlohmann::json& List(const nlohmann::json& v, std::string_view where) {
  if (!v.is_array()) Fail(where, Format("expected a list, got {0}", v.type_name()));
  return v;
}

}  // namespace

void to_json(nlohmann::json& out, const DeckData& data) {
  nlohmann::json levels = nlohmann::json::array();
  // JSON object keys can only be strings, so the integer ids travel as pairs: a map of 1101 to 2
  // becomes [[1101, 2]].
  for (const auto& [id, lv] : data.level) levels.push_back(nlohmann::json::array({id, lv}));
  out = nlohmann::json{{"deckList", data.deckList},
                       {"cardOpenPoint", data.cardOpenPoint},
                       {"level", std::move(levels)},
                       {"unlockedIds", data.unlockedIds}};
}

void from_json(const nlohmann::json& in, DeckData& data) {
  if (!in.is_object()) Fail("deck_data", Format("expected an object, got {0}", in.type_name()));
  DeckData read;
  for (const nlohmann::json& v : List(Member(in, "deckList"), "deckList"))
    read.deckList.push_back(WholeNumber(v, "deckList"));
  read.cardOpenPoint = WholeNumber(Member(in, "cardOpenPoint"), "cardOpenPoint");
  for (const nlohmann::json& pair : List(Member(in, "level"), "level")) {
    if (!pair.is_array() || pair.size() != 2)
      Fail("level", Format("expected [monster id, level], got {0}", pair.dump()));
    const int id = WholeNumber(pair[0], "level");
    const int lv = WholeNumber(pair[1], "level");
    if (lv < 1) Fail("level", Format("monster {0} has level {1}, below 1", id, lv));
    // If an id appears twice, the later pair wins.
    read.level[id] = lv;
  }
  for (const nlohmann::json& v : List(Member(in, "unlockedIds"), "unlockedIds"))
    read.unlockedIds.insert(WholeNumber(v, "unlockedIds"));
  // Reached only when nothing threw, so a failed read leaves the caller's data as it was.
  data = std::move(read);
}

}  // namespace dusk
