/*
 * Turns a component's box or triangle list into world-space geometry for the navigation mesh.
 * AppendGeometry resolves the area name, checks the transform and the shape's data, then builds a
 * box through MakeBoxGeometry or transforms the stored triangles. Both ways correct the winding
 * under a mirroring transform, because NavMesh::Build tells floors from ceilings by it.
 */
#include "engine/nav/nav_mesh_source.h"

#include <array>
#include <cmath>

#include "engine/core/format.h"
#include "engine/resources/component_registry.h"

namespace engine {

namespace {

constexpr EnumName<NavSourceShape> kShapeNames[] = {
    {"Box", NavSourceShape::Box},
    {"BoxTop", NavSourceShape::BoxTop},
    {"Mesh", NavSourceShape::Mesh},
};

bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool FiniteMatrix(const Mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// A mirroring transform turns every triangle over; winding them back keeps floors facing up.
bool Mirrors(const Mat4& m) { return glm::determinant(glm::mat3(m)) < 0; }

// Gives "Walkable, Not Walkable, Walkway, Portal", so the message about an unknown name can list
// the valid ones.
std::string KnownAreas() {
  std::string known;
  for (int i = 0; i < NavAreas::kNamedAreas; ++i) {
    if (i) known += ", ";
    known += NavAreas::GetAreaName(i);
  }
  return known;
}

}  // namespace

// Places corners at -1 and 1 on each axis, scales them by half the size around the center, then
// transforms them: center 1 and size 4 give -1 and 3. topOnly keeps the face towards the box's own
// +y, wherever the transform turns it.
NavSourceGeometry MakeBoxGeometry(const Mat4& localToWorld, const Vec3& center, const Vec3& size,
                                  bool topOnly, int area, std::string name) {
  // Faces of the unit box by the axis they face along and its sign; the upper face first.
  struct Face {
    int axis;
    float sign;
  };
  // The +y face must stay first, since topOnly takes just the first entry.
  static constexpr std::array<Face, 6> kFaces = {
      {{1, 1}, {1, -1}, {0, 1}, {0, -1}, {2, 1}, {2, -1}}};

  NavSourceGeometry g;
  g.name = std::move(name);
  g.area = area;
  const bool mirrored = Mirrors(localToWorld);
  const int faceCount = topOnly ? 1 : 6;
  for (int f = 0; f < faceCount; ++f) {
    const Face& face = kFaces[f];
    const int u = (face.axis + 1) % 3;
    const int v = (face.axis + 2) % 3;
    std::array<Vec3, 4> quad;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
      Vec3 unit(0);
      unit[face.axis] = face.sign;
      unit[u] = corners[i][0];
      unit[v] = corners[i][1];
      quad[i] = unit;
    }
    // Wind the quad so that its normal points out of the box.
    Vec3 outward(0);
    outward[face.axis] = face.sign;
    // The corners run so that the normal points along the positive axis, which is outward for sign
    // 1 and inward for -1. Mirroring turns it over once more, so the swap is due when exactly one
    // of the two holds. Exchanging corners 1 and 3 reverses the order around the quad.
    if ((glm::dot(glm::cross(quad[1] - quad[0], quad[2] - quad[0]), outward) < 0) != mirrored)
      std::swap(quad[1], quad[3]);
    const int base = static_cast<int>(g.vertices.size());
    for (const Vec3& unit : quad)
      g.vertices.push_back(Vec3(localToWorld * Vec4(center + unit * size * 0.5f, 1.0f)));
    for (int i : {0, 1, 2, 0, 2, 3}) g.triangles.push_back(base + i);
  }
  return g;
}

// Nothing is added to out unless all checks pass; otherwise problem holds the first reason found.
bool NavMeshSource::AppendGeometry(std::vector<NavSourceGeometry>& out,
                                   std::string& problem) const {
  const int area = NavAreas::GetAreaFromName(_area);
  if (area < 0) {
    problem = Format("it names the unknown area \"{0}\" (known: {1})", _area, KnownAreas());
    return false;
  }
  const Mat4& world = transform().LocalToWorld();
  if (!FiniteMatrix(world)) {
    problem = "its transform is not finite";
    return false;
  }
  switch (_shape) {
    case NavSourceShape::Box:
    case NavSourceShape::BoxTop:
      // A negative size would turn faces over, and Mirrors looks only at the matrix, so it would
      // go unnoticed. Zero is allowed and gives a flat box.
      if (!Finite(_center) || !Finite(_size) || _size.x < 0 || _size.y < 0 || _size.z < 0) {
        problem = Format(
            "its box needs a finite center and a size of at least 0, not [{0}, {1}, "
            "{2}]",
            _size.x, _size.y, _size.z);
        return false;
      }
      out.push_back(MakeBoxGeometry(world, _center, _size, _shape == NavSourceShape::BoxTop, area,
                                    gameObject().Name()));
      return true;
    case NavSourceShape::Mesh: {
      if (_triangles.size() % 3 != 0) {
        problem =
            Format("its triangle list has {0} indices, not a multiple of 3", _triangles.size());
        return false;
      }
      for (size_t i = 0; i < _vertices.size(); ++i) {
        if (!Finite(_vertices[i])) {
          problem = Format("vertex {0} is not finite", i);
          return false;
        }
      }
      for (size_t i = 0; i < _triangles.size(); ++i) {
        if (_triangles[i] < 0 || static_cast<size_t>(_triangles[i]) >= _vertices.size()) {
          problem = Format("triangle index {0} is {1}, outside the {2} vertices", i, _triangles[i],
                           _vertices.size());
          return false;
        }
      }
      NavSourceGeometry g;
      g.name = gameObject().Name();
      g.area = area;
      g.vertices.reserve(_vertices.size());
      for (const Vec3& v : _vertices) g.vertices.push_back(Vec3(world * Vec4(v, 1.0f)));
      g.triangles = _triangles;
      // Exchanging the second and third index flips the normal. The check for a multiple of 3
      // above keeps i + 2 inside the list.
      if (Mirrors(world))
        for (size_t i = 0; i < g.triangles.size(); i += 3)
          std::swap(g.triangles[i + 1], g.triangles[i + 2]);
      out.push_back(std::move(g));
      return true;
    }
  }
  // Reached only when the shape holds a value that is none of the enumerators.
  problem = "its shape is unknown";
  return false;
}

void NavMeshSource::Serialize(Archive& ar) {
  ar.Field("area", _area);
  ar.Field("shape", _shape, std::span<const EnumName<NavSourceShape>>(kShapeNames));
  ar.Field("center", _center);
  ar.Field("size", _size);
  ar.Field("vertices", _vertices);
  ar.Field("triangles", _triangles);
}

void RegisterNavComponents(ComponentRegistry& registry) {
  registry.Register<NavMeshSource>("NavMeshSource");
}

}  // namespace engine
