#pragma once
// What the draw needs to know of the placed monsters: whether a card of a kind could merge
// with one of them. The house answers it from its monster manager and template pool.

namespace dusk {

class IDeployedMonsterQuery {
 public:
  virtual ~IDeployedMonsterQuery() = default;
  // A placed monster of the kind exists for which a template of the next merge level does.
  virtual bool CanMergeWithDeployed(int monsterId) const = 0;
  // A new monster of the kind can be made at all: the house holds its first-level template.
  // A kind the records name but the content forgot would otherwise deal cards that go nowhere.
  // A query without templates to look at takes every kind as placeable.
  virtual bool CanBePlaced(int /*monsterId*/) const { return true; }
};

}  // namespace dusk
