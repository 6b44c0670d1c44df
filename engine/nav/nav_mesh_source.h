#pragma once
// Walkable geometry of a house, as authored on its objects: floors, ramps, walkways and the
// walls and furniture that stand in the way. The navigation mesh of the scene is built from
// every active source, each in its object's world pose.
//
//   {"type": "NavMeshSource",
//    "fields": {"area": "Walkable", "shape": "Box", "center": [0, -0.1, 0], "size": [8, 0.2, 6]}}
//
// Shapes: "Box" is a solid box (its top can be walked on, its sides block), "BoxTop" only the
// box's upper face (a thin floor or a strip of walkway laid on another floor), "Mesh" the
// listed triangles. A sloped box makes a ramp.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/nav/nav_mesh.h"
#include "engine/resources/archive.h"

namespace engine {

class ComponentRegistry;

enum class NavSourceShape { Box, BoxTop, Mesh };

class NavMeshSource : public Component {
 public:
  const std::string& Area() const { return _area; }
  void SetArea(std::string area) { _area = std::move(area); }
  NavSourceShape Shape() const { return _shape; }
  void SetShape(NavSourceShape shape) { _shape = shape; }
  // The box, in the object's own space.
  void SetBox(const Vec3& center, const Vec3& size) {
    _center = center;
    _size = size;
  }
  const Vec3& Center() const { return _center; }
  const Vec3& Size() const { return _size; }
  // Triangles in the object's own space; see NavSourceGeometry for their winding.
  void SetMesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
    _vertices = std::move(vertices);
    _triangles = std::move(triangles);
  }

  // Appends this source's triangles in world space. False, with `problem` saying why, when
  // the authored data cannot be used (an unknown area, indices out of range, a negative size).
  bool AppendGeometry(std::vector<NavSourceGeometry>& out, std::string& problem) const;

  void Serialize(Archive& ar);

 private:
  std::string _area = "Walkable";
  NavSourceShape _shape = NavSourceShape::Box;
  Vec3 _center{0, 0, 0};
  Vec3 _size{1, 1, 1};
  std::vector<Vec3> _vertices;
  std::vector<int> _triangles;
};

// Triangles of a box given in the space of `localToWorld`, wound so that each face's normal
// points out of the box (or only the upper face's triangles, for `topOnly`).
NavSourceGeometry MakeBoxGeometry(const Mat4& localToWorld, const Vec3& center, const Vec3& size,
                                  bool topOnly, int area, std::string name = {});

void RegisterNavComponents(ComponentRegistry& registry);

}  // namespace engine
