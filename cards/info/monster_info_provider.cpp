/*
 * Turns a JSON list of monster records into one filtered, sorted vector and answers lookups by
 * scanning it from the front. Initialize loads the text, ReadRecords parses and checks it record
 * by record, and Fill drops the switched-off records, sorts the rest and stores them;
 * InitializeWith goes straight to Fill. The vector is filled once, guarded by _isInitialized,
 * because lookups hand out pointers into it. Until then it is empty, so lookups answer with null,
 * nothing or the defaults.
 */
#include "cards/info/monster_info_provider.h"

#include <algorithm>
#include <set>

#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "engine/resources/resources.h"

namespace dusk {

namespace {

using engine::Format;
using engine::Log;

constexpr const char* kTag = "[MonsterInfoProvider]";

// Logs first and moves last: once `line` has gone into `problems` it no longer holds the message.
void Report(bool isError, std::string line, std::vector<std::string>* problems) {
  if (isError) {
    Log::Error(line);
  } else {
    Log::Warning(line);
  }
  if (problems) problems->push_back(std::move(line));
}

// Where each element of the outermost list starts, so that a bad record can be pointed at in
// the file; the parsed JSON keeps no positions. Only called on text that parsed, so brackets
// balance and strings close.
std::vector<size_t> TopLevelElementOffsets(std::string_view text) {
  std::vector<size_t> offsets;
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  // Set by the outer '[' and by commas at depth 1, cleared by the next element's first character,
  // so each element gives one offset. For `[{"a":1}, 7]` the result is 1 and 10: the comma at 8
  // sets the flag again and the blank at 9 is skipped.
  bool expectElement = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Brackets and commas inside a string are plain text and must not move the depth. The escape
    // flag covers exactly one character, so `\"` does not close the string while the quote after
    // `\\` does.
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    // Must come before the switch: an element that opens with a bracket has to be recorded while
    // the depth is still 1. The test for ']' keeps an empty list from yielding an offset.
    if (depth == 1 && expectElement && c != ']') {
      offsets.push_back(i);
      expectElement = false;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        ++depth;
        if (depth == 1) expectElement = c == '[';
        break;
      case ']':
      case '}':
        --depth;
        break;
      case ',':
        if (depth == 1) expectElement = true;
        break;
      default:
        break;
    }
  }
  return offsets;
}

// Checks the values that read with the right type but mean nothing to the game.
bool CheckValues(const nlohmann::json& in, const MonsterInfo& info, std::string_view source,
                 std::vector<std::string>* problems) {
  bool ok = true;
  // Notes the fault and carries on instead of returning, so one load reports every wrong field of
  // a record.
  auto fail = [&](std::string_view field, std::string_view message) {
    Report(true, Format("{0}: {1}: {2}", source, field, message), problems);
    ok = false;
  };
  // Presence is asked of the JSON, because the field in `info` holds some value whether or not the
  // content gave one. An id must be above 0, whereas unlock house 0 is accepted below.
  if (!in.contains("id")) {
    fail("id", "missing; every record needs its monster id");
  } else if (info.id <= 0) {
    fail("id", Format("{0} is not a monster id (a positive whole number)", info.id));
  }
  if (!in.contains("unlockHouse")) {
    fail("unlockHouse", "missing; every record needs the house that unlocks it");
  } else if (info.unlockHouse < 0) {
    fail("unlockHouse", Format("{0} is not a house number", info.unlockHouse));
  }
  // An enum variable can hold a number that matches none of its named values, so both legal ones
  // are compared by name.
  if (info.locatePlaceType != LocatePlaceType::Floor &&
      info.locatePlaceType != LocatePlaceType::Wall) {
    fail("locatePlaceType",
         Format("{0} is neither Floor (0) nor Wall (1)", static_cast<int>(info.locatePlaceType)));
  }
  if (info.defaultPower < 0) {
    fail("defaultPower", Format("{0} is below 0", info.defaultPower));
  }
  return ok;
}

}  // namespace

void MonsterInfoProvider::Initialize() { Initialize(RESOURCE_PATH); }

void MonsterInfoProvider::Initialize(std::string_view resourcePath) {
  if (_isInitialized) {
    Log::Warning(Format("{0} The monster records are already loaded; \"{1}\" is not read.", kTag,
                        resourcePath));
    return;
  }
  std::optional<std::string> text = engine::Resources::LoadText(resourcePath);
  if (!text) {
    Log::Error(
        Format("{0} The monster records \"{1}\" were not found in {2}; no monster kind is "
               "known.",
               kTag, resourcePath, engine::Resources::Root()));
    // Filling with nothing still marks the provider as initialised. A later Initialize is
    // therefore refused instead of trying again, and lookups by id give their defaults.
    Fill({});
    return;
  }
  // The resolved name only serves the messages; the text itself is already loaded.
  std::vector<MonsterInfo> records = ReadRecords(*text, engine::Resources::Resolve(resourcePath));
  // Counts records that could be read, before Fill filters them. Content whose records are all
  // switched off therefore raises no error here, though the list ends up empty too.
  if (records.empty())
    Log::Error(Format("{0} \"{1}\" holds no readable monster record; no monster kind is known.",
                      kTag, resourcePath));
  Fill(std::move(records));
}

void MonsterInfoProvider::InitializeWith(std::vector<MonsterInfo> records) {
  if (_isInitialized) {
    Log::Warning(
        Format("{0} The monster records are already loaded; the new ones are ignored.", kTag));
    return;
  }
  Fill(std::move(records));
}

void MonsterInfoProvider::Fill(std::vector<MonsterInfo> records) {
  // Filtering comes first, so a switched-off record neither sets off the duplicate warning below
  // nor hides an active record with the same id.
  std::erase_if(records, [](const MonsterInfo& info) { return !info.availableInGame; });
  // The sort must be stable to keep content order within a house: ids 7, 4, 9 with unlock houses
  // 3, 1, 3 become 4, 7, 9. Lookups that take the first match rely on this order.
  std::stable_sort(records.begin(), records.end(), [](const MonsterInfo& a, const MonsterInfo& b) {
    return a.unlockHouse < b.unlockHouse;
  });
  std::set<int> seen;
  // Duplicates are reported but stay in the list. A search by id stops at the first: with id 7 at
  // houses 2 and 5, the record for house 2 answers.
  for (const MonsterInfo& info : records) {
    if (!seen.insert(info.id).second)
      Log::Warning(
          Format("{0} Monster {1} has more than one record; every lookup answers with "
                 "the first by unlock house.",
                 kTag, info.id));
  }
  _monsterInfoList = std::move(records);
  _isInitialized = true;
}

std::vector<MonsterInfo> MonsterInfoProvider::ReadRecords(std::string_view text,
                                                          std::string_view fileName,
                                                          std::vector<std::string>* problems) {
  std::vector<MonsterInfo> records;
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser counts bytes from 1 while PositionOf takes an offset from 0, so byte 1 becomes
    // offset 0. A byte of 0 is kept as it is, since subtracting from an unsigned zero would wrap
    // round.
    engine::TextPosition pos = engine::PositionOf(text, e.byte > 0 ? e.byte - 1 : 0);
    Report(true,
           Format("{0} Malformed JSON in {1} at line {2}, column {3}: {4}", kTag, fileName,
                  pos.line, pos.column, e.what()),
           problems);
    return records;
  }
  if (!root.is_array()) {
    Report(true,
           Format("{0} {1} must hold a list of monster records, not {2}.", kTag, fileName,
                  root.type_name()),
           problems);
    return records;
  }

  const std::vector<size_t> offsets = TopLevelElementOffsets(text);
  // Offsets are matched to records by index, which only holds when both counts agree. Otherwise
  // the messages fall back to the record number, counted from 1.
  const bool havePositions = offsets.size() == root.size();
  records.reserve(root.size());
  for (size_t i = 0; i < root.size(); ++i) {
    std::string source;
    if (havePositions) {
      engine::TextPosition pos = engine::PositionOf(text, offsets[i]);
      source = Format("{0} {1} line {2}, column {3} (record {4})", kTag, fileName, pos.line,
                      pos.column, i + 1);
    } else {
      source = Format("{0} {1} (record {2})", kTag, fileName, i + 1);
    }
    const nlohmann::json& in = root[i];
    MonsterInfo info;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    bool ok = engine::ReadFieldsJson(
        in, [&](engine::Archive& ar) { info.Serialize(ar); }, source, &errors, &warnings);
    // Copied here so that the field problems stand ahead of those from CheckValues and of the
    // closing line that says the record is left out.
    if (problems) {
      problems->insert(problems->end(), errors.begin(), errors.end());
      problems->insert(problems->end(), warnings.begin(), warnings.end());
    }
    // Values are judged only after a clean read; a record that failed may be half filled, and
    // checking it would pile misleading messages onto the real one.
    if (ok && in.is_object()) ok = CheckValues(in, info, source, problems);
    if (!ok) {
      Report(true, Format("{0}: the record is left out.", source), problems);
      continue;
    }
    records.push_back(std::move(info));
  }
  return records;
}

std::vector<int> MonsterInfoProvider::GetEveryMonsterId() const {
  std::vector<int> ids;
  ids.reserve(_monsterInfoList.size());
  for (const MonsterInfo& info : _monsterInfoList) {
    // Searching the result itself, rather than collecting into a set, keeps the ids in list order.
    if (std::find(ids.begin(), ids.end(), info.id) == ids.end()) ids.push_back(info.id);
  }
  return ids;
}

// The pointer leads into the stored list, so it lasts as long as the provider does, given that
// Fill runs only once.
const MonsterInfo* MonsterInfoProvider::FindMonsterInfo(int monsterId) const {
  for (const MonsterInfo& info : _monsterInfoList) {
    if (info.id == monsterId) return &info;
  }
  return nullptr;
}

LocatePlaceType MonsterInfoProvider::GetMonsterPlaceType(int monsterId) const {
  const MonsterInfo* info = FindMonsterInfo(monsterId);
  return info ? info->locatePlaceType : DEFAULT_PLACE_TYPE;
}

std::optional<std::string> MonsterInfoProvider::GetMonsterEventName(int monsterId) const {
  const MonsterInfo* info = FindMonsterInfo(monsterId);
  if (!info) return std::nullopt;
  return info->name;
}

int MonsterInfoProvider::GetDefaultPower(int monsterId) const {
  const MonsterInfo* info = FindMonsterInfo(monsterId);
  return info ? info->defaultPower : DEFAULT_POWER;
}

int MonsterInfoProvider::GetUnlockHouseId(int monsterId) const {
  const MonsterInfo* info = FindMonsterInfo(monsterId);
  // The default, 0, is also a legal unlock house, so this answer cannot tell a missing record from
  // a monster unlocked at house 0. Use FindMonsterInfo where that matters.
  return info ? info->unlockHouse : DEFAULT_UNLOCK_HOUSE;
}

// When several records share the house, the one that comes first in the content wins.
const MonsterInfo* MonsterInfoProvider::GetUnlockMonster(int houseId) const {
  for (const MonsterInfo& info : _monsterInfoList) {
    if (info.unlockHouse == houseId) return &info;
  }
  return nullptr;
}

}  // namespace dusk
