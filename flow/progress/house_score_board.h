#pragma once
// The best stars and the visitors killed per cleared house, saved whole under "house_scores"
// after every clear. Stars keep the best result ever; casualties add up over every clear, and
// their total over all houses feeds the ranking.
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/save_file_store.h"
#include "flow/progress/progress_interfaces.h"

namespace dusk {

// One house's entry as saved.
struct HouseScoreRecord {
  int starCount = 0;
  int casualty = 0;
  bool operator==(const HouseScoreRecord&) const = default;
};
void to_json(nlohmann::json& json, const HouseScoreRecord& record);
void from_json(const nlohmann::json& json, HouseScoreRecord& record);

using HouseScoreMap = std::map<int, HouseScoreRecord>;

struct HouseScore {
  int houseId = 0;
  int starCount = 0;
  int casualty = 0;
  bool operator==(const HouseScore&) const = default;
};

class HouseScoreBoard {
 public:
  static constexpr int STAR_MAX = 3;

  // `saveFiles` must outlive this object; so must `ranking`, which may be null while the game
  // has no ranking.
  HouseScoreBoard(engine::SaveFileStore& saveFiles, IRankingScoreRecorder* ranking)
      : _saveFiles(saveFiles), _ranking(ranking) {}

  // Loads the saved scores and hands the total casualty to the ranking.
  void Initialize();

  // Keeps the better of the stored and the new stars and adds the casualties, then saves.
  // A clear scores 1 to 3 stars and kills no fewer than no visitors: anything else is refused.
  void RecordScore(int houseId, int starCount, int casualty);

  // Over every house; held at the largest int rather than wrapping round.
  int GetTotalCasualty() const;
  bool HaveScore(int houseId) const;
  // {houseId, 0, 0} for a house never cleared.
  HouseScore GetHouseScore(int houseId) const;
  // By house id.
  std::vector<HouseScore> GetEveryHouseScore() const;

 private:
  void EnsureInitialized() const;

  engine::SaveFileStore& _saveFiles;
  IRankingScoreRecorder* _ranking;
  // Loaded lazily from const readers too, so nothing is ever saved over unread scores.
  mutable HouseScoreMap _scores;
  mutable bool _initialized = false;
};

}  // namespace dusk
