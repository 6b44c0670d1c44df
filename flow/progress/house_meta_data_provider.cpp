/*
 * Turns the text of the house table into a list of records and an index from house id to list
 * position. A load clears the old state, works out which text line each row came from, checks the
 * header and then tries the rows one at a time. The cell readers share one problem string: they
 * fill it when a cell is refused, and a row with a non-empty problem is counted and logged instead
 * of stored. Lookups go through the index and hand out copies.
 */
#include "flow/progress/house_meta_data_provider.h"

#include <cstdint>
#include <limits>
#include <set>
#include <type_traits>
#include <variant>

#include "data/csv_reader.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace dusk {

namespace {

// World and house ids leave room above them: the endless world starts one past the last
// house and takes the id one past the last world.
constexpr int32_t kLargestId = std::numeric_limits<int32_t>::max() - 1;

std::string CellText(const CSVValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
          return v;
        else
          return engine::Format("{0}", v);
      },
      value);
}

// A whole-number cell, or why it is not one.
std::optional<int32_t> WholeCell(const CSVRow& row, const char* column, std::string& problem) {
  const CSVValue* cell = row.Find(column);
  if (!cell) {
    problem = engine::Format("no value for \"{0}\"", column);
    return std::nullopt;
  }
  // The cell has to be held as an int32_t already; a number held as another type is refused, not
  // rounded.
  if (const int32_t* whole = std::get_if<int32_t>(cell)) return *whole;
  problem = engine::Format("\"{0}\" is \"{1}\", not a whole number", column, CellText(*cell));
  return std::nullopt;
}

std::optional<int32_t> IdCell(const CSVRow& row, const char* column, std::string& problem) {
  std::optional<int32_t> id = WholeCell(row, column, problem);
  // The problem string is written only on failure, so an accepted id leaves the caller's string
  // empty.
  if (id && (*id < 1 || *id > kLargestId)) {
    problem = engine::Format("\"{0}\" is {1}, outside 1 to {2}", column, *id, kLargestId);
    return std::nullopt;
  }
  return id;
}

// Stops at the first bad cell, so a row reports one problem. On success the string stays
// untouched, which the caller relies on because it tests the string to decide whether to keep the
// row.
std::optional<HouseMetaData> ReadHouse(const CSVRow& row, std::string& problem) {
  const std::optional<int32_t> world = IdCell(row, HouseMetaDataProvider::COLUMN_WORLD, problem);
  if (!world) return std::nullopt;
  const std::optional<int32_t> houseId =
      IdCell(row, HouseMetaDataProvider::COLUMN_HOUSE_ID, problem);
  if (!houseId) return std::nullopt;
  const char* sceneColumn = HouseMetaDataProvider::COLUMN_SCENE_NAME;
  // Two lookups tell an absent cell from one that is there but holds no text, so that each gets
  // its own message.
  const CSVValue* sceneCell = row.Find(sceneColumn);
  const std::string* scene = row.GetIf<std::string>(sceneColumn);
  if (!sceneCell) {
    problem = engine::Format("no value for \"{0}\"", sceneColumn);
    return std::nullopt;
  }
  if (!scene || scene->empty()) {
    problem =
        engine::Format("\"{0}\" is \"{1}\", not a scene name", sceneColumn, CellText(*sceneCell));
    return std::nullopt;
  }
  const std::optional<int32_t> repeatable =
      WholeCell(row, HouseMetaDataProvider::COLUMN_REPEATABLE, problem);
  if (!repeatable) return std::nullopt;
  const std::optional<int32_t> bonus = WholeCell(row, HouseMetaDataProvider::COLUMN_BONUS, problem);
  if (!bonus) return std::nullopt;
  // Just the value 1 means yes: 0, 2 and -1 all read as no, without a report.
  return HouseMetaData{*world, *houseId, *scene, *repeatable == 1, *bonus == 1};
}

}  // namespace

// The index holds positions in the house list, so the two must be emptied together.
void HouseMetaDataProvider::Clear() {
  _houses.clear();
  _indexOf.clear();
  _loaded = false;
  _skippedRows = 0;
}

void HouseMetaDataProvider::Initialize() {
  std::optional<std::string> text = engine::Resources::LoadText(HOUSE_SCENE_DATA_PATH);
  if (!text) {
    // Without this, a failed second load would leave the earlier catalogue in use.
    Clear();
    engine::Log::Error(engine::Format(
        "[HouseMetaData] The house catalogue \"{0}\" is missing: no house has a scene",
        HOUSE_SCENE_DATA_PATH));
    return;
  }
  InitializeFromText(*text, HOUSE_SCENE_DATA_PATH);
}

void HouseMetaDataProvider::InitializeFromText(std::string_view text, std::string_view source) {
  Clear();
  // Set before the header check, so a table with an unusable header still counts as loaded, with
  // all its rows skipped.
  _loaded = true;
  const std::vector<std::string_view> lines = CSVReader::SplitLines(text);
  const CSVTable rows = CSVReader::Read(text);

  // The reader skips empty lines; the rest map to rows one for one, which gives each row the
  // line number an author sees in an editor.
  std::vector<size_t> lineOfRow;
  // Index 0 is the header, and the + 1 turns an index into a line counted from 1. With a header, a
  // row, an empty line and a row, the list becomes 2, 4.
  for (size_t l = 1; l < lines.size(); ++l)
    if (!lines[l].empty()) lineOfRow.push_back(l + 1);

  const std::vector<std::string_view> header =
      lines.empty() ? std::vector<std::string_view>{} : CSVReader::SplitCells(lines[0]);
  // Gathers the absent columns first, so that one message names them all.
  std::string missing;
  for (const char* column :
       {COLUMN_WORLD, COLUMN_HOUSE_ID, COLUMN_SCENE_NAME, COLUMN_REPEATABLE, COLUMN_BONUS}) {
    bool found = false;
    for (std::string_view name : header) found = found || name == column;
    if (!found) missing += engine::Format("{0}\"{1}\"", missing.empty() ? "" : ", ", column);
  }
  if (!missing.empty()) {
    _skippedRows = static_cast<int>(rows.size());
    engine::Log::Error(engine::Format(
        "[HouseMetaData] {0} line 1: the header lacks the column(s) {1}; none of its {2} row(s) "
        "can be read",
        source, missing, rows.size()));
    return;
  }

  std::unordered_map<int, size_t> lineOfHouse;
  for (size_t r = 0; r < rows.size(); ++r) {
    const CSVRow& row = rows[r];
    const size_t line = r < lineOfRow.size() ? lineOfRow[r] : 0;
    std::string problem;
    std::optional<HouseMetaData> house = ReadHouse(row, problem);
    if (house) {
      // The first accepted row keeps the id. A row refused for another reason is not entered here,
      // so a later good row may still use its id.
      if (auto seen = lineOfHouse.find(house->houseId); seen != lineOfHouse.end())
        problem =
            engine::Format("house {0} is listed already on line {1}", house->houseId, seen->second);
    }
    if (!problem.empty()) {
      ++_skippedRows;
      engine::Log::Error(
          engine::Format("[HouseMetaData] {0} line {1}: {2}; row skipped", source, line, problem));
      continue;
    }
    lineOfHouse[house->houseId] = line;
    // Must come before the push: the size now is the position the new house will take, 0 for the
    // first.
    _indexOf[house->houseId] = _houses.size();
    _houses.push_back(std::move(*house));
  }

  // An unlisted house comes back with world 0, so one test covers both an absent house 1 and a
  // house 1 in another world. The catalogue is kept either way.
  const HouseMetaData first = GetHouseMetaData(1);
  if (first.world != 1)
    engine::Log::Error(engine::Format(
        "[HouseMetaData] {0} has no house 1 in world 1, where every unknown house and world "
        "falls back",
        source));
  std::set<int> worlds;
  for (const HouseMetaData& house : _houses) worlds.insert(house.world);
  engine::Log::Info(engine::Format("[HouseMetaData] {0} houses in {1} world(s) read from {2}",
                                   _houses.size(), worlds.size(), source));
}

HouseMetaData HouseMetaDataProvider::GetHouseMetaData(int houseId) const {
  auto it = _indexOf.find(houseId);
  if (it == _indexOf.end()) return HouseMetaData{0, houseId, {}, false, false};
  return _houses[it->second];
}

}  // namespace dusk
