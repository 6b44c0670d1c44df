#pragma once
// Maps a house and wave to the stage number that analytics report, from the list
// "stage_data" (an array of {"house", "wave", "stage"} objects).
//
// The list is content: an entry that is not such an object is reported with its place in the
// list and left out, and a missing or unreadable list is reported once, after which every
// house and wave reports the unknown stage.
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace dusk {

struct ConvertedStage {
  int house = 0;
  int wave = 0;
  int stage = 0;
  bool operator==(const ConvertedStage&) const = default;
};

class StageConverter {
 public:
  static constexpr const char* STAGE_DATA_PATH = "stage_data";
  // What a house and wave that the list does not hold report.
  static constexpr int UNKNOWN_STAGE = 9999;

  explicit StageConverter(std::vector<ConvertedStage> stages) : _stages(std::move(stages)) {}

  // The list from the resources; empty, with an error in the log, when it is missing.
  static std::vector<ConvertedStage> ReadStageData();
  // The entries of a parsed list; `source` names it in messages.
  static std::vector<ConvertedStage> ReadStageData(const nlohmann::json& json,
                                                   std::string_view source);
  // A converter on the list from the resources.
  static StageConverter FromResources() { return StageConverter(ReadStageData()); }

  // The stage of the first entry for this house and wave; UNKNOWN_STAGE when none matches.
  int Convert(int house, int wave) const;

  const std::vector<ConvertedStage>& Stages() const { return _stages; }

 private:
  std::vector<ConvertedStage> _stages;
};

}  // namespace dusk
