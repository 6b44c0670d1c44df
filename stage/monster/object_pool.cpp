/*
 * Lends out scene objects by template and takes them back for reuse. CreatePool opens a pool,
 * Spawn obtains an instance through Take, places it and activates it, and Recycle returns it to
 * the pool it came from. The _spawned record links the two ends: only an instance found there is
 * kept, and others are destroyed. Instances are held by handle, so one destroyed elsewhere is
 * noticed when its handle is next checked.
 */
#include "stage/monster/object_pool.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

void ObjectPool::CreatePool(const std::shared_ptr<const engine::Template>& prefab,
                            int initialPoolSize) {
  if (!prefab || _pools.count(prefab.get())) return;
  Pool& pool = _pools[prefab.get()];
  // The pool shares ownership of the template, so the raw pointer used as map key cannot come to
  // name a different template.
  pool.prefab = prefab;
  for (int i = 0; i < initialPoolSize; ++i) {
    engine::GameObject* instance = Make(pool);
    // If one instance fails the rest would too, so filling stops; the pool stays and Take tries
    // again on demand.
    if (!instance) break;
    instance->SetActive(false);
    pool.inactive.push_back(instance->GetHandle());
  }
}

void ObjectPool::CreatePool(const engine::TemplateRef& prefab, int initialPoolSize) {
  CreatePool(prefab.Get(), initialPoolSize);
}

bool ObjectPool::HasPool(const engine::Template* prefab) const {
  return prefab && _pools.count(prefab) != 0;
}

int ObjectPool::CountInactive(const engine::Template* prefab) const {
  auto it = _pools.find(prefab);
  if (it == _pools.end()) return 0;
  // Handles of destroyed instances stay in the list until Take reaches them, so its size alone
  // could be too high.
  return static_cast<int>(std::count_if(it->second.inactive.begin(), it->second.inactive.end(),
                                        [](const auto& h) { return h.IsAlive(); }));
}

engine::GameObject* ObjectPool::Make(Pool& pool) {
  engine::GameObject* instance = engine::Instantiate(*pool.prefab, &transform());
  if (!instance)
    engine::Log::Error(
        engine::Format("[ObjectPool] Cannot make an instance of {0}.", pool.prefab->Source()));
  return instance;
}

engine::GameObject* ObjectPool::Take(const std::shared_ptr<const engine::Template>& prefab) {
  if (!prefab) return nullptr;
  auto it = _pools.find(prefab.get());
  // Without a pool there is no _spawned record either, so Recycle will destroy this instance.
  if (it == _pools.end()) return engine::Instantiate(*prefab, &transform());
  Pool& pool = it->second;
  engine::GameObject* instance = nullptr;
  // Takes the longest-waiting instance first and drops dead handles on the way. With one dead and
  // two live handles, the first live one is returned and one stays.
  while (!pool.inactive.empty() && !instance) {
    engine::Handle<engine::GameObject> h = pool.inactive.front();
    pool.inactive.erase(pool.inactive.begin());
    if (h && !h->IsDestroying()) instance = h.Get();
  }
  if (!instance) instance = Make(pool);
  if (!instance) return nullptr;
  if (_spawned.size() >= _pruneAt) {
    // Instances destroyed by others (with the object they were parented to) leave no trace.
    std::erase_if(_spawned, [](const auto& kv) { return !kv.second.first.IsAlive(); });
    // The threshold follows the surviving count, so the full sweep stays rare: 200 survivors set
    // it to 400, while 50 leave it at the minimum of 256.
    _pruneAt = std::max<size_t>(256, _spawned.size() * 2);
  }
  // Assignment also replaces a stale record left by a destroyed object that had the same address.
  _spawned[instance] = {instance->GetHandle(), prefab.get()};
  return instance;
}

engine::GameObject* ObjectPool::Spawn(const std::shared_ptr<const engine::Template>& prefab,
                                      const engine::Vec3& position, const engine::Quat& rotation) {
  engine::GameObject* instance = Take(prefab);
  if (!instance) return nullptr;
  instance->transform().SetParent(nullptr, false);
  instance->transform().SetPositionAndRotation(position, rotation);
  // Activated last, so the instance becomes active already at its new place and not where it was
  // recycled.
  instance->SetActive(true);
  return instance;
}

engine::GameObject* ObjectPool::Spawn(const std::shared_ptr<const engine::Template>& prefab,
                                      engine::Transform* parent, const engine::Vec3& localPosition,
                                      const engine::Quat& localRotation) {
  engine::GameObject* instance = Take(prefab);
  if (!instance) return nullptr;
  instance->transform().SetParent(parent, false);
  // The pose is local, so it is set once the parent is in place.
  instance->transform().SetLocalPosition(localPosition);
  instance->transform().SetLocalRotation(localRotation);
  instance->SetActive(true);
  return instance;
}

engine::GameObject* ObjectPool::Spawn(const engine::TemplateRef& prefab,
                                      const engine::Vec3& position, const engine::Quat& rotation) {
  return Spawn(prefab.Get(), position, rotation);
}

void ObjectPool::Recycle(engine::GameObject& instance) {
  auto it = _spawned.find(&instance);
  // Only the very object that was spawned: a new one at a freed one's address is not ours.
  if (it == _spawned.end() || it->second.first.Get() != &instance) {
    if (it != _spawned.end()) _spawned.erase(it);
    engine::Destroy(instance);
    return;
  }
  // Copied out because erasing the record invalidates the iterator.
  const engine::Template* prefab = it->second.second;
  // With the record gone, a second Recycle of the same instance destroys it, and Take later skips
  // its dead handle.
  _spawned.erase(it);
  auto pool = _pools.find(prefab);
  if (pool == _pools.end()) {
    engine::Destroy(instance);
    return;
  }
  instance.SetActive(false);
  // Back under the persistent pool object, so it no longer depends on the parent it was spawned
  // under.
  instance.transform().SetParent(&transform(), false);
  pool->second.inactive.push_back(instance.GetHandle());
}

}  // namespace dusk
