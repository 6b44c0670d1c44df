#include "engine/services/mesh_slicer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/resources/component_registry.h"

namespace engine {

using render::Mesh;

render::Material DefaultCutMaterial() {
  render::Material m;
  m.baseColor = {0.45f, 0.05f, 0.07f, 1};
  return m;
}

namespace {

constexpr int kPositive = 0;
constexpr int kNegative = 1;

int SideOf(const SlicePlane& plane, const Vec3& p) {
  return plane.SignedDistance(p) >= 0 ? kPositive : kNegative;
}

// Puts `t` (a child of an object whose world matrix is `parentWorld`) where `world` says.
// Exact for the rotations and scales content uses; a sheared matrix keeps its nearest pose.
void PlaceAt(Transform& t, const Mat4& parentWorld, const Mat4& world) {
  const Mat4 rel = glm::inverse(parentWorld) * world;
  const Vec3 c0(rel[0]), c1(rel[1]), c2(rel[2]);
  Vec3 scale(glm::length(c0), glm::length(c1), glm::length(c2));
  Quat rotation = QuatIdentity();
  if (scale.x > 1e-12f && scale.y > 1e-12f && scale.z > 1e-12f) {
    if (glm::determinant(glm::mat3(rel)) < 0) scale.x = -scale.x;
    rotation = glm::normalize(glm::quat_cast(glm::mat3(c0 / scale.x, c1 / scale.y, c2 / scale.z)));
  }
  t.SetLocalPosition(Vec3(rel[3]));
  t.SetLocalRotation(rotation);
  t.SetLocalScale(scale);
}

void CopyBody(const Rigidbody& from, Rigidbody& to, const Vec3& velocity, const Vec3& spin) {
  to.SetMass(from.Mass());
  to.SetDrag(from.Drag());
  to.SetAngularDrag(from.AngularDrag());
  to.SetUseGravity(from.UseGravity());
  to.SetIsKinematic(from.IsKinematic());
  to.SetConstraints(from.Constraints());
  to.SetContinuous(from.Continuous());
  if (!from.IsKinematic()) {
    to.SetVelocity(velocity);
    to.SetAngularVelocity(spin);
  }
}

void CopyCollider(const Collider& from, GameObject& to) {
  Collider* made = nullptr;
  switch (from.Shape()) {
    case ColliderShape::Box: {
      auto& c = to.AddComponent<BoxCollider>();
      c.SetSize(static_cast<const BoxCollider&>(from).Size());
      made = &c;
      break;
    }
    case ColliderShape::Sphere: {
      auto& c = to.AddComponent<SphereCollider>();
      c.SetRadius(static_cast<const SphereCollider&>(from).Radius());
      made = &c;
      break;
    }
    case ColliderShape::Capsule: {
      const auto& src = static_cast<const CapsuleCollider&>(from);
      auto& c = to.AddComponent<CapsuleCollider>();
      c.SetRadius(src.Radius());
      c.SetHeight(src.Height());
      c.SetDirection(src.Direction());
      made = &c;
      break;
    }
    case ColliderShape::Mesh: {
      const auto& src = static_cast<const MeshCollider&>(from);
      auto& c = to.AddComponent<MeshCollider>();
      c.SetMesh(src.Vertices(), src.Triangles());
      made = &c;
      break;
    }
  }
  made->SetCenter(from.Center());
  made->SetIsTrigger(from.IsTrigger());
}

void CopyJoint(const CharacterJoint& from, GameObject& to, Rigidbody* connected) {
  auto& j = to.AddComponent<CharacterJoint>();
  j.SetAnchor(from.Anchor());
  j.SetAxis(from.Axis());
  j.SetSwingAxis(from.SwingAxis());
  j.SetTwistLimits(from.LowTwistLimit(), from.HighTwistLimit());
  j.SetSwingLimits(from.Swing1Limit(), from.Swing2Limit());
  j.SetEnableCollision(from.EnableCollision());
  j.SetConnectedBody(connected);
}

}  // namespace

// One cut in progress. Everything that says where the cut runs is taken when it is asked
// for, the moment of the blow; what the halves are made of (poses, motion, materials) is
// taken when they are built, so they carry on from where the character is by then.
struct MeshSlicerService::Job {
  struct Node {
    Handle<GameObject> object;
    int parent = -1;  // node of the parent object; -1 for the character itself
    Handle<Rigidbody> body;
    int bodySide = kPositive;
    Vec3 bodyCenter{0, 0, 0};
    // The mesh part, while it waits to be cut and after.
    std::shared_ptr<const Mesh> mesh;
    Mat4 world{1.0f};
    SlicePlane localPlane;
    std::shared_ptr<const Mesh> pieces[2];
    Vec3 pieceCenter[2]{};  // world, for finding the body a stray piece rides with
    size_t skinRanges = 1;
  };

  Handle<GameObject> character;
  std::string name;  // for the message when the character is gone
  SlicePlane plane;
  SliceSettings settings;
  int64_t queuedFrame = 0;
  AsyncResult<SliceResult> result;
  std::vector<Node> nodes;
  std::vector<size_t> parts;  // nodes with a mesh, in cutting order
  size_t nextPart = 0;

  void Gather(GameObject& obj, int parent) {
    const int index = static_cast<int>(nodes.size());
    nodes.push_back({});
    Node& n = nodes.back();
    n.object = obj.GetHandle();
    n.parent = parent;
    if (Rigidbody* rb = obj.GetComponent<Rigidbody>(); rb && rb->Enabled()) {
      n.body = rb->HandleAs<Rigidbody>();
      n.bodyCenter = rb->WorldCenterOfMass();
      n.bodySide = SideOf(plane, n.bodyCenter);
    }
    auto* renderer = obj.GetComponent<render::MeshRenderer>();
    if (renderer && renderer->Enabled()) {
      if (std::shared_ptr<const Mesh> mesh = renderer->GetMeshShared();
          mesh && !mesh->indices.empty()) {
        n.mesh = std::move(mesh);
        n.world = obj.transform().LocalToWorld();
        n.localPlane = plane.ToLocal(n.world);
        parts.push_back(static_cast<size_t>(index));
      }
    }
    for (Transform* child : obj.transform().Children()) {
      if (child->gameObject().ActiveSelf() && !child->gameObject().IsDestroying()) {
        Gather(child->gameObject(), index);
      }
    }
  }

  // Cuts one part; returns its triangle count.
  size_t CutPart(size_t nodeIndex) {
    Node& n = nodes[nodeIndex];
    GameObject* obj = n.object.Get();
    const size_t triangles = n.mesh->TriangleCount();
    n.skinRanges = n.mesh->Ranges().size();
    const Mat4& world = n.world;
    MeshSliceOptions options;
    options.capUvScale = settings.capUvScale;
    MeshSlice s = n.localPlane.IsValid() ? SliceMesh(*n.mesh, n.localPlane, options) : MeshSlice{};
    if (!n.localPlane.IsValid()) s.error = "the part is flattened to nothing along the cut";
    if (!s.Ok()) {
      // Better a whole part on one side than a part lost.
      const Vec3 center = Vec3(world * Vec4(n.mesh->ComputeBounds().Center(), 1));
      const int side = SideOf(plane, center);
      Log::Warning(Format("MeshSlicer: \"{0}\" stays whole: {1}",
                          obj ? obj->Name() : std::string("?"), s.error));
      n.pieces[side] = n.mesh;
      n.pieceCenter[side] = center;
    } else {
      Mesh* halves[2] = {&s.positive, &s.negative};
      for (int side : {kPositive, kNegative}) {
        if (halves[side]->indices.empty()) continue;
        n.pieceCenter[side] = Vec3(world * Vec4(halves[side]->ComputeBounds().Center(), 1));
        n.pieces[side] = std::make_shared<const Mesh>(std::move(*halves[side]));
      }
    }
    n.mesh.reset();
    return triangles;
  }

  SliceResult Build(Scene& scene);
};

SliceResult MeshSlicerService::Job::Build(Scene& scene) {
  GameObject& original = *character.Get();
  const Mat4 originalWorld = original.transform().LocalToWorld();

  // Which body moves each object: its own, or the nearest one above it in the character.
  std::vector<int> owner(nodes.size(), -1);
  std::unordered_map<const Rigidbody*, size_t> nodeOfBody;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].object) continue;
    if (Rigidbody* rb = nodes[i].body.Get()) {
      owner[i] = static_cast<int>(i);
      nodeOfBody[rb] = i;
    } else if (nodes[i].parent >= 0) {
      owner[i] = owner[static_cast<size_t>(nodes[i].parent)];
    }
  }
  struct Motion {
    Vec3 velocity, spin;
  };
  std::vector<Motion> motion(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (Rigidbody* rb = nodes[i].body.Get()) motion[i] = {rb->Velocity(), rb->AngularVelocity()};
  }

  // The halves take the character's place, beside it, and its visibility; the character
  // leaves the simulation before its copies join it.
  const bool visible = original.ActiveSelf();
  original.SetActive(false);
  Transform* parent = original.transform().Parent();
  const int sibling = original.transform().GetSiblingIndex();
  GameObject* roots[2];
  const char* suffix[2] = {" (+)", " (-)"};
  for (int side : {kPositive, kNegative}) {
    GameObject& root = scene.CreateObject(original.Name() + suffix[side], parent);
    root.SetActive(visible);
    root.SetLayer(original.Layer());
    root.SetTag(original.Tag());
    root.transform().SetLocalPosition(original.transform().LocalPosition());
    root.transform().SetLocalRotation(original.transform().LocalRotation());
    root.transform().SetLocalScale(original.transform().LocalScale());
    root.transform().SetSiblingIndex(sibling + 1 + side);
    roots[side] = &root;
  }

  // The copy of node `i` in half `side`, under the copy of node `under` (-1: the half).
  std::map<std::tuple<int, size_t, int>, GameObject*> made;
  auto copyOf = [&](int side, size_t i, int under) -> GameObject& {
    auto key = std::make_tuple(side, i, under);
    if (auto it = made.find(key); it != made.end()) return *it->second;
    const GameObject& src = *nodes[i].object.Get();
    GameObject* parentCopy = roots[side];
    Mat4 parentWorld = originalWorld;
    if (under >= 0) {
      parentCopy = made.at(std::make_tuple(side, static_cast<size_t>(under), -1));
      parentWorld = nodes[static_cast<size_t>(under)].object->transform().LocalToWorld();
    }
    GameObject& copy = scene.CreateObject(src.Name(), &parentCopy->transform());
    copy.SetLayer(src.Layer());
    copy.SetTag(src.Tag());
    PlaceAt(copy.transform(), parentWorld, src.transform().LocalToWorld());
    made.emplace(key, &copy);
    return copy;
  };

  // Bodies first, in the character's order, so the first body found in a half is the one
  // highest up in the character.
  std::vector<size_t> bodiesOf[2];
  std::unordered_map<size_t, Rigidbody*> bodyCopy;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (owner[i] != static_cast<int>(i)) continue;
    const int side = nodes[i].bodySide;
    GameObject& copy = copyOf(side, i, -1);
    auto& rb = copy.AddComponent<Rigidbody>();
    CopyBody(*nodes[i].body.Get(), rb, motion[i].velocity, motion[i].spin);
    bodyCopy[i] = &rb;
    bodiesOf[side].push_back(i);
  }
  // A joint holds when both of its bodies are in the same half; the others are what the
  // blade went through.
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (owner[i] != static_cast<int>(i)) continue;
    for (CharacterJoint* joint : nodes[i].object->GetComponents<CharacterJoint>()) {
      if (!joint->Enabled()) continue;
      Rigidbody* connected = joint->ConnectedBody();
      if (connected == nullptr) {
        CopyJoint(*joint, bodyCopy[i]->gameObject(), nullptr);
        continue;
      }
      auto other = nodeOfBody.find(connected);
      if (other == nodeOfBody.end()) continue;  // held by something outside the character
      if (nodes[other->second].bodySide != nodes[i].bodySide) continue;
      CopyJoint(*joint, bodyCopy[i]->gameObject(), bodyCopy[other->second]);
    }
  }

  // Colliders stay with the body they belong to; loose ones go by where they are.
  for (size_t i = 0; i < nodes.size(); ++i) {
    GameObject* obj = nodes[i].object.Get();
    if (!obj) continue;
    for (Collider* c : obj->GetComponents<Collider>()) {
      if (!c->Enabled()) continue;
      if (owner[i] >= 0) {
        const auto o = static_cast<size_t>(owner[i]);
        const int side = nodes[o].bodySide;
        CopyCollider(*c, o == i ? copyOf(side, i, -1) : copyOf(side, i, owner[i]));
      } else {
        CopyCollider(*c, copyOf(SideOf(plane, c->WorldCenter()), i, -1));
      }
    }
  }

  // Mesh pieces ride with their own body when it is on their side, else with the nearest
  // body that is.
  for (size_t p : parts) {
    Node& n = nodes[p];
    GameObject* obj = n.object.Get();
    if (!obj) continue;
    auto* renderer = obj->GetComponent<render::MeshRenderer>();
    for (int side : {kPositive, kNegative}) {
      if (!n.pieces[side]) continue;
      int rider = owner[p];
      if (rider >= 0 && nodes[static_cast<size_t>(rider)].bodySide != side) {
        rider = -1;
        float best = std::numeric_limits<float>::infinity();
        for (size_t b : bodiesOf[side]) {
          const float d = glm::distance(nodes[b].bodyCenter, n.pieceCenter[side]);
          if (d < best) {
            best = d;
            rider = static_cast<int>(b);
          }
        }
      }
      GameObject& target = rider == static_cast<int>(p) ? copyOf(side, p, -1)
                           : rider >= 0                 ? copyOf(side, p, rider)
                                                        : copyOf(side, p, -1);
      target.AddComponent<render::MeshFilter>().SetMesh(n.pieces[side]);
      auto& r = target.AddComponent<render::MeshRenderer>();
      if (renderer) {
        r.material = renderer->material;
        r.castShadows = renderer->castShadows;
        for (size_t s = 1; s < n.skinRanges; ++s)
          r.extraMaterials.push_back(renderer->MaterialFor(s));
      }
      // The cap is the submesh after the skin's.
      if (n.pieces[side]->submeshes.size() > n.skinRanges) {
        r.extraMaterials.resize(n.skinRanges - 1, r.material);
        r.extraMaterials.push_back(settings.cutMaterial);
      }
    }
  }
  return {roots[kPositive]->GetHandle(), roots[kNegative]->GetHandle()};
}

MeshSlicerService::MeshSlicerService(Engine& engine) : _engine(engine) {
  _system = _engine.AddSystem(Phase::Update, [this] { Step(); });
}

MeshSlicerService::~MeshSlicerService() { _engine.RemoveSystem(_system); }

AsyncResult<SliceResult> MeshSlicerService::Slice(GameObject& character,
                                                  const SlicePlane& worldPlane,
                                                  const SliceSettings& settings) {
  if (!worldPlane.IsValid()) {
    std::string message =
        Format("cannot cut \"{0}\": the cutting plane has no direction", character.Name());
    Log::Error("MeshSlicer: " + message);
    return AsyncResult<SliceResult>::FromError(std::move(message));
  }
  if (character.IsDestroying() || character.IsDestroyed()) {
    return AsyncResult<SliceResult>::FromError(
        Format("cannot cut \"{0}\": it is being destroyed", character.Name()));
  }
  auto job = std::make_unique<Job>();
  job->character = character.GetHandle();
  job->name = character.Name();
  job->plane = worldPlane;
  job->settings = settings;
  job->queuedFrame = _engine.Time().frameCount;
  job->Gather(character, -1);
  AsyncResult<SliceResult> result = job->result;
  _jobs.push_back(std::move(job));
  return result;
}

void MeshSlicerService::Step() {
  const int64_t frame = _engine.Time().frameCount;
  size_t budget = _trianglesPerFrame;
  bool cutAny = false;
  for (size_t j = 0; j < _jobs.size();) {
    Job& job = *_jobs[j];
    // Asked for this frame: the caller is still in the middle of its own step.
    if (job.queuedFrame >= frame) {
      ++j;
      continue;
    }
    GameObject* character = job.character.Get();
    if (!character || character->IsDestroying()) {
      std::unique_ptr<Job> gone = std::move(_jobs[j]);
      _jobs.erase(_jobs.begin() + static_cast<long>(j));
      gone->result.Fail(Format("\"{0}\" was destroyed before its cut was done", gone->name));
      continue;
    }
    while (job.nextPart < job.parts.size() && (budget > 0 || !cutAny)) {
      const size_t done = job.CutPart(job.parts[job.nextPart++]);
      budget -= std::min(budget, done);
      cutAny = true;
    }
    if (job.nextPart < job.parts.size()) break;  // the rest waits for the next frame
    // Out of the queue before anyone hears of it: a callback may well ask for another cut.
    std::unique_ptr<Job> finished = std::move(_jobs[j]);
    _jobs.erase(_jobs.begin() + static_cast<long>(j));
    finished->result.Complete(finished->Build(character->GetScene()));
  }
}

AsyncResult<SliceResult> MeshSlicer::Slice(const SlicePlane& worldPlane) {
  SliceSettings settings;
  settings.cutMaterial = cutMaterial;
  settings.capUvScale = capUvScale;
  return gameObject().GetEngine().Service<MeshSlicerService>().Slice(gameObject(), worldPlane,
                                                                     settings);
}

void MeshSlicer::Slice(const SlicePlane& worldPlane,
                       std::function<void(const SliceResult&)> callback) {
  Slice(worldPlane)
      .OnCompleted([callback = std::move(callback)](const AsyncResult<SliceResult>& done) {
        if (const SliceResult* halves = done.TryValue()) {
          if (callback) callback(*halves);
        } else {
          Log::Info("MeshSlicer: " + done.Error());
        }
      });
}

void RegisterMeshSlicerComponents(ComponentRegistry& registry) {
  registry.Register<MeshSlicer>("MeshSlicer");
}

}  // namespace engine
