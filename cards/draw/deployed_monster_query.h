#pragma once
// What the draw needs to know of the placed monsters: whether a card of a kind could merge
// with one of them. The house answers it from its monster manager and template pool.

namespace dusk {

class IDeployedMonsterQuery {
 public:
  virtual ~IDeployedMonsterQuery() = default;
  // A placed monster of the kind exists for which a template of the next merge level does.
  virtual bool CanMergeWithDeployed(int monsterId) const = 0;
};

}  // namespace dusk
