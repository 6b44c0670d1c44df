#pragma once
// Scene objects: a GameObject has a name, tag, layer, active flag, one Transform in a
// parent/child hierarchy (sibling order matters) and a list of components. Components get
// the lifecycle the game code expects: Awake when created on an active object, OnEnable,
// Start before their first step, Update per frame, FixedUpdate per physics step, LateUpdate
// after all updates, OnDisable and OnDestroy. Destruction is deferred to the end of the step.
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class Component;
class Engine;
class GameObject;
class Scene;

class Transform {
 public:
  explicit Transform(GameObject& owner) : _owner(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return _owner; }

  Transform* Parent() const { return _parent; }
  Transform* Root();
  // Keeps the world pose by default, as a drag of an object in an editor would.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  // How often any transform anywhere with children or components has changed parents. A
  // system that follows the hierarchy looks at each object again only when this has moved.
  static uint64_t HierarchyChanges() { return s_hierarchyChanges.load(std::memory_order_relaxed); }
  size_t ChildCount() const { return _children.size(); }
  Transform* GetChild(size_t index) const { return _children[index]; }
  const std::vector<Transform*>& Children() const { return _children; }
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too
  // Finds a descendant by a name path such as "Body/Head".
  Transform* Find(std::string_view path) const;

  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }

  const Vec3& LocalPosition() const { return _localPosition; }
  const Quat& LocalRotation() const { return _localRotation; }
  const Vec3& LocalScale() const { return _localScale; }
  Vec3 LocalEulerAngles() const { return EulerFromQuat(_localRotation); }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  // Both at once: the children are told once that they moved.
  void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }
  void SetLocalScale(const Vec3& s);

  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
  Vec3 LossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 Forward() const { return Rotation() * kForward; }
  Vec3 Right() const { return Rotation() * kRight; }
  Vec3 Up() const { return Rotation() * kUp; }
  void LookAt(const Vec3& worldTarget, const Vec3& up = kUp);
  void Translate(const Vec3& worldDelta) { SetPosition(Position() + worldDelta); }

  const Mat4& LocalToWorld() const;
  Mat4 WorldToLocal() const { return glm::inverse(LocalToWorld()); }
  Vec3 TransformPoint(const Vec3& p) const { return Vec3(LocalToWorld() * Vec4(p, 1)); }
  Vec3 InverseTransformPoint(const Vec3& p) const { return Vec3(WorldToLocal() * Vec4(p, 1)); }
  Vec3 TransformDirection(const Vec3& d) const { return Rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(Rotation()) * d; }

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  void MarkDirty() const;
  void AttachChild(Transform* child, int index);
  void DetachChild(Transform* child);

  GameObject& _owner;
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
  Vec3 _localPosition{0, 0, 0};
  Quat _localRotation = QuatIdentity();
  Vec3 _localScale{1, 1, 1};
  mutable Mat4 _world{1.0f};
  mutable bool _dirty = true;
  static inline std::atomic<uint64_t> s_hierarchyChanges{0};
};

// Which per-step calls a component type receives; found from its overrides when it is added.
enum StepMask : uint8_t {
  kStepNone = 0,
  kStepUpdate = 1,
  kStepFixedUpdate = 2,
  kStepLateUpdate = 4,
};

namespace detail {

// Dense numbers for the exact types of attached components, so a cast can be looked up in a
// table instead of walking the type hierarchy (and comparing type names) every time: scene
// searches ask the same few questions of the same few hundred types thousands of times a
// second.
uint32_t ExactTypeIndex(const std::type_info& type);

// A cast from a component of exact type D to T always moves the pointer by the same amount
// (the layout of a complete object is fixed), or always fails; one table per T holds that
// answer by the exact type's index. Per thread, so engines on separate threads never share
// a table being filled.
inline constexpr std::ptrdiff_t kNoCast = std::numeric_limits<std::ptrdiff_t>::min();
inline constexpr std::ptrdiff_t kUnknownCast = kNoCast + 1;

template <class T, class C>
T* CachedCast(C* c, uint32_t typeIndex) {
  if constexpr (std::is_base_of_v<T, C>) {
    return static_cast<T*>(c);
  } else {
    thread_local std::vector<std::ptrdiff_t> offsets;
    if (typeIndex == 0) return dynamic_cast<T*>(c);
    if (typeIndex >= offsets.size()) offsets.resize(typeIndex + 1, kUnknownCast);
    std::ptrdiff_t& offset = offsets[typeIndex];
    if (offset == kUnknownCast) {
      T* t = dynamic_cast<T*>(c);
      offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : kNoCast;
      return t;
    }
    if (offset == kNoCast) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
  }
}

}  // namespace detail

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *_owner; }
  Transform& transform() const;
  // False between construction and being added to an object.
  bool IsAttached() const { return _owner != nullptr; }

  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool IsActiveAndEnabled() const;
  bool IsDestroyed() const { return !_token->alive; }
  bool IsDestroying() const { return _destroying; }

  Handle<Component> GetHandle() { return Handle<Component>(this, _token); }
  template <class T>
  Handle<T> HandleAs() {
    return Handle<T>(As<T>(), _token);
  }
  // This component as a T (a derived type or an interface it implements), or null. The same
  // answer as dynamic_cast, remembered per exact type once the component is attached.
  template <class T>
  T* As() {
    return detail::CachedCast<T>(this, _typeIndex);
  }
  template <class T>
  const T* As() const {
    return detail::CachedCast<const T>(this, _typeIndex);
  }

  // Runs once when this component goes, whether alone or with its object, after its
  // OnDestroy. For subscriptions and routines that must not outlive the component.
  int OnDestroyed(std::function<void()> fn);
  void RemoveCallback(int id);

  // The registered type name (empty for types that were never registered).
  const std::string& TypeName() const { return _typeName; }

  // Lifecycle, in the order they are called.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Engine;
  friend class Scene;
  friend class ComponentRegistry;

  void RunDestroyCallbacks();

  GameObject* _owner = nullptr;
  std::shared_ptr<LifeToken> _token = std::make_shared<LifeToken>();
  std::vector<std::pair<int, std::function<void()>>> _destroyCallbacks;
  std::string _typeName;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _callbacksOn = false;  // between OnEnable and OnDisable
  bool _destroying = false;
  uint8_t _stepMask = kStepNone;
  uint32_t _typeIndex = 0;  // 0 until attached: casts fall back to dynamic_cast
  int _stepSlot[3] = {-1, -1, -1};
  int _startSlot = -1;
};

template <class T>
constexpr uint8_t StepMaskOf() {
  uint8_t m = kStepNone;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kStepUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
    m |= kStepFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
    m |= kStepLateUpdate;
  return m;
}

class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  const std::string& Tag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return _tag == tag; }
  int Layer() const { return _layer; }
  void SetLayer(int layer) {
    if (layer == _layer) return;
    _layer = layer;
    s_layerChanges.fetch_add(1, std::memory_order_relaxed);
  }
  // How often any object anywhere has changed layer: lets a system that follows layers skip
  // looking at every object while this stands still.
  static uint64_t LayerChanges() { return s_layerChanges.load(std::memory_order_relaxed); }

  Transform& transform() { return _transform; }
  const Transform& transform() const { return _transform; }
  Scene& GetScene() const { return *_scene; }
  Engine& GetEngine() const;

  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  bool IsDestroyed() const { return !_token->alive; }
  bool IsDestroying() const { return _destroying; }
  Handle<GameObject> GetHandle() { return Handle<GameObject>(this, _token); }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    AttachComponent(std::move(c), StepMaskOf<T>(), {});
    return ref;
  }
  // Used by the component registry, which knows the step mask and name of each type.
  Component& AttachComponent(std::unique_ptr<Component> c, uint8_t stepMask, std::string typeName);

  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : _components)
      if (!c->_destroying)
        if (auto* t = c->template As<T>()) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : _components)
      if (!c->_destroying)
        if (auto* t = c->template As<T>()) out.push_back(t);
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    GetComponents(out);
    return out;
  }
  // Depth first, this object first, children in sibling order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    return FindInChildren<T>(includeInactive);
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    CollectInChildren(out, includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &_transform; t; t = t->Parent())
      if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }

  // Engine hooks for things that live as long as the object: subscriptions, routines,
  // tweens. Destroy callbacks run once, just before the object's components are destroyed;
  // deactivate callbacks run whenever the object stops being active in the hierarchy.
  int OnDestroyed(std::function<void()> fn);
  int OnDeactivated(std::function<void()> fn);
  void RemoveCallback(int id);

 private:
  friend class Transform;
  friend class Scene;
  friend class Engine;
  friend class Component;

  // Below an object known to be active (or when inactive ones count), a child is active in
  // the hierarchy exactly when it is active itself: no walk up to the root per object.
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    GetComponents(out);
    for (Transform* child : _transform.Children()) {
      const GameObject& obj = child->gameObject();
      if (includeInactive || obj._activeSelf) obj.CollectInChildren(out, includeInactive);
    }
  }
  template <class T>
  T* FindInChildren(bool includeInactive) const {
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : _transform.Children()) {
      const GameObject& obj = child->gameObject();
      if (includeInactive || obj._activeSelf)
        if (T* t = obj.FindInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  void PropagateActive(bool nowActive);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void RunDeactivateCallbacks();
  void RunDestroyCallbacks();

  struct Callback {
    int id;
    bool onDestroy;
    std::function<void()> fn;
  };

  Scene* _scene;
  std::string _name;
  std::string _tag = "Untagged";
  int _layer = 0;
  static inline std::atomic<uint64_t> s_layerChanges{0};
  bool _activeSelf = true;
  bool _destroying = false;
  Transform _transform;
  std::vector<std::unique_ptr<Component>> _components;
  std::vector<Callback> _callbacks;
  int _callbackLoops = 0;  // removal only blanks entries while a loop walks the list
  std::shared_ptr<LifeToken> _token = std::make_shared<LifeToken>();
  size_t _sceneIndex = 0;
};

// Asked for everywhere, many times a step: inline.
inline Transform& Component::transform() const { return _owner->transform(); }

}  // namespace engine
