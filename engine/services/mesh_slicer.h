#pragma once
// Cutting a character in two. The character is an object tree whose parts carry meshes
// (MeshFilter + MeshRenderer), rigid bodies, colliders and character joints, as a ragdoll's
// do. A cut makes two new objects beside the character, one per side of the plane:
//   - every mesh part is cut where it stood when the cut was asked for; each piece goes to
//     its side with its materials, its cut face closed by a cap in `cutMaterial`;
//   - every rigid body goes to the side its centre of mass was on, with its colliders, the
//     parts it moves and its motion; a joint goes along when both of its bodies do (a
//     joint whose other body went to the other side is cut, so the limb comes free);
//   - a piece whose own body went to the other side rides with the nearest body of its
//     own side (the top of a cut torso stays with the head), or stays put when none is;
//   - both halves stand where the character stood, and the character is hidden.
// The result arrives later, never within the call: the cut runs in the frame loop, at the
// earliest in the next frame, and spreads a big character over several frames so no frame
// stalls. Other components (animators, particles, scripts) are not carried over: halves
// are dead weight.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/resources/archive.h"
#include "engine/routine/async_result.h"
#include "engine/services/mesh_slice.h"

namespace engine {

class ComponentRegistry;

// The two new objects of a cut. Each is an empty object when nothing of the character lay
// on its side.
struct SliceResult {
  Handle<GameObject> positive;  // on the side the plane's normal points to
  Handle<GameObject> negative;
};

// Inside a cut, unless content says otherwise: a dark red that reads as flesh.
render::Material DefaultCutMaterial();

struct SliceSettings {
  render::Material cutMaterial = DefaultCutMaterial();
  float capUvScale = 1.0f;
};

// The engine-wide queue of cuts in progress; engine.Service<MeshSlicerService>().
class MeshSlicerService final : public EngineService {
 public:
  // Triangles cut per frame across all cuts; at least one part is cut every frame whatever
  // its size. A character of the game is a few hundred triangles: one frame.
  static constexpr size_t kDefaultTrianglesPerFrame = 60000;

  explicit MeshSlicerService(Engine& engine);
  ~MeshSlicerService() override;
  MeshSlicerService(const MeshSlicerService&) = delete;
  MeshSlicerService& operator=(const MeshSlicerService&) = delete;

  // Cuts `character` along `worldPlane`. Fails at once for an invalid plane, later if the
  // character is destroyed before the cut is done. A character that is hidden by the time
  // the cut is done gets hidden halves.
  AsyncResult<SliceResult> Slice(GameObject& character, const SlicePlane& worldPlane,
                                 const SliceSettings& settings = {});

  size_t PendingCount() const { return _jobs.size(); }
  size_t TrianglesPerFrame() const { return _trianglesPerFrame; }
  void SetTrianglesPerFrame(size_t triangles) { _trianglesPerFrame = triangles; }

  struct Job;

 private:
  void Step();

  Engine& _engine;
  int _system = 0;
  size_t _trianglesPerFrame = kDefaultTrianglesPerFrame;
  std::vector<std::unique_ptr<Job>> _jobs;
};

// Put on a character's visual object: cuts that object (and everything active under it).
class MeshSlicer final : public Component {
 public:
  render::Material cutMaterial = DefaultCutMaterial();
  float capUvScale = 1.0f;

  AsyncResult<SliceResult> Slice(const SlicePlane& worldPlane);
  // Calls back with the halves once they are there. A cut that cannot finish (the
  // character went first) never calls back; that is logged.
  void Slice(const SlicePlane& worldPlane, std::function<void(const SliceResult&)> callback);

  void Serialize(Archive& ar) {
    ar.Field("cutMaterial", cutMaterial);
    ar.Field("capUvScale", capUvScale);
  }
};

// Makes "MeshSlicer" known to content.
void RegisterMeshSlicerComponents(ComponentRegistry& registry);

}  // namespace engine
