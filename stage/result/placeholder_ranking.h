#pragma once
// Stands in for the ranking until it exists: records nothing and hands out an empty rank-up
// (every number 0, no competitors), which the house-clear screen shows as no change.
#include "stage/result/result_interfaces.h"

namespace dusk {

class PlaceholderRanking final : public IHouseClearRanking {
 public:
  void RecordScore(int /*totalCasualty*/) override {}
  RankingViewParameters GetRankingViewParameters() const override { return {}; }
};

}  // namespace dusk
