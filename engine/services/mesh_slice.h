#pragma once
// Cutting one mesh in two along a plane: plain geometry, no objects. Triangles that cross
// the plane are split where their edges cross it, with normals and uvs blended at the cut;
// each half is then closed with a cap over the opening, so a cut limb looks solid. The
// opening may be several separate loops (a torso with its arms) and loops inside loops (a
// hollow sleeve): every outer loop gets its own cap, with the inner loops left open as holes.
//
// A vertex within a tiny distance of the plane counts as lying on it, so a cut through
// existing vertices or along existing edges adds no slivers and leaves no cracks. A plane
// that misses the mesh leaves one half empty and the other a copy of the mesh.
#include <string>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

// The points x with dot(normal, x) == distance; normal has unit length. The positive side
// is the one the normal points to.
struct SlicePlane {
  Vec3 normal{0, 1, 0};
  float distance = 0;

  // A zero or non-finite normal gives a plane that IsValid() refuses.
  static SlicePlane FromPointNormal(const Vec3& point, const Vec3& normal);

  float SignedDistance(const Vec3& p) const { return glm::dot(normal, p) - distance; }
  // Unit, finite normal and finite distance.
  bool IsValid() const;
  // The same plane seen from the space that `localToWorld` maps into the plane's space: the
  // plane a part must be cut by in its own coordinates. Sides are kept (a mirroring matrix
  // included); a matrix that flattens the part along the normal gives an invalid plane.
  SlicePlane ToLocal(const Mat4& localToWorld) const;
};

struct MeshSliceOptions {
  // Cap uvs are the cap's points projected onto the plane, in mesh units times this.
  float capUvScale = 1.0f;
};

struct MeshSlice {
  // The part on the side the normal points to, and the other part. A half with triangles
  // lists the input's ranges as its first submeshes (one range when the input listed none)
  // and its cap, when it has one, as the submesh after them; an empty half has no submesh.
  render::Mesh positive;
  render::Mesh negative;
  // Cap polygons closing each half: one per separate loop of the cut.
  int positiveCaps = 0;
  int negativeCaps = 0;
  // Why the mesh or the plane was refused; both halves are empty then.
  std::string error;

  bool Ok() const { return error.empty(); }
};

// The input must have one normal and one uv per position and whole triangles of valid
// indices inside its submeshes; anything else is refused with a message in `error`.
MeshSlice SliceMesh(const render::Mesh& mesh, const SlicePlane& plane,
                    const MeshSliceOptions& options = {});

}  // namespace engine
