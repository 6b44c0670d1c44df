// The physics world on Bullet. Everything that touches Bullet lives in this file, so no
// header of the engine ever pulls Bullet in.
//
// How the scene maps onto the simulation:
// - a collider under an enabled Rigidbody (on its object or below it) is a part of that
//   body: the parts of one body form a compound shape around its centre of mass;
// - every other collider (static ones, triggers, meshes) is a collision object of its own,
//   placed where its transform is whenever the transform has changed;
// - trigger objects take no part in the solver's contacts: after each step every trigger
//   runs its own overlap test, so static, kinematic and dynamic movers all register alike;
// - a kinematic body without colliders that no moving body hangs from (a living visitor's
//   bones) waits outside the simulation, its pose and speed kept beside it, and so does a
//   joint between two bodies that do not move in the simulation.
// Structure (which collider belongs where) is worked out lazily: changes only mark it dirty,
// and it is resolved before the next step or query.
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/solver_rows.h"
#include "engine/physics/split_broadphase.h"

namespace engine {

namespace detail {

enum class Placement { None, Standalone, Part };

// What a Bullet collision object stands for, in its user index.
constexpr int kStandaloneTag = 1;
constexpr int kBodyTag = 2;

struct BodyState;

struct ColliderState {
  Collider* collider = nullptr;
  Placement placement = Placement::None;
  BodyState* part = nullptr;   // the body whose shape holds this one
  BodyState* owner = nullptr;  // the nearest body above it, part or not
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  std::unique_ptr<btCollisionObject> object;  // while standalone
  Vec3 scale{1, 1, 1};                        // the scale baked into the shape
  float volume = 0;
  int watch = -1;  // its entry in the world's watch list
  // Whether a trigger listener sits on its object or its body's object, as last looked up,
  // and the component counts of the two it was looked up at.
  bool listens = false;
  size_t listenerCheck[2] = {~size_t{0}, ~size_t{0}};
  int childIndex = -1;
  Vec3 localPosition{0, 0, 0};  // pose in the body's centre-of-mass frame, for parts
  Quat localRotation{1, 0, 0, 0};
  int layer = 0;
  bool trigger = false;
  bool shapeDirty = true;
  bool warnedShape = false;
  bool warnedLayer = false;
  bool rescaled = false;  // waits in the world's list of parts to build again at a new scale
  bool chainKnown = false;  // its ancestors recorded at least once
  uint64_t order = 0;     // rises along the world's list of colliders
  std::vector<const Transform*> chain;  // ancestors when last resolved
};

struct BodyState {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderState*> parts;
  bool direct = false;  // one part used as the body's shape without a compound around it
  Vec3 com{0, 0, 0};    // centre of mass in the object's unscaled frame
  int watch = -1;
  bool placed = false;      // placed in the simulation at least once
  bool heldByJoint = false;  // joined to a moving body: it must stay in the simulation
  bool childParts = false;  // has parts on objects below its own
  bool written = false;
  bool compoundDirty = true;
  bool warnedPose = false;
  uint32_t layerBits = 0;
  uint32_t maskBits = 0;
  int layer = 0;     // the object's layer, which counts when it has no parts
  int revision = 0;  // moves when the centre of mass does: joints re-anchor then
  // Kinematic speeds of steps without a simulation, worked out only when asked for.
  bool lazyVelocity = false;
  float lazyStep = 0;
  btTransform previousPose = btTransform::getIdentity();
  // Outside the simulation a kinematic body keeps its transform's matrices of the last two
  // steps instead, turned into poses only when its speed is asked for.
  bool matrixPoses = false;
  Mat4 poseNow{1.0f};
  Mat4 poseBefore{1.0f};
  uint64_t order = 0;    // rises along the world's list of bodies
  bool chainKnown = false;
  bool rebuilt = false;  // while a rescale puts it together again
  std::vector<const Transform*> chain;
};

struct JointState {
  CharacterJoint* joint = nullptr;
  std::unique_ptr<btConeTwistConstraint> constraint;
  BodyState* own = nullptr;
  BodyState* connected = nullptr;
  int ownRevision = -1;
  int connectedRevision = -1;
  bool inWorld = false;
  bool dirty = true;
  bool warned = false;
};

}  // namespace detail

using detail::BodyState;
using detail::ColliderState;
using detail::JointState;
using detail::Placement;

namespace {

constexpr float kFriction = 0.6f;
constexpr float kDefaultMargin = 0.04f;
constexpr float kMinExtent = 1e-4f;

btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion Bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int Bits(uint32_t v) { return static_cast<int>(v); }

int ClampLayer(int layer) { return layer >= 0 && layer < kLayerCount ? layer : kLayerDefault; }

bool ScaleChanged(const Vec3& a, const Vec3& b) {
  const Vec3 d = glm::abs(a - b);
  return std::max({d.x, d.y, d.z}) >
         1e-6f * std::max(1.0f, std::max({std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)}));
}

bool PoseChanged(const Vec3& p0, const Quat& q0, const Vec3& p1, const Quat& q1) {
  return glm::length(p0 - p1) > 1e-4f || 1.0f - std::fabs(glm::dot(q0, q1)) > 1e-6f;
}

// Translation first: nearly every move changes it, so most changed matrices stop there.
bool SameMatrix(const Mat4& a, const Mat4& b) {
  return std::memcmp(&a[3], &b[3], sizeof(Vec4)) == 0 && std::memcmp(&a, &b, 3 * sizeof(Vec4)) == 0;
}

void RecordChain(std::vector<const Transform*>& chain, const Transform& t) {
  chain.clear();
  for (const Transform* p = t.Parent(); p; p = p->Parent()) chain.push_back(p);
}

bool ChainChanged(const std::vector<const Transform*>& chain, const Transform& t) {
  size_t i = 0;
  for (const Transform* p = t.Parent(); p; p = p->Parent(), ++i)
    if (i >= chain.size() || chain[i] != p) return true;
  return i != chain.size();
}

// Keeps a step from losing 1 / (1 + drag * dt) of its speed, written as Bullet's damping,
// which keeps (1 - damping)^dt.
btScalar DampingFor(float drag, float dt) {
  if (drag <= 0.0f || dt <= 0.0f) return 0;
  const double keep = std::pow(1.0 / (1.0 + static_cast<double>(drag) * dt), 1.0 / dt);
  return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

// Sizes from content pass through here: a negative size means its magnitude, a NaN nothing.
float Extent(float v, bool& bad) {
  if (!std::isfinite(v)) {
    bad = true;
    return 0.0f;
  }
  if (v < 0) bad = true;
  return std::fabs(v);
}

constexpr float kPi = 3.14159265358979f;

struct TriggerPair {
  uint64_t lo;
  uint64_t hi;
  Collider* a;  // the one with the lower serial
  Collider* b;
  bool operator<(const TriggerPair& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
  bool operator==(const TriggerPair& o) const { return lo == o.lo && hi == o.hi; }
};

// The overlaps of the last report and of this one, told apart without sorting the hundreds
// that carry on from step to step: a set of pairs by serial, open addressed, whose slots
// belong to the current round only (by stamp) so that a round starts without clearing.
class PairMarks {
 public:
  static constexpr uint8_t kBefore = 1;
  static constexpr uint8_t kNow = 2;

  // A new round for at most `pairs` different pairs, every pair unmarked.
  void Begin(size_t pairs) {
    size_t want = 64;
    while (want < pairs * 2) want <<= 1;
    if (want > _slots.size()) {
      _slots.assign(want, Slot{});
      _stamp = 0;
    }
    if (++_stamp == 0) {
      for (Slot& s : _slots) s.stamp = 0;
      _stamp = 1;
    }
  }

  // Adds `marks` to the pair's and returns those it had before.
  uint8_t Mark(const TriggerPair& p, uint8_t marks) {
    const size_t mask = _slots.size() - 1;
    uint64_t h = (p.lo * 0x9E3779B97F4A7C15ull) ^ (p.hi * 0xC2B2AE3D27D4EB4Full);
    for (size_t i = (h ^ (h >> 29)) & mask;; i = (i + 1) & mask) {
      Slot& s = _slots[i];
      if (s.stamp != _stamp) {
        s = {p.lo, p.hi, _stamp, marks};
        return 0;
      }
      if (s.lo == p.lo && s.hi == p.hi) {
        const uint8_t had = s.marks;
        s.marks = static_cast<uint8_t>(had | marks);
        return had;
      }
    }
  }

 private:
  struct Slot {
    uint64_t lo = 0;
    uint64_t hi = 0;
    uint32_t stamp = 0;
    uint8_t marks = 0;
  };
  std::vector<Slot> _slots;
  uint32_t _stamp = 0;
};

struct TriggerEvent {
  Handle<Component> a;
  Handle<Component> b;
  bool enter;
};

struct RayHitRecord {
  btScalar fraction;
  ColliderState* state;
  btVector3 normal;
};

// One transform whose changes the simulation follows, with its matrix when last followed.
// Kept together in one flat list: every query walks all of them to see what moved.
struct Watch {
  const Transform* transform;
  ColliderState* collider;  // a standalone collider, or
  BodyState* body;          // a rigid body
  uint32_t layers;          // what a query must ask for to meet it
  int layer;                // the watched object's own layer then
  bool trigger;
  bool placed;
  Mat4 world;
};

// Broadphase pairs are only worth keeping where the solver needs contacts: between layers
// that collide, with a dynamic body on at least one side, never with a trigger and never
// between bodies of two different groups.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if ((a->getCollisionFlags() | b->getCollisionFlags()) &
        btCollisionObject::CF_NO_CONTACT_RESPONSE)
      return false;
    if (!a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject()) {
      // Bodies of two different groups pass through each other (a body's group is kept in
      // its second user index; colliders without a body have none).
      const int ga = a->getUserIndex2();
      const int gb = b->getUserIndex2();
      return ga == gb || ga == 0 || gb == 0 || a->getUserIndex() != detail::kBodyTag ||
             b->getUserIndex() != detail::kBodyTag;
    }
    return false;
  }
};

}  // namespace

struct PhysicsWorld::Impl {
  Impl() : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
    // Visitors move every step. Finding new pairs once per step over the whole tree, rather
    // than for each moved box, and leaving the boxes some room in the way they move, keeps
    // hundreds of kinematic movers from rebuilding the tree all the time.
    broadphase.Solid().m_deferedcollide = true;
    broadphase.Solid().m_prediction = 1;
    // Resting static objects keep their boxes; the ones that move are updated by hand.
    world.setForceUpdateAllAabbs(false);
    world.setGravity(Bt(gravity));
    world.getSolverInfo().m_numIterations = PhysicsWorld::kDefaultSolverIterations;
  }

  ~Impl() {
    for (auto& j : joints) DropConstraint(*j);
    for (auto& b : bodies)
      if (b->body->getBroadphaseHandle()) world.removeRigidBody(b->body.get());
    for (auto& c : colliders)
      if (c->object) RemoveFixed(*c->object);
  }

  PairFilter pairFilter;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  detail::SplitBroadphase broadphase;
  detail::FastRowSolver solver;
  btDiscreteDynamicsWorld world;

  LayerCollisionMatrix matrix;
  Vec3 gravity{0, -9.81f, 0};
  float stepLength = TimeState::kFixedDeltaTime;
  uint64_t nextSerial = 1;
  uint64_t nextOrder = 1;

  std::vector<std::unique_ptr<ColliderState>> colliders;  // in order of registration
  uint64_t resolves = 0;  // how often the structure was brought up to date
  // Whether some solid collider had a trigger listener when last looked, and when that was.
  struct ListenerLook {
    uint64_t components = ~uint64_t{0};
    uint64_t resolves = 0;
    bool solidListeners = false;
  } listenerLook;
  std::vector<ColliderState*> lookingTriggers;  // as of listenerLook
  std::vector<ColliderState*> standalone;
  std::vector<Watch> watches;
  std::vector<std::unique_ptr<BodyState>> bodies;
  std::vector<BodyState*> writeOrder;  // parents before children
  std::unordered_map<const GameObject*, BodyState*> bodyByObject;
  std::vector<std::unique_ptr<JointState>> joints;
  bool structureDirty = false;
  // The hierarchy and layer change counts when every collider and body was last found in
  // its place, and when every watch last matched its object's layer.
  uint64_t checkedHierarchy = ~uint64_t{0};
  // The hierarchy change count when every recorded chain of ancestors was last known to be
  // right: while it has not moved, only new colliders and bodies have chains to look at.
  uint64_t chainsCheckedAt = ~uint64_t{0};
  uint64_t checkedLayers = ~uint64_t{0};
  uint64_t syncedLayers = ~uint64_t{0};
  // The order bodies are written back in must be worked out again: bodies came, went or
  // moved in the hierarchy.
  bool orderDirty = false;
  // Bodies came or went since the last resolve: which body a collider or joint belongs to
  // may have changed even where the hierarchy did not.
  bool bodySetChanged = true;
  // Something that decides which bodies belong in the simulation changed: a body went
  // kinematic or dynamic, gained or lost its volumes, or a joint came, went or changed.
  bool membershipDirty = false;
  // Parts of bodies whose objects were scaled since the last sync, and nothing else changed
  // (see ResolveRescaled); the bodies they rebuild.
  std::vector<ColliderState*> rescaled;
  std::vector<BodyState*> rebuilt;
  bool rescalesInPlace = true;

  std::vector<TriggerPair> pairs;
  std::vector<TriggerPair> nextPairs;
  std::vector<TriggerEvent> pendingExits;
  std::vector<TriggerEvent> events;
  std::vector<TriggerPair> exits;
  std::vector<TriggerPair> enters;
  PairMarks pairMarks;
  std::vector<ColliderState*> found;
  std::vector<const btCollisionObject*> candidates;
  std::vector<RayHitRecord> rayHits;

  // ------------------------------------------------------------------ lookups

  int LayerOf(const GameObject& obj, bool& warned) const {
    const int layer = obj.Layer();
    if (layer >= 0 && layer < kLayerCount) return layer;
    if (!warned) {
      warned = true;
      Log::Warning(Format("Physics: \"{0}\" is on layer {1}, which is not in 0..31; using {2}",
                          obj.Name(), layer, LayerMask::LayerToName(kLayerDefault)));
    }
    return kLayerDefault;
  }

  BodyState* FindOwner(const GameObject& obj) const {
    if (bodyByObject.empty()) return nullptr;
    for (const Transform* t = &obj.transform(); t; t = t->Parent()) {
      auto it = bodyByObject.find(&t->gameObject());
      if (it != bodyByObject.end()) return it->second;
    }
    return nullptr;
  }

  static ColliderState* ColliderOf(const btCollisionObject* o, int index) {
    if (!o) return nullptr;
    if (o->getUserIndex() == detail::kStandaloneTag)
      return static_cast<ColliderState*>(o->getUserPointer());
    if (o->getUserIndex() == detail::kBodyTag) {
      const auto* b = static_cast<const BodyState*>(o->getUserPointer());
      if (b->parts.size() == 1) return b->parts[0];
      if (index >= 0 && static_cast<size_t>(index) < b->parts.size())
        return b->parts[static_cast<size_t>(index)];
    }
    return nullptr;
  }

  static bool Accepts(const ColliderState& s, uint32_t mask, bool hitTriggers) {
    return ((mask >> s.layer) & 1u) && (hitTriggers || !s.trigger);
  }

  static bool ProxyAccepts(const btBroadphaseProxy* proxy, uint32_t mask, bool hitTriggers) {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == detail::kStandaloneTag)
      return Accepts(*static_cast<const ColliderState*>(o->getUserPointer()), mask, hitTriggers);
    if (o->getUserIndex() == detail::kBodyTag)
      return (static_cast<const BodyState*>(o->getUserPointer())->layerBits & mask) != 0;
    return false;
  }

  uint32_t MaskOfLayers(uint32_t layers) const {
    uint32_t mask = 0;
    for (int l = 0; l < kLayerCount; ++l)
      if ((layers >> l) & 1u) mask |= matrix.Row(l).value;
    return mask;
  }

  // ------------------------------------------------------------------ shapes

  void BuildShape(ColliderState& s) {
    s.shapeDirty = false;
    s.shape.reset();
    s.mesh.reset();
    s.volume = 0;
    Collider& c = *s.collider;
    const Vec3 scale = c.transform().LossyScale();
    s.scale = scale;
    const Vec3 a = glm::abs(scale);
    bool bad = false;
    switch (c.Shape()) {
      case ColliderShape::Box: {
        const Vec3& size = static_cast<BoxCollider&>(c).Size();
        const Vec3 half =
            Vec3(Extent(size.x, bad), Extent(size.y, bad), Extent(size.z, bad)) * 0.5f * a;
        auto box = std::make_unique<btBoxShape>(Bt(half));
        box->setMargin(std::min(kDefaultMargin, std::min({half.x, half.y, half.z})));
        s.volume = 8.0f * half.x * half.y * half.z;
        s.shape = std::move(box);
        break;
      }
      case ColliderShape::Sphere: {
        float r = Extent(static_cast<SphereCollider&>(c).Radius(), bad) * std::max({a.x, a.y, a.z});
        r = std::max(r, kMinExtent);
        s.volume = 4.0f / 3.0f * kPi * r * r * r;
        s.shape = std::make_unique<btSphereShape>(r);
        break;
      }
      case ColliderShape::Capsule: {
        auto& cap = static_cast<CapsuleCollider&>(c);
        const int d = cap.Direction();
        const float side = std::max(a[(d + 1) % 3], a[(d + 2) % 3]);
        const float r = std::max(Extent(cap.Radius(), bad) * side, kMinExtent);
        const float h = Extent(cap.Height(), bad) * a[d];
        const float cylinder = std::max(0.0f, h - 2.0f * r);
        s.volume = kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
        if (d == 0)
          s.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (d == 2)
          s.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        else
          s.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        break;
      }
      case ColliderShape::Mesh:
        BuildMesh(s, static_cast<MeshCollider&>(c), scale);
        return;
    }
    if (bad && !s.warnedShape) {
      s.warnedShape = true;
      Log::Warning(
          Format("{0} on \"{1}\": sizes must be finite and not negative; using their "
                 "magnitudes (0 for a value that is not a number)",
                 c.TypeName().empty() ? "Collider" : c.TypeName(), c.gameObject().Name()));
    }
  }

  void BuildMesh(ColliderState& s, const MeshCollider& c, const Vec3& scale) {
    const std::vector<Vec3>& v = c.Vertices();
    const std::vector<int>& tri = c.Triangles();
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    size_t skipped = 0;
    const size_t whole = tri.size() / 3 * 3;
    for (size_t i = 0; i < whole; i += 3) {
      bool ok = true;
      for (size_t k = 0; k < 3; ++k) {
        const int idx = tri[i + k];
        ok = ok && idx >= 0 && static_cast<size_t>(idx) < v.size() &&
             Finite(v[static_cast<size_t>(idx)]);
      }
      if (!ok) {
        ++skipped;
        continue;
      }
      mesh->addTriangle(Bt(v[static_cast<size_t>(tri[i])] * scale),
                        Bt(v[static_cast<size_t>(tri[i + 1])] * scale),
                        Bt(v[static_cast<size_t>(tri[i + 2])] * scale), false);
    }
    const bool ragged = whole != tri.size();
    if ((skipped || ragged || mesh->getNumTriangles() == 0) && !s.warnedShape) {
      s.warnedShape = true;
      if (mesh->getNumTriangles() == 0)
        Log::Warning(
            Format("MeshCollider on \"{0}\": no usable triangles; it collides with nothing",
                   c.gameObject().Name()));
      else
        Log::Warning(
            Format("MeshCollider on \"{0}\": left out {1} triangle(s) with bad vertex "
                   "indices or positions{2}",
                   c.gameObject().Name(), skipped,
                   ragged ? " and indices past the last whole triangle" : ""));
    }
    if (mesh->getNumTriangles() == 0) return;
    s.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    s.mesh = std::move(mesh);
  }

  // ------------------------------------------------------------------ placement

  static btTransform StandalonePose(const ColliderState& s) {
    const Transform& t = s.collider->transform();
    return btTransform(Bt(t.Rotation()), Bt(t.TransformPoint(s.collider->Center())));
  }

  // A fixed collider is in the broadphase only, not in the world's list of objects: the list is
  // walked several times a step (boxes, islands, sleep), and what never moves on its own has
  // nothing there to do. Pairs, rays and box queries all start from the broadphase.
  void AddFixed(btCollisionObject& object, int group, int mask) {
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    object.setBroadphaseHandle(broadphase.createProxy(
        lo, hi, object.getCollisionShape()->getShapeType(), &object, group, mask, &dispatcher));
  }
  void RemoveFixed(btCollisionObject& object) {
    btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy) return;
    // As the world does it: the pairs and their contact points go first.
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
    broadphase.destroyProxy(proxy, &dispatcher);
    object.setBroadphaseHandle(nullptr);
  }

  void AttachStandalone(ColliderState& s) {
    if (!s.object) {
      s.object = std::make_unique<btCollisionObject>();
      s.object->setUserPointer(&s);
      s.object->setUserIndex(detail::kStandaloneTag);
      s.object->setFriction(kFriction);
      s.object->setRestitution(0);
    }
    s.object->setCollisionShape(s.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    s.object->setWorldTransform(StandalonePose(s));
    AddFixed(*s.object, Bits(1u << s.layer), Bits(matrix.Row(s.layer).value));
    // Left awake, the world would refresh its box every step and the broadphase would never
    // let it settle among the fixed ones; its box is refreshed by hand whenever it moves.
    s.object->forceActivationState(ISLAND_SLEEPING);
    s.placement = Placement::Standalone;
    standalone.push_back(&s);
    WatchCollider(s);
  }

  void Detach(ColliderState& s) {
    if (s.placement == Placement::Standalone) Unwatch(s.watch, &s);
    if (s.placement == Placement::Standalone) {
      if (s.object) RemoveFixed(*s.object);
      std::erase(standalone, &s);
    } else if (s.placement == Placement::Part && s.part) {
      BodyState& b = *s.part;
      // Out of the world until its shape is rebuilt, so nothing ever meets a shape that is
      // about to be freed.
      if (b.body->getBroadphaseHandle()) world.removeRigidBody(b.body.get());
      if (b.body->getCollisionShape() == s.shape.get()) b.body->setCollisionShape(b.compound.get());
      for (int i = b.compound->getNumChildShapes() - 1; i >= 0; --i)
        if (b.compound->getChildShape(i) == s.shape.get()) b.compound->removeChildShapeByIndex(i);
      std::erase(b.parts, &s);
      b.compoundDirty = true;
      structureDirty = true;
    }
    s.part = nullptr;
    s.placement = Placement::None;
  }

  void ResolveStructure() {
    const uint64_t hierarchy = Transform::HierarchyChanges();
    const bool chainsCurrent = hierarchy == chainsCheckedAt;
    for (auto& up : colliders) {
      ColliderState& s = *up;
      const GameObject& obj = s.collider->gameObject();
      const bool moved =
          (!chainsCurrent || !s.chainKnown) && ChainChanged(s.chain, obj.transform());
      if (moved) RecordChain(s.chain, obj.transform());
      s.chainKnown = true;
      BodyState* owner =
          moved || bodySetChanged || s.placement == Placement::None ? FindOwner(obj) : s.owner;
      const bool wantsPart =
          owner && !s.collider->IsTrigger() && s.collider->Shape() != ColliderShape::Mesh;
      const int layer = LayerOf(obj, s.warnedLayer);
      s.owner = owner;
      const bool placed = wantsPart ? s.placement == Placement::Part && s.part == owner
                                    : s.placement == Placement::Standalone;
      if (placed && !s.shapeDirty && layer == s.layer && s.trigger == s.collider->IsTrigger())
        continue;
      Detach(s);
      s.layer = layer;
      s.trigger = s.collider->IsTrigger();
      if (s.shapeDirty || !s.shape) BuildShape(s);
      if (!s.shape) continue;
      if (wantsPart) {
        owner->parts.push_back(&s);
        owner->compoundDirty = true;
        s.part = owner;
        s.placement = Placement::Part;
      } else {
        AttachStandalone(s);
      }
    }
    for (auto& b : bodies) {
      if ((!chainsCurrent || !b->chainKnown) && ChainChanged(b->chain, b->rb->transform())) {
        RecordChain(b->chain, b->rb->transform());
        orderDirty = true;
      }
      b->chainKnown = true;
      bool warned = true;  // reported for its colliders already
      const int layer = LayerOf(b->rb->gameObject(), warned);
      if (layer != b->layer) {
        b->layer = layer;
        b->compoundDirty = true;
      }
      if (b->compoundDirty) RebuildBody(*b);
    }
    if (membershipDirty || bodySetChanged) {
      membershipDirty = false;
      PlaceBodies();
    }
    if (orderDirty) {
      orderDirty = false;
      writeOrder.clear();
      for (auto& b : bodies) writeOrder.push_back(b.get());
      std::stable_sort(writeOrder.begin(), writeOrder.end(),
                       [](const BodyState* x, const BodyState* y) {
                         return x->chain.size() < y->chain.size();
                       });
    }
    for (auto& j : joints) {
      BuildJoint(*j);
      PlaceJoint(*j);
    }
    // Detaching above marks it again; everything is in place now.
    chainsCheckedAt = hierarchy;
    ++resolves;
    structureDirty = false;
    bodySetChanged = false;
    for (ColliderState* s : rescaled) s->rescaled = false;
    rescaled.clear();
  }

  // A body's part whose object was scaled needs its shape built again at the new scale.
  void Rescale(ColliderState& p) {
    p.shapeDirty = true;
    if (p.rescaled) return;
    p.rescaled = true;
    rescaled.push_back(&p);
  }

  // A visitor being swallowed or rolled up shrinks a little every step, and every one of its
  // limbs needs a new shape each time. When that is all that changed, only those parts and
  // their bodies are put together again, here, instead of a resolve that looks at every
  // collider, body and joint in the house. They are taken in the order a whole resolve
  // would take them, so the world ends up exactly as that would leave it: the same shapes,
  // and the same order of bodies and joints in the simulation.
  void ResolveRescaled() {
    if (rescaled.empty()) return;
    // Anything else waiting, or a move in the hierarchy or a layer change not yet looked
    // at, and only a whole resolve is sure to find it.
    if (!rescalesInPlace || structureDirty || bodySetChanged || membershipDirty || orderDirty ||
        Transform::HierarchyChanges() != checkedHierarchy ||
        GameObject::LayerChanges() != checkedLayers) {
      structureDirty = true;
      return;
    }
    for (const ColliderState* s : rescaled) {
      if (s->placement != Placement::Part || !s->part || s->part != s->owner) {
        // Not a part as last resolved after all: the whole resolve sorts it out.
        structureDirty = true;
        return;
      }
    }
    std::sort(rescaled.begin(), rescaled.end(),
              [](const ColliderState* x, const ColliderState* y) { return x->order < y->order; });
    rebuilt.clear();
    for (ColliderState* s : rescaled) {
      s->rescaled = false;
      BodyState* owner = s->part;
      Detach(*s);  // which marks the structure, put right below
      BuildShape(*s);
      if (s->shape) {
        owner->parts.push_back(s);
        owner->compoundDirty = true;
        s->part = owner;
        s->placement = Placement::Part;
      }
      if (!owner->rebuilt) {
        owner->rebuilt = true;
        rebuilt.push_back(owner);
      }
    }
    rescaled.clear();
    std::sort(rebuilt.begin(), rebuilt.end(),
              [](const BodyState* x, const BodyState* y) { return x->order < y->order; });
    for (BodyState* b : rebuilt)
      if (b->compoundDirty) RebuildBody(*b);
    // What holds a body in the simulation did not change, only its shape; each goes back in
    // as placing every body would put it.
    for (BodyState* b : rebuilt) PlaceBody(*b);
    for (auto& j : joints) {
      if (!(j->own && j->own->rebuilt) && !(j->connected && j->connected->rebuilt)) continue;
      BuildJoint(*j);
      PlaceJoint(*j);
    }
    for (BodyState* b : rebuilt) b->rebuilt = false;
    rebuilt.clear();
    structureDirty = false;
    membershipDirty = false;
  }

  // Picks up hierarchy and layer changes, which no call tells us about.
  void CheckHierarchy() {
    if (structureDirty) return;
    // Nothing anywhere changed parent or layer since the last look: nothing to find. A change
    // found leaves the structure dirty, and resolving it reads every chain and layer again.
    const uint64_t hierarchy = Transform::HierarchyChanges();
    const uint64_t layers = GameObject::LayerChanges();
    if (hierarchy == checkedHierarchy && layers == checkedLayers) return;
    checkedHierarchy = hierarchy;
    checkedLayers = layers;
    for (auto& up : colliders) {
      const GameObject& obj = up->collider->gameObject();
      if (ChainChanged(up->chain, obj.transform()) || ClampLayer(obj.Layer()) != up->layer) {
        structureDirty = true;
        return;
      }
    }
    for (auto& b : bodies) {
      // A body's own place in the hierarchy only orders the write-back of moving bodies
      // (colliders below it see the move themselves); a kinematic one is looked at again
      // when it switches, and the watch list sees any body's layer change.
      if (b->body->isKinematicObject()) continue;
      const GameObject& obj = b->rb->gameObject();
      if (ChainChanged(b->chain, obj.transform()) ||
          (ClampLayer(obj.Layer()) != b->layer && b->parts.empty())) {
        structureDirty = true;
        return;
      }
    }
  }

  // ------------------------------------------------------------------ bodies

  btVector3 InertiaOf(const BodyState& b, float mass) const {
    float total = 0;
    for (const ColliderState* p : b.parts) total += p->volume;
    if (b.parts.empty() || total <= 0) {
      // No volume to go by: a solid ball half a unit across.
      const btScalar i = 0.1f * mass;
      return btVector3(i, i, i);
    }
    btVector3 sum(0, 0, 0);
    for (const ColliderState* p : b.parts) {
      const float m = mass * p->volume / total;
      btVector3 local(0, 0, 0);
      p->shape->calculateLocalInertia(m, local);
      const Vec3 d = p->localPosition;
      const float d2 = glm::dot(d, d);
      sum += local + btVector3(m * (d2 - d.x * d.x), m * (d2 - d.y * d.y), m * (d2 - d.z * d.z));
    }
    return sum;
  }

  void ApplyBodyProperties(BodyState& b) {
    UsePoses(b);
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const bool wasKinematic = body.isKinematicObject();
    const bool switching = wasKinematic != rb.IsKinematic();
    const bool inWorld = body.getBroadphaseHandle() != nullptr;
    // The broadphase asks about a group only when it first finds a pair: a body that
    // changes group in the world goes out and back in, so the pairs it had are asked again.
    const int group = static_cast<int>(rb.CollisionGroup());
    const bool regroup = body.getUserIndex2() != group;
    body.setUserIndex2(group);
    const bool reinsert = switching || regroup;
    if (inWorld && reinsert) world.removeRigidBody(&body);
    // Whether it belongs in the simulation at all may change with it.
    if (switching) structureDirty = membershipDirty = true;
    if (rb.IsKinematic()) {
      body.setMassProps(0, btVector3(0, 0, 0));
      body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      if (switching) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setInterpolationWorldTransform(body.getWorldTransform());
      }
      body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      if (b.lazyVelocity) {
        // Let go mid-move (a ragdoll): it keeps the speed it was being carried at.
        btVector3 linear, angular;
        btTransformUtil::calculateVelocity(b.previousPose, body.getInterpolationWorldTransform(),
                                           b.lazyStep, linear, angular);
        body.setLinearVelocity(linear);
        body.setAngularVelocity(angular);
      }
      b.lazyVelocity = false;
      body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setMassProps(rb.Mass(), InertiaOf(b, rb.Mass()));
      if (switching || body.getActivationState() == DISABLE_DEACTIVATION) {
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
      }
    }
    if (rb.UseGravity()) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(Bt(gravity));
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
    body.setDamping(DampingFor(rb.Drag(), stepLength), DampingFor(rb.AngularDrag(), stepLength));
    const uint32_t c = rb.Constraints();
    body.setLinearFactor(btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1,
                                   c & kFreezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1,
                                    c & kFreezeRotationZ ? 0 : 1));
    body.updateInertiaTensor();
    if (rb.Continuous()) {
      btVector3 lo, hi;
      body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 size = hi - lo;
      const btScalar r =
          std::max<btScalar>(0.5f * std::min({size.x(), size.y(), size.z()}), kMinExtent);
      body.setCcdMotionThreshold(r);
      body.setCcdSweptSphereRadius(0.5f * r);
    } else {
      body.setCcdMotionThreshold(0);
      body.setCcdSweptSphereRadius(0);
    }
    if (inWorld && reinsert) {
      world.addRigidBody(&body, Bits(b.layerBits), Bits(b.maskBits));
      if (!rb.IsKinematic()) body.activate(true);
    }
  }

  void RebuildBody(BodyState& b) {
    membershipDirty = true;
    UsePoses(b);
    b.compoundDirty = false;
    btRigidBody& body = *b.body;
    if (body.getBroadphaseHandle()) world.removeRigidBody(&body);
    std::sort(b.parts.begin(), b.parts.end(), [](const ColliderState* x, const ColliderState* y) {
      return x->collider->_serial < y->collider->_serial;
    });
    const Transform& t = b.rb->transform();
    const Vec3 pos = t.Position();
    const Quat rot = t.Rotation();
    const Quat inv = glm::inverse(rot);

    Vec3 com(0, 0, 0);
    float total = 0;
    for (ColliderState* p : b.parts) {
      const Vec3 c = inv * (p->collider->transform().TransformPoint(p->collider->Center()) - pos);
      com += c * p->volume;
      total += p->volume;
    }
    com = total > 0 ? com / total : Vec3(0, 0, 0);
    if (com != b.com || b.revision == 0) {
      b.com = com;
      ++b.revision;
    }

    auto compound =
        std::make_unique<btCompoundShape>(b.parts.size() > 4, static_cast<int>(b.parts.size()));
    uint32_t layers = 0;
    b.childParts = false;
    for (size_t i = 0; i < b.parts.size(); ++i) {
      ColliderState& p = *b.parts[i];
      b.childParts = b.childParts || &p.collider->gameObject() != &b.rb->gameObject();
      const Transform& pt = p.collider->transform();
      p.localPosition = inv * (pt.TransformPoint(p.collider->Center()) - pos) - com;
      p.localRotation = inv * pt.Rotation();
      p.childIndex = static_cast<int>(i);
      compound->addChildShape(btTransform(Bt(p.localRotation), Bt(p.localPosition)), p.shape.get());
      layers |= 1u << p.layer;
    }
    if (b.parts.empty()) layers = 1u << b.layer;
    b.layerBits = layers;
    b.maskBits = MaskOfLayers(layers);
    // A lone part sitting at the centre needs no compound around it, which keeps every
    // contact and ray test one level shallower.
    b.direct = b.parts.size() == 1 && glm::length(b.parts[0]->localPosition) < 1e-6f &&
               1.0f - std::fabs(b.parts[0]->localRotation.w) < 1e-7f;
    body.setCollisionShape(b.direct ? b.parts[0]->shape.get()
                                    : static_cast<btCollisionShape*>(compound.get()));
    b.compound = std::move(compound);

    ApplyBodyProperties(b);
    const btTransform x(Bt(rot), Bt(pos + rot * b.com));
    body.setWorldTransform(x);
    if (!b.placed || !body.isKinematicObject()) body.setInterpolationWorldTransform(x);
    b.placed = true;
    WatchBody(b);
    // Back into the simulation, if it belongs there, once every body is rebuilt.
  }

  // A kinematic body without a volume touches nothing and holds nothing up unless a joint
  // ties a moving body to it: it stays out of the simulation, which would otherwise update
  // its box and speeds every step for nothing. A living visitor's bones are such bodies.
  bool BelongsInWorld(const BodyState& b) const {
    return !b.body->isKinematicObject() || !b.parts.empty() || b.heldByJoint;
  }

  void PlaceBodies() {
    for (auto& b : bodies) b->heldByJoint = false;
    for (auto& j : joints) {
      BodyState* own = JointBody(*j);
      if (!own) continue;
      BodyState* connected = JointPartner(*j->joint);
      if (own->body->isKinematicObject() && (!connected || connected->body->isKinematicObject()))
        continue;
      own->heldByJoint = true;
      if (connected) connected->heldByJoint = true;
    }
    for (auto& b : bodies) PlaceBody(*b);
  }

  // Into the simulation or out of it, as it now belongs.
  void PlaceBody(BodyState& b) {
    if (!b.placed) return;
    btRigidBody& body = *b.body;
    const bool in = body.getBroadphaseHandle() != nullptr;
    const bool want = BelongsInWorld(b);
    if (in == want) return;
    if (want) {
      // A kinematic one kept the pose of the last step, which the simulation measures its
      // first speed from.
      UsePoses(b);
      world.addRigidBody(&body, Bits(b.layerBits), Bits(b.maskBits));
      if (!body.isKinematicObject()) body.activate(true);
      return;
    }
    world.removeRigidBody(&body);
    if (body.isKinematicObject() && !b.lazyVelocity) {
      // Outside, its speed is measured between steps as in a step without simulation;
      // the pose a step ago is where its last speed puts it.
      btTransform before;
      btTransformUtil::integrateTransform(body.getWorldTransform(), body.getLinearVelocity(),
                                          body.getAngularVelocity(), -stepLength, before);
      b.previousPose = before;
      body.setInterpolationWorldTransform(body.getWorldTransform());
      b.lazyVelocity = true;
      b.lazyStep = stepLength;
    }
  }

  // The step's end for a kinematic body whose speed is worked out only when asked for.
  void KeepStepPoses(BodyState& b, float dt) {
    btRigidBody& body = *b.body;
    if (!b.placed || !body.isKinematicObject()) return;
    b.lazyVelocity = true;
    b.lazyStep = dt;
    if (!body.getBroadphaseHandle() && b.watch >= 0) {
      if (!b.matrixPoses) b.poseNow = MatrixOf(body.getInterpolationWorldTransform(), b.com);
      b.matrixPoses = true;
      b.poseBefore = b.poseNow;
      b.poseNow = watches[static_cast<size_t>(b.watch)].world;
      return;
    }
    UsePoses(b);
    b.previousPose = body.getInterpolationWorldTransform();
    body.setInterpolationWorldTransform(body.getWorldTransform());
  }

  // The body's pose for an object matrix (its scale taken out) and back.
  static btTransform PoseOf(const Mat4& m, const Vec3& com) {
    const auto axis = [&](int i) {
      const Vec3 v(m[i]);
      const float n = glm::length(v);
      return n > 1e-12f ? v / n : Vec3(i == 0, i == 1, i == 2);
    };
    const Quat rot = glm::normalize(glm::quat_cast(glm::mat3(axis(0), axis(1), axis(2))));
    return btTransform(Bt(rot), Bt(Vec3(m[3]) + rot * com));
  }
  static Mat4 MatrixOf(const btTransform& x, const Vec3& com) {
    const Quat rot = FromBt(x.getRotation());
    Mat4 m = glm::mat4_cast(rot);
    m[3] = Vec4(FromBt(x.getOrigin()) - rot * com, 1.0f);
    return m;
  }
  // The two poses a kinematic body's speed is measured between.
  static void StepPoses(const BodyState& b, btTransform& before, btTransform& now) {
    if (b.matrixPoses) {
      before = PoseOf(b.poseBefore, b.com);
      now = PoseOf(b.poseNow, b.com);
    } else {
      before = b.previousPose;
      now = b.body->getInterpolationWorldTransform();
    }
  }
  // Back to the poses the simulation itself keeps: the pose of the last step as its
  // interpolation pose, and the one now as its pose.
  void UsePoses(BodyState& b) {
    if (!b.matrixPoses) return;
    b.matrixPoses = false;
    b.previousPose = PoseOf(b.poseBefore, b.com);
    b.body->setInterpolationWorldTransform(PoseOf(b.poseNow, b.com));
    const Transform& t = b.rb->transform();
    const Quat rot = t.Rotation();
    b.body->setWorldTransform(btTransform(Bt(rot), Bt(t.Position() + rot * b.com)));
  }

  // The body on the joint's own object: what the last resolve found, unless it has none
  // yet. An object holds one body at most, and one that goes takes itself out of its joints.
  BodyState* JointBody(const JointState& j) const {
    return j.dirty || !j.own ? JointOwner(*j.joint) : j.own;
  }
  BodyState* JointOwner(const CharacterJoint& cj) const {
    auto it = bodyByObject.find(&cj.gameObject());
    return it == bodyByObject.end() ? nullptr : it->second;
  }
  static BodyState* JointPartner(const CharacterJoint& cj) {
    Rigidbody* connectedRb = cj._connectedBody.Get();
    return connectedRb ? connectedRb->_state : nullptr;
  }

  void PoseBody(BodyState& b, bool updateBox) {
    const Transform& t = b.rb->transform();
    const Quat rot = t.Rotation();
    const btTransform x(Bt(rot), Bt(t.Position() + rot * b.com));
    btRigidBody& body = *b.body;
    body.setWorldTransform(x);
    if (!body.isKinematicObject()) {
      // Put there by hand: no sweep from where it was.
      body.setInterpolationWorldTransform(x);
      body.activate(true);
    }
    if (updateBox && body.getBroadphaseHandle()) world.updateSingleAabb(&body);
  }

  // Moves whatever was moved by its transform. `step` is the sync before a step, which also
  // checks parts on child objects; the step itself updates the boxes of moving bodies unless
  // `updateBoxes` asks for it here.
  //
  // A query only looks at what it can hit, so it only needs those brought up to date:
  // `mask` and `hitTriggers` leave the rest for whoever needs them next.
  void SyncPoses(bool step, bool updateBoxes = true, uint32_t mask = 0xffffffffu,
                 bool hitTriggers = true) {
    // A layer change must reach queries at once; resolving puts it on its new layer. Only
    // while some layer changed since every watch last matched is each one looked at.
    const uint64_t layers = GameObject::LayerChanges();
    const bool layersMoved = layers != syncedLayers;
    bool layerMismatch = false;
    for (Watch& w : watches) {
      if (layersMoved && w.transform->gameObject().Layer() != w.layer) layerMismatch = true;
      if (!(w.layers & mask) || (w.trigger && !hitTriggers)) continue;
      const Mat4& m = w.transform->LocalToWorld();
      const bool moved = !w.placed || !SameMatrix(m, w.world);
      if (moved) {
        w.world = m;
        w.placed = true;
        if (w.collider) {
          ColliderState& c = *w.collider;
          if (ScaleChanged(w.transform->LossyScale(), c.scale)) {
            c.shapeDirty = true;
            structureDirty = true;
            continue;
          }
          c.object->setWorldTransform(StandalonePose(c));
          world.updateSingleAabb(c.object.get());
          continue;
        }
        BodyState& b = *w.body;
        // Outside the simulation, the matrix just kept is all a kinematic body needs.
        if (!b.body->getBroadphaseHandle() && b.body->isKinematicObject()) continue;
        const Vec3 scale = w.transform->LossyScale();
        for (ColliderState* p : b.parts)
          if (&p->collider->transform() == w.transform && ScaleChanged(scale, p->scale))
            Rescale(*p);
        PoseBody(b, updateBoxes);
      }
      if (step && w.body && w.body->childParts) SyncParts(*w.body);
    }
    if (layerMismatch)
      structureDirty = true;
    else
      syncedLayers = layers;
    ResolveRescaled();
    if (structureDirty) ResolveStructure();
  }

  // The watch list follows the structure entry by entry. An entry that is still there
  // keeps its last matrix, so a move not yet followed is still seen as one; a new one is
  // seen as moved at the next sync.
  void WatchCollider(ColliderState& c) {
    Watch w{&c.collider->transform(),         &c,        nullptr, 1u << c.layer,
            c.collider->gameObject().Layer(), c.trigger, false,   Mat4(0.0f)};
    Place(w, c.watch, &c);
  }
  void WatchBody(BodyState& b) {
    Watch w{&b.rb->transform(),         nullptr, &b,    b.layerBits,
            b.rb->gameObject().Layer(), false,   false, Mat4(0.0f)};
    Place(w, b.watch, &b);
  }
  void Place(Watch& w, int& index, const void* owner) {
    if (index >= 0 && static_cast<size_t>(index) < watches.size()) {
      Watch& old = watches[static_cast<size_t>(index)];
      if (old.collider == owner || old.body == owner) {
        w.placed = old.placed;
        w.world = old.world;
        old = w;
        return;
      }
    }
    index = static_cast<int>(watches.size());
    watches.push_back(w);
  }
  // Out of the list; the last entry takes its place.
  void Unwatch(int& index, const void* owner) {
    if (index < 0 || static_cast<size_t>(index) >= watches.size()) return;
    Watch& w = watches[static_cast<size_t>(index)];
    if (w.collider != owner && w.body != owner) return;
    w = watches.back();
    watches.pop_back();
    if (static_cast<size_t>(index) < watches.size()) {
      Watch& moved = watches[static_cast<size_t>(index)];
      (moved.collider ? moved.collider->watch : moved.body->watch) = index;
    }
    index = -1;
  }

  // Parts on child objects may move on their own (an animated limb of a kinematic body).
  void SyncParts(BodyState& b) {
    const Transform& t = b.rb->transform();
    const GameObject& bodyObject = b.rb->gameObject();
    bool any = false;
    bool moved = false;
    Vec3 pos{0, 0, 0};
    Quat inv{1, 0, 0, 0};
    for (ColliderState* p : b.parts) {
      if (&p->collider->gameObject() == &bodyObject) continue;
      const Transform& pt = p->collider->transform();
      if (ScaleChanged(pt.LossyScale(), p->scale)) {
        Rescale(*p);
        continue;
      }
      if (!any) {
        pos = t.Position();
        inv = glm::inverse(t.Rotation());
        any = true;
      }
      const Vec3 lp = inv * (pt.TransformPoint(p->collider->Center()) - pos) - b.com;
      const Quat lq = inv * pt.Rotation();
      if (!PoseChanged(lp, lq, p->localPosition, p->localRotation)) continue;
      p->localPosition = lp;
      p->localRotation = lq;
      if (b.direct) {
        b.compoundDirty = true;
        structureDirty = true;
        continue;
      }
      // The compound's box is worked out once, after the last part moved.
      b.compound->updateChildTransform(p->childIndex, btTransform(Bt(lq), Bt(lp)), false);
      moved = true;
      if (!b.body->isKinematicObject()) b.body->activate(true);
    }
    if (moved) b.compound->recalculateLocalAabb();
  }

  void WriteBack() {
    for (BodyState* b : writeOrder) {
      btRigidBody& body = *b->body;
      if (body.isStaticOrKinematicObject() || !body.isActive() || !body.getBroadphaseHandle())
        continue;
      const btTransform& x = body.getWorldTransform();
      const Quat rot = FromBt(x.getRotation());
      const Vec3 pos = FromBt(x.getOrigin()) - rot * b->com;
      if (!Finite(pos) || !std::isfinite(rot.w)) {
        if (!b->warnedPose) {
          b->warnedPose = true;
          Log::Error(
              Format("Rigidbody on \"{0}\": the simulation lost this body (its pose is not "
                     "a number); it stays where it was",
                     b->rb->gameObject().Name()));
        }
        continue;
      }
      b->rb->transform().SetPositionAndRotation(pos, rot);
      b->written = true;
    }
    // Only now: a parent's write moves its children's matrices.
    for (BodyState* b : writeOrder) {
      if (!b->written) continue;
      b->written = false;
      Watch& w = watches[static_cast<size_t>(b->watch)];
      w.world = w.transform->LocalToWorld();
      w.placed = true;
    }
  }

  // ------------------------------------------------------------------ joints

  void DropConstraint(JointState& j) {
    if (!j.constraint) return;
    if (j.inWorld) world.removeConstraint(j.constraint.get());
    j.inWorld = false;
    j.constraint.reset();
  }

  // A joint works in the simulation only while one of its bodies moves there; between two
  // bodies the animation holds it is kept ready outside, so the solver never sees it.
  void PlaceJoint(JointState& j) {
    bool want = false;
    if (j.constraint && j.own && j.own->body->getBroadphaseHandle()) {
      const bool ownMoves = !j.own->body->isKinematicObject();
      if (!j.connected)
        want = ownMoves;
      else
        want = j.connected->body->getBroadphaseHandle() &&
               (ownMoves || !j.connected->body->isKinematicObject());
    }
    if (want == j.inWorld) return;
    j.inWorld = want;
    if (!want) {
      world.removeConstraint(j.constraint.get());
      return;
    }
    world.addConstraint(j.constraint.get(), !j.joint->EnableCollision());
    if (!j.own->body->isKinematicObject()) j.own->body->activate(true);
    if (j.connected && !j.connected->body->isKinematicObject()) j.connected->body->activate(true);
  }

  void BuildJoint(JointState& j) {
    CharacterJoint& cj = *j.joint;
    BodyState* own = JointBody(j);
    const bool wantsConnected = cj._connectedBody.RawUnchecked() != nullptr;
    Rigidbody* connectedRb = cj._connectedBody.Get();
    BodyState* connected = JointPartner(cj);
    if (j.constraint && !j.dirty && j.own == own && j.connected == connected &&
        own->revision == j.ownRevision &&
        (!connected || connected->revision == j.connectedRevision))
      return;
    DropConstraint(j);
    j.dirty = false;
    j.own = own;
    j.connected = connected;
    if (!own) {
      if (!j.warned) {
        j.warned = true;
        Log::Warning(
            Format("CharacterJoint on \"{0}\" needs an enabled Rigidbody on the same "
                   "object; it holds nothing",
                   cj.gameObject().Name()));
      }
      return;
    }
    // A partner that is disabled or gone: nothing to hold on to until it is back.
    if (wantsConnected && !connected) return;
    if (!own->placed || (connected && !connected->placed)) return;

    const Transform& t = cj.transform();
    const Vec3 anchor = t.TransformPoint(cj.Anchor());
    Vec3 x = t.TransformDirection(cj.Axis());
    x = glm::length(x) > 1e-6f ? glm::normalize(x) : t.Right();
    Vec3 z = glm::cross(x, t.TransformDirection(cj.SwingAxis()));
    if (glm::length(z) < 1e-6f) z = glm::cross(x, std::fabs(x.x) < 0.9f ? kRight : kUp);
    z = glm::normalize(z);
    const Vec3 y = glm::cross(z, x);
    const Quat jointRotation = glm::quat_cast(glm::mat3(x, y, z));

    const Quat ownRot = t.Rotation();
    const Vec3 ownCom = t.Position() + ownRot * own->com;
    const btTransform frameOwn(Bt(glm::inverse(ownRot) * jointRotation),
                               Bt(glm::inverse(ownRot) * (anchor - ownCom)));
    btTransform frameOther;
    if (!cj._hasConnectedFrame) {
      if (connectedRb) {
        const Transform& ct = connectedRb->transform();
        cj._connectedAnchor = ct.InverseTransformPoint(anchor);
        cj._connectedRotation = glm::inverse(ct.Rotation()) * jointRotation;
      } else {
        cj._connectedAnchor = anchor;
        cj._connectedRotation = jointRotation;
      }
      cj._hasConnectedFrame = true;
    }
    btRigidBody* other = &btTypedConstraint::getFixedBody();
    if (connectedRb) {
      const Transform& ct = connectedRb->transform();
      const Quat rot = ct.Rotation();
      const Vec3 com = ct.Position() + rot * connected->com;
      frameOther =
          btTransform(Bt(cj._connectedRotation),
                      Bt(glm::inverse(rot) * (ct.TransformPoint(cj._connectedAnchor) - com)));
      other = connected->body.get();
    } else {
      frameOther = btTransform(Bt(cj._connectedRotation), Bt(cj._connectedAnchor));
    }
    // The limits measure the limb against what it hangs from. The cone twists the limb about
    // the joint's axis evenly both ways, so an uneven twist range turns the parent's frame to
    // the middle of the range.
    const float low =
        std::clamp(std::min(cj.LowTwistLimit(), cj.HighTwistLimit()), -180.0f, 180.0f);
    const float high =
        std::clamp(std::max(cj.LowTwistLimit(), cj.HighTwistLimit()), -180.0f, 180.0f);
    const float swing1 = std::clamp(cj.Swing1Limit(), 0.0f, 89.0f);
    const float swing2 = std::clamp(cj.Swing2Limit(), 0.0f, 150.0f);
    const btTransform middle(btQuaternion(btVector3(1, 0, 0), 0.5f * (low + high) * kDeg2Rad));
    j.constraint = std::make_unique<btConeTwistConstraint>(*other, *own->body,
                                                           frameOther * middle, frameOwn);
    // The cone's first swing turns about the frame's third axis, its second about the second.
    j.constraint->setLimit(swing2 * kDeg2Rad, swing1 * kDeg2Rad, 0.5f * (high - low) * kDeg2Rad);
    j.ownRevision = own->revision;
    j.connectedRevision = connected ? connected->revision : -1;
  }

  // ------------------------------------------------------------------ overlap tests
  //
  // Triggers and overlap queries only need to know whether two volumes touch, not how deep:
  // a plain GJK distance between the convex shapes answers that without the penetration
  // solver a contact test would run. Meshes go through Bullet's own contact test.

  struct Candidates final : btBroadphaseAabbCallback {
    Candidates(std::vector<const btCollisionObject*>& out, const btCollisionObject* self)
        : _out(out), _self(self) {}
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o != _self) _out.push_back(o);
      return true;
    }
    std::vector<const btCollisionObject*>& _out;
    const btCollisionObject* _self;
  };

  struct AnyContact final : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      if (cp.getDistance() <= 0) touching = true;
      return 0;
    }
    bool touching = false;
  };

  static bool ConvexOverlap(const btConvexShape& a, const btTransform& xa, const btConvexShape& b,
                            const btTransform& xb) {
    btGjkEpaSolver2::sResults r;
    btVector3 guess = xb.getOrigin() - xa.getOrigin();
    if (guess.fuzzyZero()) guess = btVector3(1, 0, 0);
    // Without margins GJK measures the core shapes (a sphere's centre, a capsule's segment,
    // a box shrunk by its margin); the volumes touch when that gap is within the margins.
    if (btGjkEpaSolver2::Distance(&a, xa, &b, xb, guess, r))
      return r.distance <= a.getMargin() + b.getMargin();
    return r.status == btGjkEpaSolver2::sResults::Penetrating;
  }

  // Closed forms for a sphere against the primitive shapes: most queries are spheres, and
  // these are several times cheaper than GJK. False in `handled` for any other pair.
  static bool SphereOverlap(const btVector3& c, btScalar r, const btCollisionShape& b,
                            const btTransform& xb, bool& handled) {
    handled = true;
    const btVector3 local = xb.invXform(c);
    switch (b.getShapeType()) {
      case SPHERE_SHAPE_PROXYTYPE: {
        const btScalar reach = r + static_cast<const btSphereShape&>(b).getRadius();
        return local.length2() <= reach * reach;
      }
      case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& cap = static_cast<const btCapsuleShape&>(b);
        btVector3 onAxis(0, 0, 0);
        const int axis = cap.getUpAxis();
        onAxis[axis] = std::clamp(local[axis], -cap.getHalfHeight(), cap.getHalfHeight());
        const btScalar reach = r + cap.getRadius();
        return (local - onAxis).length2() <= reach * reach;
      }
      case BOX_SHAPE_PROXYTYPE: {
        const btVector3 half = static_cast<const btBoxShape&>(b).getHalfExtentsWithMargin();
        const btVector3 nearest(std::clamp(local.x(), -half.x(), half.x()),
                                std::clamp(local.y(), -half.y(), half.y()),
                                std::clamp(local.z(), -half.z(), half.z()));
        return (local - nearest).length2() <= r * r;
      }
      default:
        handled = false;
        return false;
    }
  }

  // The ends of a capsule's core segment, in the frame `to` (given as world from capsule).
  static void CapsuleSegment(const btCapsuleShape& cap, const btTransform& capsuleToFrame,
                             btVector3& p, btVector3& q) {
    btVector3 end(0, 0, 0);
    end[cap.getUpAxis()] = cap.getHalfHeight();
    p = capsuleToFrame(end);
    q = capsuleToFrame(-end);
  }

  // Squared distance from the segment p..q to the box of half extents h at the origin. The
  // distance along the segment is a quadratic between the points where it crosses a face
  // plane, so each piece is minimised exactly.
  static btScalar SegmentBoxDistance2(const btVector3& p, const btVector3& q, const btVector3& h) {
    const btVector3 d = q - p;
    btScalar cuts[8] = {0, 1};
    int n = 2;
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(d[i]) < 1e-12f) continue;
      for (const btScalar face : {-h[i], h[i]}) {
        const btScalar t = (face - p[i]) / d[i];
        if (t > 0 && t < 1) cuts[n++] = t;
      }
    }
    for (int i = 1; i < n; ++i)  // at most eight: an insertion sort is all it takes
      for (int k = i; k > 0 && cuts[k - 1] > cuts[k]; --k) std::swap(cuts[k - 1], cuts[k]);
    btScalar best = BT_LARGE_FLOAT;
    for (int k = 0; k + 1 < n; ++k) {
      const btScalar t0 = cuts[k];
      const btScalar t1 = cuts[k + 1];
      const btScalar mid = 0.5f * (t0 + t1);
      btScalar qa = 0, qb = 0, qc = 0;
      for (int i = 0; i < 3; ++i) {
        const btScalar at = p[i] + mid * d[i];
        btScalar bound;
        if (at > h[i])
          bound = h[i];
        else if (at < -h[i])
          bound = -h[i];
        else
          continue;
        const btScalar e = p[i] - bound;
        qa += d[i] * d[i];
        qb += 2 * d[i] * e;
        qc += e * e;
      }
      const btScalar t = qa > 0 ? std::clamp(-qb / (2 * qa), t0, t1) : t0;
      best = std::min(best, (qa * t + qb) * t + qc);
    }
    return best;
  }

  // Squared distance between the segments p1..q1 and p2..q2.
  static btScalar SegmentSegmentDistance2(const btVector3& p1, const btVector3& q1,
                                          const btVector3& p2, const btVector3& q2) {
    const btVector3 d1 = q1 - p1;
    const btVector3 d2 = q2 - p2;
    const btVector3 r = p1 - p2;
    const btScalar a = d1.dot(d1);
    const btScalar e = d2.dot(d2);
    const btScalar f = d2.dot(r);
    btScalar s = 0;
    btScalar t = 0;
    if (a <= 1e-12f && e <= 1e-12f) return r.length2();
    if (a <= 1e-12f) {
      t = std::clamp(f / e, btScalar(0), btScalar(1));
    } else {
      const btScalar c = d1.dot(r);
      if (e <= 1e-12f) {
        s = std::clamp(-c / a, btScalar(0), btScalar(1));
      } else {
        const btScalar b = d1.dot(d2);
        const btScalar denom = a * e - b * b;
        s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, btScalar(0), btScalar(1)) : 0;
        t = (b * s + f) / e;
        if (t < 0) {
          t = 0;
          s = std::clamp(-c / a, btScalar(0), btScalar(1));
        } else if (t > 1) {
          t = 1;
          s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
        }
      }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
  }

  // Separating axes for two boxes of half extents ea and eb: the three face normals of each
  // and the nine edge crossings. The small slack on the absolute terms keeps nearly
  // parallel edges from reporting a false gap.
  static bool BoxBoxOverlap(const btVector3& ea, const btTransform& xa, const btVector3& eb,
                            const btTransform& xb) {
    const btMatrix3x3 r = xa.getBasis().transposeTimes(xb.getBasis());
    const btVector3 t = (xb.getOrigin() - xa.getOrigin()) * xa.getBasis();
    btScalar ar[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ar[i][j] = std::fabs(r[i][j]) + 1e-6f;
    for (int i = 0; i < 3; ++i) {
      const btScalar rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
      if (std::fabs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
      const btScalar ra = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
      if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
      const int i1 = (i + 1) % 3;
      const int i2 = (i + 2) % 3;
      for (int j = 0; j < 3; ++j) {
        const int j1 = (j + 1) % 3;
        const int j2 = (j + 2) % 3;
        const btScalar ra = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
        const btScalar rb = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
        if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
      }
    }
    return true;
  }

  // Capsules (the visitors) against boxes and capsules (the reach volumes), in closed form.
  static bool CapsuleOverlap(const btCapsuleShape& cap, const btTransform& xc,
                             const btCollisionShape& b, const btTransform& xb, bool& handled) {
    handled = true;
    const btScalar reach = cap.getRadius();
    switch (b.getShapeType()) {
      case BOX_SHAPE_PROXYTYPE: {
        btVector3 p, q;
        CapsuleSegment(cap, xb.inverseTimes(xc), p, q);
        const btVector3 half = static_cast<const btBoxShape&>(b).getHalfExtentsWithMargin();
        return SegmentBoxDistance2(p, q, half) <= reach * reach;
      }
      case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& other = static_cast<const btCapsuleShape&>(b);
        btVector3 p1, q1, p2, q2;
        CapsuleSegment(cap, xc, p1, q1);
        CapsuleSegment(other, xb, p2, q2);
        const btScalar both = reach + other.getRadius();
        return SegmentSegmentDistance2(p1, q1, p2, q2) <= both * both;
      }
      default:
        handled = false;
        return false;
    }
  }

  bool ShapesOverlap(const btCollisionShape& a, const btTransform& xa, const btCollisionShape& b,
                     const btTransform& xb) {
    bool handled = false;
    bool touching = false;
    if (a.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
      touching = SphereOverlap(xa.getOrigin(), static_cast<const btSphereShape&>(a).getRadius(), b,
                               xb, handled);
    else if (b.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
      touching = SphereOverlap(xb.getOrigin(), static_cast<const btSphereShape&>(b).getRadius(), a,
                               xa, handled);
    else if (a.getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
      touching = CapsuleOverlap(static_cast<const btCapsuleShape&>(a), xa, b, xb, handled);
    else if (b.getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
      touching = CapsuleOverlap(static_cast<const btCapsuleShape&>(b), xb, a, xa, handled);
    else if (a.getShapeType() == BOX_SHAPE_PROXYTYPE && b.getShapeType() == BOX_SHAPE_PROXYTYPE)
      return BoxBoxOverlap(static_cast<const btBoxShape&>(a).getHalfExtentsWithMargin(), xa,
                           static_cast<const btBoxShape&>(b).getHalfExtentsWithMargin(), xb);
    if (handled) return touching;
    if (a.isConvex() && b.isConvex())
      return ConvexOverlap(static_cast<const btConvexShape&>(a), xa,
                           static_cast<const btConvexShape&>(b), xb);
    btCollisionObject oa;
    oa.setCollisionShape(const_cast<btCollisionShape*>(&a));
    oa.setWorldTransform(xa);
    btCollisionObject ob;
    ob.setCollisionShape(const_cast<btCollisionShape*>(&b));
    ob.setWorldTransform(xb);
    AnyContact cb;
    world.contactPairTest(&oa, &ob, cb);
    return cb.touching;
  }

  // Calls `report` for every collider touching the shape that both filters let through.
  template <class AcceptProxy, class AcceptCollider, class Report>
  void ForEachOverlap(const btCollisionShape& shape, const btTransform& x,
                      const btCollisionObject* self, AcceptProxy&& acceptProxy,
                      AcceptCollider&& acceptCollider, Report&& report) {
    btVector3 lo, hi;
    shape.getAabb(x, lo, hi);
    candidates.clear();
    Candidates cb(candidates, self);
    broadphase.aabbTest(lo, hi, cb);
    for (const btCollisionObject* o : candidates) {
      if (!acceptProxy(o->getBroadphaseHandle())) continue;
      if (o->getUserIndex() == detail::kStandaloneTag) {
        auto& s = *static_cast<ColliderState*>(o->getUserPointer());
        if (acceptCollider(s) &&
            ShapesOverlap(shape, x, *o->getCollisionShape(), o->getWorldTransform()))
          report(s);
        continue;
      }
      if (o->getUserIndex() != detail::kBodyTag) continue;
      const auto& b = *static_cast<const BodyState*>(o->getUserPointer());
      const btTransform& bx = o->getWorldTransform();
      for (ColliderState* p : b.parts) {
        if (!acceptCollider(*p)) continue;
        const btTransform px = b.direct ? bx : bx * b.compound->getChildTransform(p->childIndex);
        if (b.parts.size() > 1) {
          btVector3 plo, phi;
          p->shape->getAabb(px, plo, phi);
          if (!TestAabbAgainstAabb2(lo, hi, plo, phi)) continue;
        }
        if (ShapesOverlap(shape, x, *p->shape, px)) report(*p);
      }
    }
  }

  // ------------------------------------------------------------------ triggers

  // Whether anyone hears of this collider's overlaps. Looked up again only when a component
  // came or went on either object; a disabled listener counts, as it may be enabled later.
  static bool Listens(ColliderState& s) {
    const GameObject& obj = s.collider->gameObject();
    const GameObject* body = s.owner ? &s.owner->rb->gameObject() : nullptr;
    const size_t own = obj.Components().size();
    const size_t other = body ? body->Components().size() : 0;
    if (own == s.listenerCheck[0] && other == s.listenerCheck[1]) return s.listens;
    s.listenerCheck[0] = own;
    s.listenerCheck[1] = other;
    const auto any = [](const GameObject& o) {
      for (const auto& c : o.Components())
        if (dynamic_cast<const ITriggerListener*>(c.get())) return true;
      return false;
    };
    s.listens = any(obj) || (body && body != &obj && any(*body));
    return s.listens;
  }

  void DispatchTriggers(uint64_t componentSetChanges) {
    if (structureDirty) ResolveStructure();
    SyncPoses(false);
    nextPairs.clear();
    // A house is full of trigger volumes nobody listens to (every running visitor carries
    // one). Their overlaps with other triggers are found from the side that listens; only
    // while some solid collider has a listener must they look for themselves. Whether one
    // has changes only with the colliders or with some object's components, and so does
    // the list of triggers that look for themselves.
    if (componentSetChanges != listenerLook.components || resolves != listenerLook.resolves) {
      listenerLook = {componentSetChanges, resolves, false};
      for (auto& c : colliders)
        if (!c->trigger && c->placement != Placement::None && Listens(*c)) {
          listenerLook.solidListeners = true;
          break;
        }
      lookingTriggers.clear();
      for (ColliderState* t : standalone)
        if (t->trigger && (listenerLook.solidListeners || Listens(*t)))
          lookingTriggers.push_back(t);
    }
    for (ColliderState* t : lookingTriggers) FindTriggerPairs(*t);
    // nextPairs holds every overlap as found, some twice (two triggers that both look).
    pairMarks.Begin(pairs.size() + nextPairs.size());
    for (const TriggerPair& p : pairs) pairMarks.Mark(p, PairMarks::kBefore);
    enters.clear();
    size_t kept = 0;
    for (const TriggerPair& p : nextPairs) {
      const uint8_t had = pairMarks.Mark(p, PairMarks::kNow);
      if (had & PairMarks::kNow) continue;
      if (!(had & PairMarks::kBefore)) enters.push_back(p);
      nextPairs[kept++] = p;
    }
    nextPairs.resize(kept);
    exits.clear();
    for (const TriggerPair& p : pairs)
      if (!(pairMarks.Mark(p, 0) & PairMarks::kNow)) exits.push_back(p);
    std::sort(exits.begin(), exits.end());
    std::sort(enters.begin(), enters.end());

    // Exits of colliders that went away first, in the order they went; then overlaps that
    // ended, then new ones, each in serial order.
    events.clear();
    events.swap(pendingExits);
    for (const TriggerPair& p : exits) events.push_back({p.a->GetHandle(), p.b->GetHandle(), false});
    for (const TriggerPair& p : enters) events.push_back({p.a->GetHandle(), p.b->GetHandle(), true});
    pairs.swap(nextPairs);
    // Listeners may enable, disable and destroy things: the list is walked by index and
    // every report checks that both colliders still exist.
    for (size_t e = 0; e < events.size(); ++e) Deliver(events[e]);
    events.clear();
  }

  void FindTriggerPairs(ColliderState& t) {
    const uint32_t group = 1u << t.layer;
    const uint32_t mask = matrix.Row(t.layer).value;
    auto acceptProxy = [&](const btBroadphaseProxy* p) {
      return (static_cast<uint32_t>(p->m_collisionFilterGroup) & mask) &&
             (group & static_cast<uint32_t>(p->m_collisionFilterMask));
    };
    auto acceptCollider = [&](const ColliderState& s) {
      // A body's own colliders, and an object's own colliders, are one thing.
      return &s != &t && matrix.Collide(t.layer, s.layer) &&
             &s.collider->gameObject() != &t.collider->gameObject() &&
             (!t.owner || t.owner != s.owner);
    };
    auto report = [&](ColliderState& s) {
      Collider* a = t.collider;
      Collider* b = s.collider;
      if (b->_serial < a->_serial) std::swap(a, b);
      nextPairs.push_back({a->_serial, b->_serial, a, b});
    };
    ForEachOverlap(*t.shape, t.object->getWorldTransform(), t.object.get(), acceptProxy,
                   acceptCollider, report);
  }

  static void Deliver(const TriggerEvent& e) {
    NotifySide(e.a, e.b, e.enter);
    NotifySide(e.b, e.a, e.enter);
  }

  static void NotifySide(const Handle<Component>& self, const Handle<Component>& other,
                         bool enter) {
    auto* s = static_cast<Collider*>(self.Get());
    if (!s || !other.IsAlive()) return;
    GameObject& obj = s->gameObject();
    Handle<GameObject> bodyObject;
    if (Rigidbody* rb = s->AttachedRigidbody(); rb && &rb->gameObject() != &obj)
      bodyObject = rb->gameObject().GetHandle();
    NotifyObject(obj.GetHandle(), other, enter);
    if (bodyObject) NotifyObject(bodyObject, other, enter);
  }

  static void NotifyObject(const Handle<GameObject>& target, const Handle<Component>& other,
                           bool enter) {
    for (size_t i = 0;; ++i) {
      GameObject* obj = target.Get();
      auto* o = static_cast<Collider*>(other.Get());
      if (!obj || !o || i >= obj->Components().size()) return;
      Component* c = obj->Components()[i].get();
      if (!c->IsActiveAndEnabled()) continue;
      auto* listener = dynamic_cast<ITriggerListener*>(c);
      if (!listener) continue;
      if (enter)
        listener->OnTriggerEnter(*o);
      else
        listener->OnTriggerExit(*o);
    }
  }

  // ------------------------------------------------------------------ queries

  void PrepareQuery(uint32_t mask = 0xffffffffu, bool hitTriggers = true) {
    if (structureDirty) ResolveStructure();
    SyncPoses(false, true, mask, hitTriggers);
  }

  struct ClosestRay final : btCollisionWorld::RayResultCallback {
    ClosestRay(uint32_t mask, bool hitTriggers) : _mask(mask), _hitTriggers(hitTriggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return ProxyAccepts(proxy, _mask, _hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      ColliderState* s = ColliderOf(r.m_collisionObject,
                                    r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
      if (!s || !Accepts(*s, _mask, _hitTriggers) || r.m_hitFraction > m_closestHitFraction)
        return m_closestHitFraction;
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      hit = s;
      normal = normalInWorld
                   ? r.m_hitNormalLocal
                   : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
    uint32_t _mask;
    bool _hitTriggers;
    ColliderState* hit = nullptr;
    btVector3 normal{0, 0, 0};
  };

  struct AllRay final : btCollisionWorld::RayResultCallback {
    AllRay(uint32_t mask, bool hitTriggers, std::vector<RayHitRecord>& out)
        : _mask(mask), _hitTriggers(hitTriggers), _out(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return ProxyAccepts(proxy, _mask, _hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      ColliderState* s = ColliderOf(r.m_collisionObject,
                                    r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
      if (!s || !Accepts(*s, _mask, _hitTriggers)) return m_closestHitFraction;
      m_collisionObject = r.m_collisionObject;
      _out.push_back({r.m_hitFraction, s,
                      normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal});
      return m_closestHitFraction;
    }
    uint32_t _mask;
    bool _hitTriggers;
    std::vector<RayHitRecord>& _out;
  };

  int Overlap(btCollisionShape& shape, const btTransform& pose, Collider** results, int capacity,
              LayerMask mask, bool hitTriggers) {
    if (!results || capacity <= 0) return 0;
    PrepareQuery(mask.value, hitTriggers);
    found.clear();
    const uint32_t bits = mask.value;
    ForEachOverlap(
        shape, pose, nullptr,
        [&](const btBroadphaseProxy* p) { return ProxyAccepts(p, bits, hitTriggers); },
        [&](const ColliderState& s) { return Accepts(s, bits, hitTriggers); },
        [&](ColliderState& s) { found.push_back(&s); });
    std::sort(found.begin(), found.end(), [](const ColliderState* a, const ColliderState* b) {
      return a->collider->_serial < b->collider->_serial;
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    const int n = std::min(capacity, static_cast<int>(found.size()));
    for (int i = 0; i < n; ++i) results[i] = found[static_cast<size_t>(i)]->collider;
    return n;
  }

  // False for a ray that cannot hit anything; otherwise the clipped end point.
  static bool RayEnds(const Vec3& origin, const Vec3& direction, float maxDistance, btVector3& from,
                      btVector3& to, float& length) {
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || !(maxDistance > 0))
      return false;
    const float n = glm::length(direction);
    if (!(n > 1e-12f)) return false;
    length = std::min(maxDistance, kMaxRayDistance);
    from = Bt(origin);
    to = Bt(origin + direction / n * length);
    return true;
  }
};

// ---------------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine) : _engine(engine), _impl(std::make_unique<Impl>()) {
  _impl->stepLength = engine.Time().fixedDeltaTime;
  _stepSystem =
      engine.AddSystem(Phase::PhysicsStep, [this] { Step(_engine.Time().fixedDeltaTime); });
  _triggerSystem = engine.AddSystem(Phase::AfterPhysics, [this] { DispatchTriggers(); });
}

PhysicsWorld::~PhysicsWorld() {
  _engine.RemoveSystem(_stepSystem);
  _engine.RemoveSystem(_triggerSystem);
}

Vec3 PhysicsWorld::Gravity() const { return _impl->gravity; }

void PhysicsWorld::SetGravity(const Vec3& gravity) {
  if (!Finite(gravity)) {
    Log::Warning("PhysicsWorld: ignoring a gravity that is not a finite number");
    return;
  }
  Impl& m = *_impl;
  m.gravity = gravity;
  m.world.setGravity(Bt(gravity));
  // Bullet hands the new gravity to awake bodies only; sleeping ones must hear of it too.
  for (auto& b : m.bodies) {
    if (!b->rb->UseGravity() || b->body->isStaticOrKinematicObject()) continue;
    b->body->setGravity(Bt(gravity));
    b->body->activate(true);
  }
}

const LayerCollisionMatrix& PhysicsWorld::LayerCollision() const { return _impl->matrix; }

bool PhysicsWorld::LayersCollide(int a, int b) const { return _impl->matrix.Collide(a, b); }

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  Impl& m = *_impl;
  if (m.matrix.Collide(a, b) == collide) return;
  m.matrix.SetCollide(a, b, collide);
  // Filters live in the broadphase: everything goes out and back in with its new mask.
  for (ColliderState* s : m.standalone) {
    if (!s->object->getBroadphaseHandle()) continue;
    m.RemoveFixed(*s->object);
    m.AddFixed(*s->object, Bits(1u << s->layer), Bits(m.matrix.Row(s->layer).value));
    s->object->forceActivationState(ISLAND_SLEEPING);
  }
  for (auto& body : m.bodies) {
    body->maskBits = m.MaskOfLayers(body->layerBits);
    if (!body->body->getBroadphaseHandle()) continue;
    m.world.removeRigidBody(body->body.get());
    m.world.addRigidBody(body->body.get(), Bits(body->layerBits), Bits(body->maskBits));
    if (!body->body->isStaticOrKinematicObject()) body->body->activate(true);
  }
}

void PhysicsWorld::Step(float dt) {
  Impl& m = *_impl;
  m.stepLength = dt;
  m.CheckHierarchy();
  if (m.structureDirty) m.ResolveStructure();
  bool simulate = false;
  for (auto& b : m.bodies) simulate = simulate || !b->body->isStaticOrKinematicObject();
  m.SyncPoses(true, !simulate);
  if (simulate) {
    // Kinematic bodies outside the simulation keep their two poses as below.
    for (auto& b : m.bodies) {
      if (b->body->getBroadphaseHandle())
        b->lazyVelocity = false;
      else
        m.KeepStepPoses(*b, dt);
    }
    m.world.stepSimulation(dt, 0, dt);
    m.WriteBack();
    return;
  }
  // Nothing for the solver to move (visitors walking, nothing thrown yet): the step would
  // only work out the kinematic bodies' speeds. Keep the two poses they come from instead,
  // and work them out if anyone asks.
  for (auto& b : m.bodies) m.KeepStepPoses(*b, dt);
}

void PhysicsWorld::DispatchTriggers() { _impl->DispatchTriggers(_engine.ComponentSetChanges()); }

int PhysicsWorld::SolverIterations() const {
  return _impl->world.getSolverInfo().m_numIterations;
}
void PhysicsWorld::SetSolverIterations(int iterations) {
  _impl->world.getSolverInfo().m_numIterations = std::max(iterations, 1);
}

void PhysicsWorld::SetRescalesInPlace(bool inPlace) { _impl->rescalesInPlace = inPlace; }

void PhysicsWorld::SyncTransforms() { _impl->PrepareQuery(); }

int PhysicsWorld::ColliderCount() const { return static_cast<int>(_impl->colliders.size()); }
int PhysicsWorld::BodyCount() const { return static_cast<int>(_impl->bodies.size()); }
int PhysicsWorld::JointCount() const {
  int n = 0;
  for (auto& j : _impl->joints) n += j->constraint ? 1 : 0;
  return n;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           LayerMask mask, RaycastHit* hit, bool hitTriggers) {
  btVector3 from, to;
  float length = 0;
  if (!Impl::RayEnds(origin, direction, maxDistance, from, to, length)) return false;
  Impl& m = *_impl;
  m.PrepareQuery(mask.value, hitTriggers);
  Impl::ClosestRay cb(mask.value, hitTriggers);
  m.world.rayTest(from, to, cb);
  if (!cb.hit) return false;
  if (hit) {
    const btVector3 point = from.lerp(to, cb.m_closestHitFraction);
    hit->point = FromBt(point);
    const btScalar n = cb.normal.length();
    hit->normal = n > 0 ? FromBt(cb.normal / n) : Vec3(0, 0, 0);
    hit->distance = cb.m_closestHitFraction * length;
    hit->collider = cb.hit->collider;
  }
  return true;
}

int PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                             LayerMask mask, RaycastHit* results, int capacity, bool hitTriggers) {
  btVector3 from, to;
  float length = 0;
  if (!results || capacity <= 0) return 0;
  if (!Impl::RayEnds(origin, direction, maxDistance, from, to, length)) return 0;
  Impl& m = *_impl;
  m.PrepareQuery(mask.value, hitTriggers);
  m.rayHits.clear();
  Impl::AllRay cb(mask.value, hitTriggers, m.rayHits);
  m.world.rayTest(from, to, cb);
  std::sort(m.rayHits.begin(), m.rayHits.end(), [](const RayHitRecord& a, const RayHitRecord& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return a.state->collider->_serial < b.state->collider->_serial;
  });
  int n = 0;
  for (size_t i = 0; i < m.rayHits.size() && n < capacity; ++i) {
    const RayHitRecord& r = m.rayHits[i];
    // A mesh reports every triangle it is hit on; its nearest one stands for it.
    bool seen = false;
    for (int k = 0; k < n && !seen; ++k) seen = results[k].collider == r.state->collider;
    if (seen) continue;
    RaycastHit& out = results[n++];
    out.point = FromBt(from.lerp(to, r.fraction));
    const btScalar len = r.normal.length();
    out.normal = len > 0 ? FromBt(r.normal / len) : Vec3(0, 0, 0);
    out.distance = r.fraction * length;
    out.collider = r.state->collider;
  }
  return n;
}

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, Collider** results, int capacity,
                                LayerMask mask, bool hitTriggers) {
  if (!Finite(center) || !std::isfinite(radius) || radius < 0) return 0;
  btSphereShape sphere(std::max(radius, kMinExtent));
  return _impl->Overlap(sphere, btTransform(btQuaternion::getIdentity(), Bt(center)), results,
                        capacity, mask, hitTriggers);
}

int PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                             Collider** results, int capacity, LayerMask mask, bool hitTriggers) {
  if (!Finite(center) || !Finite(halfExtents) || !std::isfinite(rotation.w) ||
      !std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z))
    return 0;
  const Vec3 half = glm::max(glm::abs(halfExtents), Vec3(kMinExtent));
  btBoxShape box(Bt(half));
  box.setMargin(std::min(kDefaultMargin, std::min({half.x, half.y, half.z})));
  const float n = glm::length(rotation);
  const Quat q = n > 1e-6f ? rotation / n : QuatIdentity();
  return _impl->Overlap(box, btTransform(Bt(q), Bt(center)), results, capacity, mask, hitTriggers);
}

// ---------------------------------------------------------------------- colliders

void PhysicsWorld::AddCollider(Collider& c) {
  if (c._state) return;
  Impl& m = *_impl;
  auto s = std::make_unique<ColliderState>();
  s->collider = &c;
  if (c._serial == 0) c._serial = m.nextSerial++;
  c._state = s.get();
  s->order = m.nextOrder++;
  m.colliders.push_back(std::move(s));
  m.structureDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  ColliderState* s = c._state;
  if (!s) return;
  Impl& m = *_impl;
  // Its overlaps end now; the listeners hear of it at the next report (or as it is
  // destroyed, whichever comes first).
  m.exits.clear();
  for (const TriggerPair& p : m.pairs)
    if (p.a == &c || p.b == &c) m.exits.push_back(p);
  std::sort(m.exits.begin(), m.exits.end());
  for (const TriggerPair& p : m.exits)
    m.pendingExits.push_back({p.a->GetHandle(), p.b->GetHandle(), false});
  std::erase_if(m.pairs, [&](const TriggerPair& p) { return p.a == &c || p.b == &c; });
  m.Detach(*s);
  if (s->rescaled) std::erase(m.rescaled, s);
  c._state = nullptr;
  std::erase_if(m.colliders, [s](const std::unique_ptr<ColliderState>& p) { return p.get() == s; });
  m.structureDirty = true;
}

void PhysicsWorld::ColliderDestroyed(Collider& c) {
  Impl& m = *_impl;
  // After this the collider is gone and nothing could name it: its exits go out now.
  std::vector<TriggerEvent> mine;
  for (const TriggerEvent& e : m.pendingExits)
    if (e.a.RawUnchecked() == &c || e.b.RawUnchecked() == &c) mine.push_back(e);
  if (mine.empty()) return;
  std::erase_if(m.pendingExits, [&](const TriggerEvent& e) {
    return e.a.RawUnchecked() == &c || e.b.RawUnchecked() == &c;
  });
  for (const TriggerEvent& e : mine) Impl::Deliver(e);
}

void PhysicsWorld::ColliderChanged(Collider& c) {
  if (!c._state) return;
  c._state->shapeDirty = true;
  _impl->structureDirty = true;
}

Rigidbody* PhysicsWorld::OwnerOf(const Collider& c) const {
  if (!c._state) return nullptr;
  if (_impl->structureDirty) {
    // Not resolved yet: the nearest enabled body above, as the next resolve will find it.
    BodyState* b = _impl->FindOwner(c.gameObject());
    return b ? b->rb : nullptr;
  }
  return c._state->owner ? c._state->owner->rb : nullptr;
}

// ---------------------------------------------------------------------- bodies

void PhysicsWorld::AddBody(Rigidbody& rb) {
  if (rb._state) return;
  Impl& m = *_impl;
  if (m.bodyByObject.count(&rb.gameObject())) {
    Log::Warning(Format("Rigidbody on \"{0}\": the object already has one; this one is ignored",
                        rb.gameObject().Name()));
    return;
  }
  auto b = std::make_unique<BodyState>();
  b->rb = &rb;
  b->compound = std::make_unique<btCompoundShape>(false, 0);
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b->compound.get());
  info.m_friction = kFriction;
  info.m_restitution = 0;
  info.m_linearSleepingThreshold = 0.2f;
  info.m_angularSleepingThreshold = 0.25f;
  b->body = std::make_unique<btRigidBody>(info);
  b->body->setUserPointer(b.get());
  b->body->setUserIndex(detail::kBodyTag);
  m.ApplyBodyProperties(*b);
  if (!rb.IsKinematic()) {
    b->body->setLinearVelocity(Bt(rb._velocity));
    b->body->setAngularVelocity(Bt(rb._angularVelocity));
  }
  if (rb._serial == 0) rb._serial = m.nextSerial++;
  rb._state = b.get();
  b->order = m.nextOrder++;
  m.bodyByObject.emplace(&rb.gameObject(), b.get());
  m.bodies.push_back(std::move(b));
  m.structureDirty = true;
  m.orderDirty = true;
  m.bodySetChanged = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
  BodyState* b = rb._state;
  if (!b) return;
  Impl& m = *_impl;
  for (auto& j : m.joints) {
    if (j->own == b || j->connected == b) {
      m.DropConstraint(*j);
      j->own = nullptr;
      j->connected = nullptr;
      j->dirty = true;
    }
  }
  if (!b->body->isStaticOrKinematicObject()) {
    rb._velocity = FromBt(b->body->getLinearVelocity());
    rb._angularVelocity = FromBt(b->body->getAngularVelocity());
  }
  if (b->body->getBroadphaseHandle()) m.world.removeRigidBody(b->body.get());
  for (ColliderState* p : b->parts) {
    p->part = nullptr;
    p->placement = Placement::None;
  }
  for (auto& c : m.colliders)
    if (c->owner == b) c->owner = nullptr;
  m.bodyByObject.erase(&rb.gameObject());
  std::erase(m.writeOrder, b);
  m.Unwatch(b->watch, b);
  m.bodySetChanged = true;
  rb._state = nullptr;
  std::erase_if(m.bodies, [b](const std::unique_ptr<BodyState>& p) { return p.get() == b; });
  m.structureDirty = true;
}

void PhysicsWorld::BodyChanged(Rigidbody& rb) {
  if (rb._state) _impl->ApplyBodyProperties(*rb._state);
}

Vec3 PhysicsWorld::BodyVelocity(const Rigidbody& rb) const {
  const BodyState& b = *rb._state;
  if (!b.lazyVelocity) return FromBt(b.body->getLinearVelocity());
  btTransform before, now;
  Impl::StepPoses(b, before, now);
  btVector3 linear, angular;
  btTransformUtil::calculateVelocity(before, now, b.lazyStep, linear, angular);
  return FromBt(linear);
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& rb, const Vec3& v) {
  btRigidBody& body = *rb._state->body;
  if (body.isStaticOrKinematicObject()) return;
  body.setLinearVelocity(Bt(v));
  body.activate(true);
}

Vec3 PhysicsWorld::BodyAngularVelocity(const Rigidbody& rb) const {
  const BodyState& b = *rb._state;
  if (!b.lazyVelocity) return FromBt(b.body->getAngularVelocity());
  btTransform before, now;
  Impl::StepPoses(b, before, now);
  btVector3 linear, angular;
  btTransformUtil::calculateVelocity(before, now, b.lazyStep, linear, angular);
  return FromBt(angular);
}

void PhysicsWorld::SetBodyAngularVelocity(Rigidbody& rb, const Vec3& v) {
  btRigidBody& body = *rb._state->body;
  if (body.isStaticOrKinematicObject()) return;
  body.setAngularVelocity(Bt(v));
  body.activate(true);
}

Vec3 PhysicsWorld::BodyCenterOfMass(const Rigidbody& rb) const {
  // From the transform, which is the truth even when it was moved since the last step.
  const Transform& t = rb.transform();
  return t.Position() + t.Rotation() * rb._state->com;
}

void PhysicsWorld::BodyAddForce(Rigidbody& rb, const Vec3& force, ForceMode mode) {
  btRigidBody& body = *rb._state->body;
  if (body.isStaticOrKinematicObject()) return;
  switch (mode) {
    case ForceMode::Force:
      body.applyCentralForce(Bt(force));
      break;
    case ForceMode::Acceleration:
      body.applyCentralForce(Bt(force * rb.Mass()));
      break;
    case ForceMode::Impulse:
      body.applyCentralImpulse(Bt(force));
      break;
    case ForceMode::VelocityChange:
      body.applyCentralImpulse(Bt(force * rb.Mass()));
      break;
  }
  body.activate(true);
}

void PhysicsWorld::BodyAddForceAt(Rigidbody& rb, const Vec3& force, const Vec3& at,
                                  ForceMode mode) {
  btRigidBody& body = *rb._state->body;
  if (body.isStaticOrKinematicObject()) return;
  const btVector3 rel = Bt(at - BodyCenterOfMass(rb));
  switch (mode) {
    case ForceMode::Force:
      body.applyForce(Bt(force), rel);
      break;
    case ForceMode::Acceleration:
      body.applyForce(Bt(force * rb.Mass()), rel);
      break;
    case ForceMode::Impulse:
      body.applyImpulse(Bt(force), rel);
      break;
    case ForceMode::VelocityChange:
      body.applyImpulse(Bt(force * rb.Mass()), rel);
      break;
  }
  body.activate(true);
}

void PhysicsWorld::BodyAddTorque(Rigidbody& rb, const Vec3& torque, ForceMode mode) {
  btRigidBody& body = *rb._state->body;
  if (body.isStaticOrKinematicObject()) return;
  switch (mode) {
    case ForceMode::Force:
      body.applyTorque(Bt(torque));
      break;
    case ForceMode::Acceleration:
      body.applyTorque(body.getInvInertiaTensorWorld().inverse() * Bt(torque));
      break;
    case ForceMode::Impulse:
      body.applyTorqueImpulse(Bt(torque));
      break;
    case ForceMode::VelocityChange:
      body.setAngularVelocity(body.getAngularVelocity() + Bt(torque) * body.getAngularFactor());
      break;
  }
  body.activate(true);
}

bool PhysicsWorld::BodySleeping(const Rigidbody& rb) const {
  return rb._state->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::BodySetSleeping(Rigidbody& rb, bool sleeping) {
  btRigidBody& body = *rb._state->body;
  if (body.isStaticOrKinematicObject()) return;
  if (!sleeping) {
    body.activate(true);
    return;
  }
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.setActivationState(ISLAND_SLEEPING);
}

// ---------------------------------------------------------------------- joints

void PhysicsWorld::AddJoint(CharacterJoint& j) {
  if (j._state) return;
  auto s = std::make_unique<JointState>();
  s->joint = &j;
  j._state = s.get();
  _impl->joints.push_back(std::move(s));
  _impl->structureDirty = _impl->membershipDirty = true;
}

void PhysicsWorld::RemoveJoint(CharacterJoint& j) {
  JointState* s = j._state;
  if (!s) return;
  _impl->DropConstraint(*s);
  j._state = nullptr;
  std::erase_if(_impl->joints, [s](const std::unique_ptr<JointState>& p) { return p.get() == s; });
  // A body that only this joint kept in the simulation may leave it.
  _impl->structureDirty = _impl->membershipDirty = true;
}

void PhysicsWorld::JointChanged(CharacterJoint& j) {
  if (!j._state) return;
  j._state->dirty = true;
  _impl->structureDirty = _impl->membershipDirty = true;
}

bool PhysicsWorld::JointConnected(const CharacterJoint& j) const {
  if (_impl->structureDirty) _impl->ResolveStructure();
  return j._state && j._state->constraint;
}

}  // namespace engine
