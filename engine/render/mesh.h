#pragma once
// Meshes are plain data: what the generators below make, what a mesh slicer makes when it
// cuts one in two, and what the renderer uploads. Nothing here touches the GPU.
//
// Conventions every producer keeps:
//   - positions, normals and uvs have one entry per vertex (normals unit length);
//   - indices are triangles, three per triangle, into those arrays;
//   - a triangle (a, b, c) is wound clockwise when seen from its front, the side its normal
//     faces, so cross(b - a, c - a) points the way the surface faces (+X right, +Y up,
//     +Z forward, as everywhere in the engine);
//   - submeshes are consecutive index ranges, each drawn with its own material (a sliced
//     mesh keeps its skin as submesh 0 and puts the cut face in submesh 1). A mesh with no
//     submesh listed is drawn as one range over all its indices.
// A mesh handed to a renderer is not changed afterwards: make a new one instead.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine::render {

struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};

  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Extents() const { return (max - min) * 0.5f; }
  void Encapsulate(const Vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void Encapsulate(const Bounds& b) {
    Encapsulate(b.min);
    Encapsulate(b.max);
  }
  // The box around these bounds after `m` (which may rotate and scale them).
  Bounds Transformed(const Mat4& m) const;
  bool operator==(const Bounds&) const = default;
};

struct Submesh {
  uint32_t indexStart = 0;
  uint32_t indexCount = 0;
};

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;
  std::vector<Submesh> submeshes;

  size_t VertexCount() const { return positions.size(); }
  size_t TriangleCount() const { return indices.size() / 3; }
  // The listed submeshes, or one over every index.
  std::vector<Submesh> Ranges() const;
  Bounds ComputeBounds() const;
  // Smooth normals from the triangles around each vertex, weighted by their areas.
  void RecalculateNormals();
  // Empty when the mesh keeps the conventions above; otherwise what is wrong with it.
  std::string Validate() const;
};

// Unit-sized primitives centred on the origin, as an editor's "create primitive" makes them.
// Box: edge `size`; faces have their own vertices so each keeps a flat normal.
Mesh MakeBox(const Vec3& size = {1, 1, 1});
// UV sphere: `segments` around the Y axis, `rings` from pole to pole.
Mesh MakeSphere(float radius = 0.5f, int segments = 24, int rings = 16);
// Along Y: a cylinder of `height` - 2 * radius between two half spheres, `height` in all.
Mesh MakeCapsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int rings = 8);
// Along Y, with capped ends.
Mesh MakeCylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
// In the XY plane, facing -Z (towards a camera that looks along +Z), uv (0,0) bottom left.
Mesh MakeQuad(const Vec2& size = {1, 1});
// Flat in the XZ plane facing +Y: a floor.
Mesh MakePlane(const Vec2& size = {10, 10});

// The shared primitive named "Box", "Cube", "Sphere", "Capsule", "Cylinder", "Quad" or
// "Plane" (case as written); null for any other name.
std::shared_ptr<const Mesh> PrimitiveMesh(std::string_view name);
// The names PrimitiveMesh knows, for messages.
const char* PrimitiveNames();

}  // namespace engine::render
