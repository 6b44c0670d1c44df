#pragma once
// The house's placing, merging, removing and selecting of monsters, made by the house scene's
// composition root over its own monster manager and slots. It puts the services where the
// house screen's cards and taps find them (a DeploymentContext on the root's object) and takes
// them back when it goes.
#include <memory>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace dusk {

class BusDeployEffects;
class DeploymentContext;
class DragPointManager;
class IMonsterDeck;
class LevelUpPointerManager;
class MonsterDeploymentHandler;
class MonsterManager;
class MonsterPlacement;
class MonsterSelection;
class MonsterSelectionPresenter;
class MonsterSelectionUI;
class RemoveMonsterController;

class HouseDeployment {
 public:
  struct Collaborators {
    engine::GameObject& root;  // carries the context
    MonsterManager& monsters;
    IMonsterDeck& deck;
    DragPointManager& dragPoints;
    // The house screen's toolbox; left null, it is looked for in the house scene when a
    // monster is first picked.
    MonsterSelectionUI* selectionUI = nullptr;
  };

  explicit HouseDeployment(const Collaborators& c);
  ~HouseDeployment();
  HouseDeployment(const HouseDeployment&) = delete;
  HouseDeployment& operator=(const HouseDeployment&) = delete;

  MonsterSelection& Selection() { return *_selection; }
  MonsterDeploymentHandler& Deployment() { return *_deployment; }
  LevelUpPointerManager& LevelUpPointers() { return *_pointers; }
  RemoveMonsterController& Remover() { return *_remover; }

 private:
  std::unique_ptr<MonsterPlacement> _placement;
  std::unique_ptr<BusDeployEffects> _effects;
  std::unique_ptr<MonsterDeploymentHandler> _deployment;
  std::unique_ptr<RemoveMonsterController> _remover;
  std::unique_ptr<MonsterSelectionPresenter> _presenter;
  std::unique_ptr<MonsterSelection> _selection;
  std::unique_ptr<LevelUpPointerManager> _pointers;
  engine::Handle<DeploymentContext> _context;
};

}  // namespace dusk
