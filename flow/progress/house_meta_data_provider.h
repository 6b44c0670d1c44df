#pragma once
// The house catalogue: every house of the game with its world, the scene that shows it,
// whether its scene may be reused for houses beyond the catalogue and whether it is a bonus
// house. Read once, first of all, from the table "house_scene_data".
//
// The table is authored by hand, so a row that cannot be a house (a missing or non-numeric
// cell, a house id used twice, an id or world outside 1 .. 2147483646, no scene) is reported
// with its line and left out; the rest of the catalogue still loads.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dusk {

struct HouseMetaData {
  int world = 0;
  int houseId = 0;
  std::string sceneName;  // empty for a house the catalogue does not list
  bool repeatable = false;
  bool bonus = false;
  bool operator==(const HouseMetaData&) const = default;
};

class HouseMetaDataProvider {
 public:
  static constexpr const char* HOUSE_SCENE_DATA_PATH = "house_scene_data";
  // The columns read; any further column is content for tools and is ignored.
  static constexpr const char* COLUMN_WORLD = "world";
  static constexpr const char* COLUMN_HOUSE_ID = "house_id";
  static constexpr const char* COLUMN_SCENE_NAME = "scene_name";
  static constexpr const char* COLUMN_REPEATABLE = "repeatable";
  static constexpr const char* COLUMN_BONUS = "bonus";

  // Reads the table resource. A missing table is reported and leaves the catalogue empty.
  void Initialize();
  // The same from a table's text; `source` names it in messages.
  void InitializeFromText(std::string_view text, std::string_view source);

  // The house, or {world 0, houseId, no scene, not repeatable, not bonus} for one not listed.
  HouseMetaData GetHouseMetaData(int houseId) const;
  bool Contains(int houseId) const { return _indexOf.contains(houseId); }
  // In table order.
  const std::vector<HouseMetaData>& GetEveryHouseMetaDatas() const { return _houses; }

  // Whether the table was found and read (it may still have had bad rows).
  bool IsLoaded() const { return _loaded; }
  // Rows left out when the table was read.
  int SkippedRowCount() const { return _skippedRows; }

 private:
  void Clear();

  std::vector<HouseMetaData> _houses;
  std::unordered_map<int, size_t> _indexOf;
  bool _loaded = false;
  int _skippedRows = 0;
};

}  // namespace dusk
