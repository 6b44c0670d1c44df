#pragma once
// The house's deployment services, for the interface components that the house screen makes
// from templates (each hand card's drag, the tap that selects a monster): they find the
// context on the house scene's composition root the first time a finger needs them, the way a
// scene-wide single instance is found, instead of every template being handed the services.
#include "engine/core/object.h"

namespace dusk {

class IDeployEffects;
class IMonsterDeck;
class IMonsterPlacement;
class MonsterDeploymentHandler;
class MonsterSelection;

struct DeploymentServices {
  IMonsterPlacement* monsters = nullptr;
  IMonsterDeck* deck = nullptr;
  MonsterDeploymentHandler* deployment = nullptr;
  IDeployEffects* effects = nullptr;
  MonsterSelection* selection = nullptr;

  // What a drag cannot do without.
  bool CanDrag() const { return monsters && deck && deployment && effects; }
};

class DeploymentContext final : public engine::Component {
 public:
  void Set(const DeploymentServices& services) { _services = services; }
  // Before the house's services go.
  void Clear() { _services = {}; }
  const DeploymentServices& Services() const { return _services; }

  // The context of the scene `from` belongs to; null when it has none.
  static DeploymentContext* Find(const engine::GameObject& from);

 private:
  DeploymentServices _services;
};

}  // namespace dusk
