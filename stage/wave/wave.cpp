/*
 * Gathers a wave's visitors once into handles, then works from that list to initialize them on
 * Enable and remove them on destruction.
 */
#include "stage/wave/wave.h"

namespace dusk {

engine::Handle<IEnemy> EnemyHandle(IEnemy* enemy) {
  auto* component = dynamic_cast<engine::Component*>(enemy);
  if (!component) return {};
  return component->HandleAs<IEnemy>();
}

void Wave::Collect() {
  if (_collected) return;
  // Set even when nothing is found, so an empty wave is not searched again; visitors added later
  // are not picked up.
  _collected = true;
  std::vector<IEnemy*> found;
  gameObject().GetComponentsInChildren(found, /*includeInactive=*/true);
  _enemies.reserve(found.size());
  for (IEnemy* enemy : found)
    if (engine::Handle<IEnemy> h = EnemyHandle(enemy)) _enemies.push_back(std::move(h));
}

const std::vector<engine::Handle<IEnemy>>& Wave::EnemyHandles() {
  Collect();
  return _enemies;
}

std::vector<IEnemy*> Wave::Enemies() {
  Collect();
  std::vector<IEnemy*> out;
  out.reserve(_enemies.size());
  for (const engine::Handle<IEnemy>& h : _enemies)
    if (IEnemy* enemy = h.Get()) out.push_back(enemy);
  return out;
}

void Wave::Enable() {
  Collect();
  gameObject().SetActive(true);
  for (IEnemy* enemy : Enemies()) enemy->Initialize();
}

// Does not collect first: a wave whose visitors were never asked for removes none here.
void Wave::OnDestroy() {
  for (const engine::Handle<IEnemy>& h : _enemies)
    if (IEnemy* enemy = h.Get()) enemy->Remove();
}

}  // namespace dusk
