/*
 * Reads a JSON list into house, wave and stage triples and looks stages up in it. Loading ends in
 * an empty list when the resource cannot be used, and a lookup on an empty list falls through to
 * the unknown stage, so callers need no separate error path.
 */
#include "flow/progress/stage_converter.h"

#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace dusk {

namespace {

// The value under `key` when it is a whole number that fits an int.
std::optional<int> WholeField(const nlohmann::json& entry, const char* key) {
  auto it = entry.find(key);
  // A number written with a fraction, such as 2.0, is not an integer to the JSON library and is
  // refused.
  if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
  // Large unsigned values need their own check: 18446744073709551615 read as int64_t would become
  // -1 and pass the range test below.
  if (it->is_number_unsigned()) {
    const uint64_t value = it->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(value);
  }
  const int64_t value = it->get<int64_t>();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::vector<ConvertedStage> StageConverter::ReadStageData() {
  std::string error;
  // Checked apart from the load so that a missing list and an unreadable one give different
  // messages.
  if (engine::Resources::Resolve(STAGE_DATA_PATH).empty()) {
    engine::Log::Error(engine::Format(
        "[StageConverter] The stage list \"{0}\" is missing: every house and wave reports stage "
        "{1}",
        STAGE_DATA_PATH, UNKNOWN_STAGE));
    return {};
  }
  std::optional<nlohmann::json> json = engine::Resources::LoadJson(STAGE_DATA_PATH, &error);
  if (!json) {
    engine::Log::Error(engine::Format(
        "[StageConverter] The stage list \"{0}\" could not be read ({1}): every house and wave "
        "reports stage {2}",
        STAGE_DATA_PATH, error, UNKNOWN_STAGE));
    return {};
  }
  return ReadStageData(*json, STAGE_DATA_PATH);
}

std::vector<ConvertedStage> StageConverter::ReadStageData(const nlohmann::json& json,
                                                          std::string_view source) {
  std::vector<ConvertedStage> stages;
  if (!json.is_array()) {
    engine::Log::Error(engine::Format(
        "[StageConverter] {0} is not a list of stages: every house and wave reports stage {1}",
        source, UNKNOWN_STAGE));
    return stages;
  }
  stages.reserve(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    const nlohmann::json& entry = json[i];
    // An entry that is not an object leaves these empty and so is refused by the same test as one
    // with a bad field.
    std::optional<int> house, wave, stage;
    if (entry.is_object()) {
      house = WholeField(entry, "house");
      wave = WholeField(entry, "wave");
      stage = WholeField(entry, "stage");
    }
    if (!house || !wave || !stage) {
      // The doubled braces print as single ones. The entry number counts from 0.
      engine::Log::Error(engine::Format(
          "[StageConverter] {0} entry {1} is not {{\"house\", \"wave\", \"stage\"}} with whole "
          "numbers: {2}; entry skipped",
          source, i, entry.dump()));
      continue;
    }
    stages.push_back(ConvertedStage{*house, *wave, *stage});
  }
  return stages;
}

// Searches in list order, so when a house and wave are listed twice the earlier entry decides.
int StageConverter::Convert(int house, int wave) const {
  for (const ConvertedStage& s : _stages)
    if (s.house == house && s.wave == wave) return s.stage;
  return UNKNOWN_STAGE;
}

}  // namespace dusk
