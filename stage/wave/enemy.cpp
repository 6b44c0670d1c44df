#include "stage/wave/enemy.h"

#include <vector>

#include "engine/core/object.h"

namespace dusk {

namespace {

std::vector<IEnemy*>& LiveList() {
  static std::vector<IEnemy*> live;
  return live;
}

}  // namespace

IEnemy::IEnemy() {
  std::vector<IEnemy*>& live = LiveList();
  _liveSlot = live.size();
  live.push_back(this);
}

IEnemy::~IEnemy() {
  // Swap the last one into this slot: order does not matter, removal must not cost a search.
  std::vector<IEnemy*>& live = LiveList();
  IEnemy* last = live.back();
  live[_liveSlot] = last;
  last->_liveSlot = _liveSlot;
  live.pop_back();
}

std::span<IEnemy* const> IEnemy::Live() { return LiveList(); }

engine::Component* IEnemy::AsComponent() const {
  // Asked only once the enemy is complete (a cast from inside the constructor would see a
  // bare IEnemy), and kept: the answer never changes for an object.
  if (!_componentLooked) {
    _component = dynamic_cast<engine::Component*>(const_cast<IEnemy*>(this));
    _componentLooked = true;
  }
  return _component && _component->IsAttached() ? _component : nullptr;
}

}  // namespace dusk
