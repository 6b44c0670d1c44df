#pragma once
// The exit of the house: a volume that reports each visitor entering it, and the point on
// the floor where every visitor's path ends.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/rx/rx.h"
#include "stage/wave/enemy.h"

namespace dusk {

class ExitTrigger final : public engine::Component {
 public:
  static constexpr const char* kVisitorTag = "Visitor";

  // Each visitor that entered, after it was told it arrived.
  engine::rx::Observable<IEnemy*> OnEnemyArrived() const { return _onEnemyArrived.AsObservable(); }

  // Where every visitor's path ends: the floor point below the exit. The exit's own position
  // when no floor point was authored (with a warning, once).
  engine::Vec3 BottomPoint() const;
  engine::Handle<engine::GameObject> Bottom() const { return _bottom; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The volume, in the exit's own space.
  engine::Vec3 Center() const { return _center; }
  engine::Vec3 HalfExtents() const { return _halfExtents; }
  bool Contains(const engine::Vec3& worldPoint) const;

  void Serialize(engine::Archive& ar) {
    ar.Field("bottom", _bottom);
    ar.Field("center", _center);
    ar.Field("halfExtents", _halfExtents);
  }

 private:
  // Entry detection by a box test once per physics step, until physics gives trigger
  // volumes. Only this part goes when they come.
  void DetectEntries();
  void Arrive(IEnemy& enemy);

  engine::rx::Subject<IEnemy*> _onEnemyArrived;
  engine::Handle<engine::GameObject> _bottom;
  engine::Vec3 _center{0, 0, 0};
  engine::Vec3 _halfExtents{0.5f, 0.5f, 0.5f};
  mutable bool _warnedNoBottom = false;

  int _system = 0;
  std::vector<engine::Handle<engine::GameObject>> _inside;
  std::vector<engine::Handle<engine::GameObject>> _insideNow;
  std::vector<engine::Handle<engine::GameObject>> _entered;
};

}  // namespace dusk
