#pragma once
// Rewarded advertisements while the game has none: never ready, and every show completes at
// once with NotLoaded, so every caller takes its no-reward path.
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "services/rewarded_ad_adapter.h"

namespace dusk {

class UnavailableRewardedAdAdapter final : public IRewardedAdAdapter {
 public:
  engine::rx::Observable<engine::rx::Unit> OnReady() const override {
    return _onReady.AsObservable();
  }
  bool IsReady(const std::string& /*placement*/) const override { return false; }
  engine::AsyncResult<RewardedAdResult> Show(int placementId,
                                             const std::string& placement) override {
    engine::Log::Info(engine::Format(
        "[UnavailableRewardedAdAdapter] No rewarded advertisements in this build; {0} ({1}) "
        "is not loaded.",
        placement, placementId));
    return engine::AsyncResult<RewardedAdResult>::FromValue(RewardedAdResult::NotLoaded);
  }

 private:
  // Never emits: no advertisement ever loads.
  engine::rx::Subject<engine::rx::Unit> _onReady;
};

}  // namespace dusk
