/*
 * Keeps a map from house id to stars and casualties, loaded from the save store on first use and
 * written back whole after an accepted score. The public methods load first, so the order of calls
 * does not matter for the stored data. Initialize also passes the total to the ranking, when there
 * is one.
 */
#include "flow/progress/house_score_board.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "data/stored_keys.h"
#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

namespace {

constexpr int kMaxCount = std::numeric_limits<int>::max();

// Adds in 64 bits, where two ints cannot overflow, then caps: 2147483647 + 1 gives 2147483647.
// There is no lower cap.
int SaturatedSum(int a, int b) {
  return static_cast<int>(std::min<int64_t>(int64_t{a} + b, kMaxCount));
}

}  // namespace

void to_json(nlohmann::json& json, const HouseScoreRecord& record) {
  json = nlohmann::json{{"starCount", record.starCount}, {"casualty", record.casualty}};
}

// Both keys are required, as at() throws when one is absent.
void from_json(const nlohmann::json& json, HouseScoreRecord& record) {
  json.at("starCount").get_to(record.starCount);
  json.at("casualty").get_to(record.casualty);
}

void HouseScoreBoard::EnsureInitialized() const {
  if (_initialized) return;
  _initialized = true;
  _scores = _saveFiles.Load<HouseScoreMap>(savefile::HOUSE_SCORES.name, {});
}

void HouseScoreBoard::Initialize() {
  EnsureInitialized();
  if (_ranking) _ranking->RecordScore(GetTotalCasualty());
}

void HouseScoreBoard::RecordScore(int houseId, int starCount, int casualty) {
  EnsureInitialized();
  if (houseId < 1 || starCount < 1 || starCount > STAR_MAX || casualty < 0) {
    engine::Log::Error(engine::Format(
        "[Score] Score of house {0} with {1} star(s) and {2} casualties refused: a cleared house "
        "scores 1 to {3} stars",
        houseId, starCount, casualty, STAR_MAX));
    return;
  }
  // An existing entry is left as it was by try_emplace and merged below: a stored 2 stars and 5
  // casualties with a new 1 and 3 becomes 2 and 8.
  auto [it, isNew] = _scores.try_emplace(houseId, HouseScoreRecord{starCount, casualty});
  if (!isNew) {
    it->second.starCount = std::max(it->second.starCount, starCount);
    it->second.casualty = SaturatedSum(it->second.casualty, casualty);
  }
  _saveFiles.Save(savefile::HOUSE_SCORES.name, _scores);
}

int HouseScoreBoard::GetTotalCasualty() const {
  EnsureInitialized();
  int total = 0;
  // A negative casualty count from the save adds nothing, so it cannot lower the total.
  for (const auto& [house, score] : _scores)
    total = SaturatedSum(total, std::max(score.casualty, 0));
  return total;
}

bool HouseScoreBoard::HaveScore(int houseId) const {
  EnsureInitialized();
  return _scores.contains(houseId);
}

HouseScore HouseScoreBoard::GetHouseScore(int houseId) const {
  EnsureInitialized();
  auto it = _scores.find(houseId);
  if (it == _scores.end()) return HouseScore{houseId, 0, 0};
  return HouseScore{houseId, it->second.starCount, it->second.casualty};
}

std::vector<HouseScore> HouseScoreBoard::GetEveryHouseScore() const {
  EnsureInitialized();
  std::vector<HouseScore> scores;
  scores.reserve(_scores.size());
  for (const auto& [house, score] : _scores)
    scores.push_back(HouseScore{house, score.starCount, score.casualty});
  return scores;
}

}  // namespace dusk
