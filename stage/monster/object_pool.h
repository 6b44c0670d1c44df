#pragma once
// The game's shared pool of scene objects: projectiles here, effects and sounds for the
// effect and sound players. One per game, on a persistent object "ObjectPool (Singleton)",
// so pooled instances survive house loads. Pools grow as needed; instances destroyed by
// someone else are simply dropped from their pool.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/template.h"
#include "engine/resources/template_ref.h"
#include "framework/singleton.h"

namespace dusk {

class ObjectPool final : public SelfCreatingSingleton<ObjectPool> {
 public:
  // Only the first call for a template does anything: `initialPoolSize` inactive instances
  // kept under the pool's object.
  void CreatePool(const std::shared_ptr<const engine::Template>& prefab, int initialPoolSize);
  void CreatePool(const engine::TemplateRef& prefab, int initialPoolSize);
  bool HasPool(const engine::Template* prefab) const;

  // The first kept instance that still exists, or a new one; placed, activated and
  // remembered as the template's. A template without a pool gives a plain instance that the
  // pool does not record. Null only when the template cannot be instantiated.
  engine::GameObject* Spawn(const std::shared_ptr<const engine::Template>& prefab,
                            const engine::Vec3& position,
                            const engine::Quat& rotation = engine::QuatIdentity());
  // Under `parent`, at a local position and rotation.
  engine::GameObject* Spawn(const std::shared_ptr<const engine::Template>& prefab,
                            engine::Transform* parent, const engine::Vec3& localPosition,
                            const engine::Quat& localRotation = engine::QuatIdentity());
  engine::GameObject* Spawn(const engine::TemplateRef& prefab, const engine::Vec3& position,
                            const engine::Quat& rotation = engine::QuatIdentity());

  // A recorded instance goes back under the pool's object, inactive; anything else is
  // destroyed.
  void Recycle(engine::GameObject& instance);

  // Instances waiting in the pool of a template (existing ones only).
  int CountInactive(const engine::Template* prefab) const;

 private:
  struct Pool {
    std::shared_ptr<const engine::Template> prefab;
    std::vector<engine::Handle<engine::GameObject>> inactive;
  };
  engine::GameObject* Make(Pool& pool);
  engine::GameObject* Take(const std::shared_ptr<const engine::Template>& prefab);

  std::unordered_map<const engine::Template*, Pool> _pools;
  // Spawned instances and the template they came from.
  std::unordered_map<const engine::GameObject*,
                     std::pair<engine::Handle<engine::GameObject>, const engine::Template*>>
      _spawned;
  size_t _pruneAt = 256;
};

}  // namespace dusk
