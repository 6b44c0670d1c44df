#pragma once
// The store's review prompt: prepared when a bonus house starts, shown when it is cleared.

namespace dusk {

class IReviewHandler {
 public:
  virtual ~IReviewHandler() = default;
  virtual void PrepareReviewFlow() = 0;
  virtual void LaunchReviewFlow() = 0;
};

}  // namespace dusk
