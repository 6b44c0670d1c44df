#pragma once
// Rewarded advertisements are only ever shown through this interface: a show becomes a result
// that completes once the player has watched, skipped or could not be served one.
#include <string>

#include "engine/routine/async_result.h"
#include "engine/rx/rx.h"

namespace dusk {

// Only Success pays a reward.
enum class RewardedAdResult : int { Canceled = 0, Success = 1, NotLoaded = 2 };

class IRewardedAdAdapter {
 public:
  virtual ~IRewardedAdAdapter() = default;
  // Emits whenever an advertisement has become ready to show.
  virtual engine::rx::Observable<engine::rx::Unit> OnReady() const = 0;
  virtual bool IsReady(const std::string& placement) const = 0;
  virtual engine::AsyncResult<RewardedAdResult> Show(int placementId,
                                                     const std::string& placement) = 0;
};

}  // namespace dusk
