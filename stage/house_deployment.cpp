/*
 * Wires the services behind the house's monster cards and taps and lends them out through the
 * DeploymentContext on the root's object, which it adds when the root has none. That context holds
 * bare pointers, so the destructor empties it before the services are destroyed.
 */
#include "stage/house_deployment.h"

#include "cards/drag/deploy_effects.h"
#include "cards/drag/deployment_context.h"
#include "cards/drag/level_up_pointer_manager.h"
#include "cards/drag/monster_deployment_handler.h"
#include "cards/drag/remove_monster_controller.h"
#include "cards/selection/monster_selection.h"
#include "cards/selection/monster_selection_presenter.h"
#include "stage/monster/monster_placement.h"

namespace dusk {

// Members are made in the header's order of declaration, whatever the order of this list.
// _placement has to stay declared ahead of the handler, the remover and the pointer manager, which
// all take a reference to it.
HouseDeployment::HouseDeployment(const Collaborators& c)
    : _placement(std::make_unique<MonsterPlacement>(c.monsters)),
      _effects(std::make_unique<BusDeployEffects>(c.root.GetScene())),
      _deployment(std::make_unique<MonsterDeploymentHandler>(*_placement)),
      _remover(std::make_unique<RemoveMonsterController>(c.deck, c.dragPoints, *_placement)),
      _presenter(std::make_unique<MonsterSelectionPresenter>(c.selectionUI, &c.root.GetScene())),
      _selection(std::make_unique<MonsterSelection>(*_presenter, *_remover)),
      _pointers(std::make_unique<LevelUpPointerManager>(*_placement, *_effects)) {
  DeploymentContext* context = c.root.GetComponent<DeploymentContext>();
  if (!context) context = &c.root.AddComponent<DeploymentContext>();
  context->Set({.monsters = _placement.get(),
                .deck = &c.deck,
                .deployment = _deployment.get(),
                .effects = _effects.get(),
                .selection = _selection.get()});
  _context = context->HandleAs<DeploymentContext>();
}

HouseDeployment::~HouseDeployment() {
  if (DeploymentContext* context = _context.Get()) context->Clear();
}

}  // namespace dusk
