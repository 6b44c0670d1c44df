#pragma once
// The root of one wave: its descendants are the visitors of the wave, already placed. The
// house keeps each wave as an inactive template and plays a fresh copy of it per attempt.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "stage/wave/enemy.h"

namespace dusk {

class Wave final : public engine::Component {
 public:
  // Every IEnemy among the descendants, inactive ones included (hidden split children are
  // visitors of the wave too). Collected on first use and kept; destroyed visitors are
  // skipped.
  std::vector<IEnemy*> Enemies();
  // The visitors as collected, destroyed ones left as dead handles.
  const std::vector<engine::Handle<IEnemy>>& EnemyHandles();

  // Activates the wave's object and prepares each of its visitors.
  void Enable();

  // Takes the wave's visitors with it: a thrown-away copy must leave none behind, even those
  // that were moved elsewhere in the scene.
  void OnDestroy() override;

 private:
  void Collect();

  std::vector<engine::Handle<IEnemy>> _enemies;
  bool _collected = false;
};

// The handle of an IEnemy implemented by a component; empty for anything else.
engine::Handle<IEnemy> EnemyHandle(IEnemy* enemy);

}  // namespace dusk
