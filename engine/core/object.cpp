#include "engine/core/object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace engine {

// ---------------------------------------------------------------- Transform

Transform* Transform::Root() {
  Transform* t = this;
  while (t->_parent) t = t->_parent;
  return t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->_parent)
    if (t == &ancestor) return true;
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->_children)
      if (c->_owner.Name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
  const std::vector<Transform*>& list = _parent ? _parent->_children : _owner.GetScene()._roots;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  std::vector<Transform*>& list = _parent ? _parent->_children : _owner.GetScene()._roots;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
}

void Transform::MarkDirty() const {
  if (_dirty) return;  // descendants of a dirty transform are dirty already
  _dirty = true;
  for (Transform* c : _children) c->MarkDirty();
}

namespace {

// Bit for bit: a value set again as it stands changes no matrix, where 0 and -0 or two NaNs
// compared as numbers might.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// A value set again as it stands leaves the transform and everything below it as they are:
// much of a house is placed every frame where it already was (a gauge squared to a camera
// that has not turned, a bone held in a pose), and telling the children would have every
// matrix below worked out again.
void Transform::SetLocalPosition(const Vec3& p) {
  if (SameBits(p, _localPosition)) return;
  _localPosition = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
  const Quat n = glm::normalize(q);
  if (SameBits(n, _localRotation)) return;
  _localRotation = n;
  MarkDirty();
}
void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
  const Quat n = glm::normalize(q);
  if (SameBits(p, _localPosition) && SameBits(n, _localRotation)) return;
  _localPosition = p;
  _localRotation = n;
  MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
  if (SameBits(s, _localScale)) return;
  _localScale = s;
  MarkDirty();
}

namespace {

// Parent times child for the affine matrices transforms make (last row 0 0 0 1), written out
// because glm's general product is not inlined and a house re-places thousands of bones a
// frame. Each term is summed in glm's own order, so the result is the same to the bit.
Mat4 MulAffine(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int j = 0; j < 4; ++j) {
    const float x = b[j][0], y = b[j][1], z = b[j][2];
    for (int i = 0; i < 3; ++i) {
      float v = a[0][i] * x + a[1][i] * y + a[2][i] * z;
      if (j == 3) v += a[3][i] * b[3][3];
      r[j][i] = v;
    }
    r[j][3] = j == 3 ? 1.0f : 0.0f;
  }
  return r;
}

}  // namespace

const Mat4& Transform::LocalToWorld() const {
  if (_dirty) {
    // translate * rotate * scale: the rotation's columns scaled, the position last.
    const glm::mat3 rot = glm::mat3_cast(_localRotation);
    Mat4 local;
    local[0] = Vec4(rot[0] * _localScale.x, 0);
    local[1] = Vec4(rot[1] * _localScale.y, 0);
    local[2] = Vec4(rot[2] * _localScale.z, 0);
    local[3] = Vec4(_localPosition, 1);
    _world = _parent ? MulAffine(_parent->LocalToWorld(), local) : local;
    _dirty = false;
  }
  return _world;
}

Vec3 Transform::Position() const { return Vec3(LocalToWorld()[3]); }

Quat Transform::Rotation() const {
  Quat q = _localRotation;
  for (const Transform* p = _parent; p; p = p->_parent) q = p->_localRotation * q;
  return q;
}

Vec3 Transform::LossyScale() const {
  Vec3 s = _localScale;
  for (const Transform* p = _parent; p; p = p->_parent) s *= p->_localScale;
  return s;
}

void Transform::SetPosition(const Vec3& p) {
  if (!_parent) {
    SetLocalPosition(p);
    return;
  }
  const Vec3 local(_parent->WorldToLocal() * Vec4(p, 1));
  // Under a parent scaled to nothing (a body shrinking away) no local position reaches `p`;
  // the one it has stays, rather than a NaN that would spread to everything it touches.
  if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z)) return;
  SetLocalPosition(local);
}

void Transform::SetRotation(const Quat& q) {
  SetLocalRotation(_parent ? glm::inverse(_parent->Rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  if (!_parent) {
    SetLocalPositionAndRotation(p, q);
    return;
  }
  // The same sums as SetPosition and SetRotation one after the other, with the children told
  // once: every moving body is placed this way each step.
  const Vec3 local(_parent->WorldToLocal() * Vec4(p, 1));
  const Quat localRotation = glm::inverse(_parent->Rotation()) * q;
  if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z)) {
    SetLocalRotation(localRotation);
    return;
  }
  SetLocalPositionAndRotation(local, localRotation);
}

void Transform::LookAt(const Vec3& worldTarget, const Vec3& up) {
  Vec3 dir = worldTarget - Position();
  if (glm::length(dir) < 1e-6f) return;
  SetRotation(QuatLookRotation(dir, up));
}

void Transform::AttachChild(Transform* child, int index) {
  if (index < 0 || index > static_cast<int>(_children.size()))
    _children.push_back(child);
  else
    _children.insert(_children.begin() + index, child);
}

void Transform::DetachChild(Transform* child) {
  auto it = std::find(_children.begin(), _children.end(), child);
  if (it != _children.end()) _children.erase(it);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
  Vec3 worldPos = Position();
  Quat worldRot = Rotation();
  Vec3 worldScale = LossyScale();
  bool wasActive = _owner.ActiveInHierarchy();

  if (_parent)
    _parent->DetachChild(this);
  else
    _owner.GetScene().RemoveRoot(this);
  _parent = parent;
  // Only a move of something with children or components can change what a system recorded
  // of some object's ancestors; a new object attached where it is made has neither.
  if (!_children.empty() || !_owner.Components().empty())
    s_hierarchyChanges.fetch_add(1, std::memory_order_relaxed);
  if (parent) {
    if (&parent->_owner.GetScene() != &_owner.GetScene()) parent->_owner.GetScene().Adopt(_owner);
    parent->AttachChild(this, -1);
  } else {
    _owner.GetScene().AddRoot(this);
  }
  MarkDirty();
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vec3 ps = parent ? parent->LossyScale() : Vec3(1);
    SetLocalScale(Vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                       ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                       ps.z != 0 ? worldScale.z / ps.z : worldScale.z));
  }
  bool nowActive = _owner.ActiveInHierarchy();
  if (wasActive != nowActive) _owner.PropagateActive(nowActive);
}

// ---------------------------------------------------------------- Component

namespace detail {

uint32_t ExactTypeIndex(const std::type_info& type) {
  static std::mutex mutex;
  static std::unordered_map<const std::type_info*, uint32_t> indices;
  std::lock_guard<std::mutex> lock(mutex);
  // From 1: 0 is "not attached yet".
  auto [it, added] = indices.try_emplace(&type, static_cast<uint32_t>(indices.size() + 1));
  return it->second;
}

}  // namespace detail

bool Component::IsActiveAndEnabled() const {
  return _enabled && !_destroying && _owner->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  if (_destroying || !_owner->ActiveInHierarchy()) return;
  if (enabled)
    _owner->EnableComponent(*this);
  else
    _owner->DisableComponent(*this);
}

namespace {
int NextCallbackId() {
  static int next = 1;
  return next++;
}
}  // namespace

int Component::OnDestroyed(std::function<void()> fn) {
  int id = NextCallbackId();
  _destroyCallbacks.emplace_back(id, std::move(fn));
  return id;
}

void Component::RemoveCallback(int id) {
  for (auto& [cbId, fn] : _destroyCallbacks)
    if (cbId == id) fn = nullptr;
}

void Component::RunDestroyCallbacks() {
  for (size_t i = 0; i < _destroyCallbacks.size(); ++i) {
    std::function<void()> fn = std::move(_destroyCallbacks[i].second);
    _destroyCallbacks[i].second = nullptr;
    if (fn) fn();
  }
  _destroyCallbacks.clear();
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Scene& scene, std::string name)
    : _scene(&scene), _name(std::move(name)), _transform(*this) {}

GameObject::~GameObject() { _token->alive = false; }

Engine& GameObject::GetEngine() const { return _scene->GetEngine(); }

bool GameObject::ActiveInHierarchy() const {
  for (const Transform* t = &_transform; t; t = t->Parent())
    if (!t->gameObject()._activeSelf) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  bool parentActive = !_transform.Parent() || _transform.Parent()->gameObject().ActiveInHierarchy();
  _activeSelf = active;
  if (parentActive && !_destroying) PropagateActive(active);
}

void GameObject::EnableComponent(Component& c) {
  if (!c._awoken) {
    c._awoken = true;
    c.Awake();
    // Awake may have disabled it, deactivated the object or destroyed either.
    if (!c._enabled || c._destroying || !ActiveInHierarchy()) return;
  }
  if (c._callbacksOn) return;
  c._callbacksOn = true;
  c.OnEnable();
  if (!c._callbacksOn) return;  // OnEnable switched it off again
  if (c._started)
    GetEngine().AddStepper(c);
  else
    GetEngine().QueueStart(c);
}

void GameObject::DisableComponent(Component& c) {
  if (!c._callbacksOn) return;
  c._callbacksOn = false;
  GetEngine().CancelStart(c);
  GetEngine().RemoveStepper(c);
  c.OnDisable();
}

void GameObject::PropagateActive(bool nowActive) {
  if (nowActive) {
    // Index loops: a callback may add components or children.
    for (size_t i = 0; i < _components.size(); ++i) {
      Component& c = *_components[i];
      if (!c._destroying) {
        if (!c._awoken && !c._enabled) {
          c._awoken = true;
          c.Awake();
        } else if (c._enabled) {
          EnableComponent(c);
        }
      }
      if (!ActiveInHierarchy()) return;
    }
    for (size_t i = 0; i < _transform._children.size(); ++i) {
      GameObject& child = _transform._children[i]->gameObject();
      if (child._activeSelf) child.PropagateActive(true);
      if (!ActiveInHierarchy()) return;
    }
  } else {
    for (size_t i = 0; i < _components.size(); ++i) DisableComponent(*_components[i]);
    RunDeactivateCallbacks();
    for (size_t i = 0; i < _transform._children.size(); ++i) {
      GameObject& child = _transform._children[i]->gameObject();
      if (child._activeSelf) child.PropagateActive(false);
    }
  }
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> c, uint8_t stepMask,
                                       std::string typeName) {
  Component& ref = *c;
  ref._owner = this;
  ref._typeIndex = detail::ExactTypeIndex(typeid(ref));
  ref._stepMask = stepMask;
  if (!typeName.empty()) ref._typeName = std::move(typeName);
  _components.push_back(std::move(c));
  ++GetEngine()._componentSetChanges;
  if (ActiveInHierarchy() && !_destroying) {
    if (ref._enabled) {
      EnableComponent(ref);
    } else {
      ref._awoken = true;
      ref.Awake();
    }
  }
  return ref;
}

int GameObject::OnDestroyed(std::function<void()> fn) {
  int id = NextCallbackId();
  _callbacks.push_back({id, true, std::move(fn)});
  return id;
}

int GameObject::OnDeactivated(std::function<void()> fn) {
  int id = NextCallbackId();
  _callbacks.push_back({id, false, std::move(fn)});
  return id;
}

void GameObject::RemoveCallback(int id) {
  if (_callbackLoops > 0) {
    for (auto& cb : _callbacks)
      if (cb.id == id) cb.fn = nullptr;
    return;
  }
  // Short-lived subscriptions on long-lived objects must not pile up dead entries.
  std::erase_if(_callbacks, [id](const Callback& c) { return c.id == id; });
}

void GameObject::RunDeactivateCallbacks() {
  ++_callbackLoops;
  for (size_t i = 0; i < _callbacks.size(); ++i) {
    if (_callbacks[i].onDestroy || !_callbacks[i].fn) continue;
    std::function<void()> fn = _callbacks[i].fn;  // the callback may remove itself
    fn();
  }
  --_callbackLoops;
  if (_callbackLoops == 0) std::erase_if(_callbacks, [](const Callback& c) { return !c.fn; });
}

void GameObject::RunDestroyCallbacks() {
  // Index loop over the live list: a callback may remove others (which then do not run) or
  // add new ones (which do).
  ++_callbackLoops;
  for (size_t i = 0; i < _callbacks.size(); ++i) {
    if (!_callbacks[i].onDestroy || !_callbacks[i].fn) continue;
    std::function<void()> fn = std::move(_callbacks[i].fn);
    _callbacks[i].fn = nullptr;
    fn();
  }
  --_callbackLoops;
  _callbacks.clear();
}

}  // namespace engine
