/*
 * Builds the primitive meshes and provides the geometry work that applies to any mesh: bounds,
 * normals and a consistency check. Flat shapes are assembled from AddFace, while round ones push
 * rows of vertices from top to bottom and let AddRowTriangles join them. Both helpers append to
 * the mesh they are given, and both fix the winding, so a generator only has to supply its corners
 * or rows in the expected order. PrimitiveMesh builds one copy of each shape and shares it.
 */
#include "engine/render/mesh.h"

#include <cmath>

#include "engine/core/format.h"

namespace engine::render {

namespace {

constexpr float kPi = 3.14159265358979f;

// One flat face of four corners: `n` its outward normal, `t` its up direction as seen from
// the outside; its right, as seen from there, is n x t.
void AddFace(Mesh& m, const Vec3& center, const Vec3& n, const Vec3& t, float halfWidth,
             float halfHeight) {
  // `n` and `t` must be perpendicular unit vectors, or the face comes out skewed or the wrong
  // size. For n = -Z and t = +Y this gives +X.
  Vec3 s = glm::cross(n, t);
  // Taken before the corners are pushed, so the indices stay right when the mesh already holds
  // other faces.
  auto base = static_cast<uint32_t>(m.positions.size());
  const Vec3 corners[4] = {
      center - s * halfWidth - t * halfHeight, center + s * halfWidth - t * halfHeight,
      center + s * halfWidth + t * halfHeight, center - s * halfWidth + t * halfHeight};
  const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    m.positions.push_back(corners[i]);
    m.normals.push_back(n);
    m.uvs.push_back(uvs[i]);
  }
  // Clockwise seen from the front: bottom left, top left, top right; then bottom right.
  for (uint32_t i : {0u, 3u, 2u, 0u, 2u, 1u}) m.indices.push_back(base + i);
}

// A grid of `rows` x (segments + 1) vertices laid out top row first, each row a circle
// around Y; quads between neighbouring rows, skipping the triangles that collapse at poles.
void AddRowTriangles(Mesh& m, uint32_t base, int rows, int segments) {
  // One column more than there are segments: the last repeats the first position with u = 1, so
  // the texture does not run backwards across the seam.
  const int cols = segments + 1;
  for (int i = 0; i + 1 < rows; ++i) {
    for (int j = 0; j < segments; ++j) {
      uint32_t v00 = base + static_cast<uint32_t>(i * cols + j);
      uint32_t v01 = v00 + 1;
      uint32_t v10 = v00 + static_cast<uint32_t>(cols);
      uint32_t v11 = v10 + 1;
      // The upper edge has shrunk to a point in a top pole row, which would leave this triangle
      // without area; the check on the lower edge does the same at the bottom pole. A sphere of 24
      // segments and 16 rings thus gets 768 - 48 = 720 triangles.
      if (glm::distance(m.positions[v00], m.positions[v01]) > 1e-7f) {
        m.indices.insert(m.indices.end(), {v00, v01, v10});
      }
      if (glm::distance(m.positions[v10], m.positions[v11]) > 1e-7f) {
        m.indices.insert(m.indices.end(), {v01, v11, v10});
      }
    }
  }
}

}  // namespace

// Moves the centre as a point and works out new half sizes directly, instead of transforming eight
// corners. It expects an affine matrix, since w is dropped.
Bounds Bounds::Transformed(const Mat4& m) const {
  Vec3 c = Vec3(m * Vec4(Center(), 1));
  Vec3 e = Extents();
  Vec3 out(0);
  for (int axis = 0; axis < 3; ++axis) {
    // glm matrices are indexed by column first, so this sums what each source axis adds to one
    // output axis. Absolute values make each contribution widen the box: a quarter turn about Y
    // takes extents (1, 2, 3) to (3, 2, 1).
    out[axis] =
        std::fabs(m[0][axis]) * e.x + std::fabs(m[1][axis]) * e.y + std::fabs(m[2][axis]) * e.z;
  }
  return Bounds{c - out, c + out};
}

std::vector<Submesh> Mesh::Ranges() const {
  if (!submeshes.empty()) return submeshes;
  // A mesh without indices still yields one range, with a count of 0.
  return {Submesh{0, static_cast<uint32_t>(indices.size())}};
}

Bounds Mesh::ComputeBounds() const {
  if (positions.empty()) return {};
  // Starts from a real vertex, because default bounds sit at the origin and would stretch the box
  // to include it.
  Bounds b{positions[0], positions[0]};
  for (const Vec3& p : positions) b.Encapsulate(p);
  return b;
}

void Mesh::RecalculateNormals() {
  // Normals are gathered per index, not per position: vertices that share a place but have
  // separate entries, as at a box edge, keep separate normals. Indices must already be in range.
  normals.assign(positions.size(), Vec3(0));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vec3& a = positions[indices[i]];
    const Vec3& b = positions[indices[i + 1]];
    const Vec3& c = positions[indices[i + 2]];
    Vec3 face = glm::cross(b - a, c - a);  // length is twice the area: the weight
    for (int k = 0; k < 3; ++k) normals[indices[i + k]] += face;
  }
  for (Vec3& n : normals) {
    float len = glm::length(n);
    // Vertices that no triangle uses, or whose faces cancel out, get up, so the result still has
    // unit length and passes Validate.
    n = len > 1e-12f ? n / len : kUp;
  }
}

// Returns the first problem found. The order matters: array sizes and index ranges are checked
// first because the winding test at the end looks up positions and normals through the indices.
std::string Mesh::Validate() const {
  const size_t n = positions.size();
  if (normals.size() != n) return Format("{0} normals for {1} positions", normals.size(), n);
  if (uvs.size() != n) return Format("{0} uvs for {1} positions", uvs.size(), n);
  if (indices.size() % 3 != 0) return Format("{0} indices is not whole triangles", indices.size());
  for (size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= n) return Format("index {0} is {1}, past the {2} vertices", i, indices[i], n);
  }
  for (size_t i = 0; i < n; ++i) {
    float len = glm::length(normals[i]);
    // Written as a negated "less than" so that a NaN length fails too.
    if (!(std::fabs(len - 1.0f) < 1e-3f)) return Format("normal {0} has length {1}", i, len);
  }
  for (size_t s = 0; s < submeshes.size(); ++s) {
    const Submesh& r = submeshes[s];
    if (r.indexStart % 3 != 0 || r.indexCount % 3 != 0 ||
        static_cast<size_t>(r.indexStart) + r.indexCount > indices.size()) {
      return Format("submesh {0} ({1} + {2}) is not whole triangles inside the {3} indices", s,
                    r.indexStart, r.indexCount, indices.size());
    }
  }
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vec3& a = positions[indices[i]];
    const Vec3& b = positions[indices[i + 1]];
    const Vec3& c = positions[indices[i + 2]];
    Vec3 face = glm::cross(b - a, c - a);
    // A triangle with almost no area has no dependable facing, so it is passed over rather than
    // reported.
    if (glm::length(face) < 1e-12f) continue;
    Vec3 avg = normals[indices[i]] + normals[indices[i + 1]] + normals[indices[i + 2]];
    if (glm::dot(face, avg) <= 0) {
      return Format("triangle {0} is wound against its normals", i / 3);
    }
  }
  return {};
}

// Six faces of four vertices each: 24 vertices and 36 indices. The half width passed is the one
// along n x t, which is Z for the X faces and X for the others.
Mesh MakeBox(const Vec3& size) {
  Mesh m;
  m.name = "Box";
  Vec3 h = size * 0.5f;
  AddFace(m, {h.x, 0, 0}, {1, 0, 0}, kUp, h.z, h.y);
  AddFace(m, {-h.x, 0, 0}, {-1, 0, 0}, kUp, h.z, h.y);
  AddFace(m, {0, 0, h.z}, {0, 0, 1}, kUp, h.x, h.y);
  AddFace(m, {0, 0, -h.z}, {0, 0, -1}, kUp, h.x, h.y);
  // Up cannot serve as the face's up direction when the normal is vertical, so forward takes its
  // place.
  AddFace(m, {0, h.y, 0}, {0, 1, 0}, kForward, h.x, h.z);
  AddFace(m, {0, -h.y, 0}, {0, -1, 0}, kForward, h.x, h.z);
  return m;
}

Mesh MakeQuad(const Vec2& size) {
  Mesh m;
  m.name = "Quad";
  AddFace(m, Vec3(0), {0, 0, -1}, kUp, size.x * 0.5f, size.y * 0.5f);
  return m;
}

Mesh MakePlane(const Vec2& size) {
  Mesh m;
  m.name = "Plane";
  AddFace(m, Vec3(0), kUp, kForward, size.x * 0.5f, size.y * 0.5f);
  return m;
}

Mesh MakeSphere(float radius, int segments, int rings) {
  // Fewer than 3 segments or 2 rings would enclose no volume, so smaller requests are raised to
  // these.
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  Mesh m;
  m.name = "Sphere";
  for (int i = 0; i <= rings; ++i) {
    float theta = kPi * static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j <= segments; ++j) {
      // The seam column repeats the first one exactly, so the surface closes without a gap.
      float phi = 2 * kPi * static_cast<float>(j % segments) / static_cast<float>(segments);
      Vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      // In floats sin(pi) is not quite zero. Exact poles make the whole row coincide, which is
      // what AddRowTriangles looks for when it drops collapsed triangles.
      if (i == 0 || i == rings) n = Vec3(0, i == 0 ? 1.0f : -1.0f, 0);
      m.positions.push_back(n * radius);
      m.normals.push_back(n);
      m.uvs.emplace_back(static_cast<float>(j) / static_cast<float>(segments),
                         1.0f - static_cast<float>(i) / static_cast<float>(rings));
    }
  }
  AddRowTriangles(m, 0, rings + 1, segments);
  return m;
}

Mesh MakeCapsule(float radius, float height, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  // The two half spheres need at least 2 * radius: radius 0.5 with height 0.6 becomes height 1, a
  // plain sphere with `core` at 0.
  height = std::max(height, 2 * radius);
  const float core = height * 0.5f - radius;  // where each half sphere's centre sits
  Mesh m;
  m.name = "Capsule";
  // Top half sphere from its pole down to the equator, then the bottom one from its
  // equator down; the band between the two equators is the straight part.
  for (int half = 0; half < 2; ++half) {
    for (int i = 0; i <= rings; ++i) {
      // Runs from 0 to pi/2 for the top half and from pi/2 to pi for the bottom, so the equator
      // appears twice, once around each centre.
      float theta = kPi * 0.5f *
                    (static_cast<float>(half) + static_cast<float>(i) / static_cast<float>(rings));
      float centerY = half == 0 ? core : -core;
      for (int j = 0; j <= segments; ++j) {
        float phi = 2 * kPi * static_cast<float>(j % segments) / static_cast<float>(segments);
        Vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        if (half == 0 && i == 0) n = kUp;
        if (half == 1 && i == rings) n = -kUp;
        // cos(pi/2) is slightly off zero in floats; clearing it makes both equator normals exactly
        // horizontal.
        if ((half == 0 && i == rings) || (half == 1 && i == 0)) n.y = 0;
        Vec3 p = n * radius + Vec3(0, centerY, 0);
        m.positions.push_back(p);
        m.normals.push_back(glm::normalize(n));
        // v follows the real height, so the picture is not squeezed on the straight part: with the
        // default sizes the upper equator, at y = 0.5, gets v = 0.75.
        m.uvs.emplace_back(static_cast<float>(j) / static_cast<float>(segments),
                           height > 0 ? p.y / height + 0.5f : 0.5f);
      }
    }
  }
  // Each half contributes rings + 1 rows, 18 in all for the default 8 rings.
  AddRowTriangles(m, 0, 2 * (rings + 1), segments);
  return m;
}

Mesh MakeCylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  Mesh m;
  m.name = "Cylinder";
  const float h = height * 0.5f;
  for (int row = 0; row < 2; ++row) {
    float y = row == 0 ? h : -h;
    for (int j = 0; j <= segments; ++j) {
      float phi = 2 * kPi * static_cast<float>(j % segments) / static_cast<float>(segments);
      Vec3 n(std::cos(phi), 0, std::sin(phi));
      m.positions.push_back(Vec3(n.x * radius, y, n.z * radius));
      m.normals.push_back(n);
      m.uvs.emplace_back(static_cast<float>(j) / static_cast<float>(segments),
                         row == 0 ? 1.0f : 0.0f);
    }
  }
  AddRowTriangles(m, 0, 2, segments);
  // Caps keep their own vertices so their normals stay flat.
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap == 0 ? h : -h;
    Vec3 n = cap == 0 ? kUp : -kUp;
    // Index of the cap's centre vertex; the rim follows at center + 1, which the fan below counts
    // on.
    auto center = static_cast<uint32_t>(m.positions.size());
    m.positions.push_back(Vec3(0, y, 0));
    m.normals.push_back(n);
    m.uvs.emplace_back(0.5f, 0.5f);
    for (int j = 0; j < segments; ++j) {
      float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      m.positions.push_back(Vec3(std::cos(phi) * radius, y, std::sin(phi) * radius));
      m.normals.push_back(n);
      m.uvs.emplace_back(0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi));
    }
    for (int j = 0; j < segments; ++j) {
      uint32_t a = center + 1 + static_cast<uint32_t>(j);
      // The wrap closes the fan on the first rim vertex. No seam column is needed, as cap uvs are
      // a flat disc around (0.5, 0.5).
      uint32_t b = center + 1 + static_cast<uint32_t>((j + 1) % segments);
      if (cap == 0) {
        // The angle runs from +X towards +Z, so the top needs b before a to face up and the bottom
        // the reverse.
        m.indices.insert(m.indices.end(), {center, b, a});
      } else {
        m.indices.insert(m.indices.end(), {center, a, b});
      }
    }
  }
  return m;
}

std::shared_ptr<const Mesh> PrimitiveMesh(std::string_view name) {
  // All six are built on the first call, whatever name it asks for, and C++ makes that
  // initialisation happen once even with several threads. Callers share the same const mesh.
  static const auto box = std::make_shared<const Mesh>(MakeBox());
  static const auto sphere = std::make_shared<const Mesh>(MakeSphere());
  static const auto capsule = std::make_shared<const Mesh>(MakeCapsule());
  static const auto cylinder = std::make_shared<const Mesh>(MakeCylinder());
  static const auto quad = std::make_shared<const Mesh>(MakeQuad());
  static const auto plane = std::make_shared<const Mesh>(MakePlane());
  if (name == "Box" || name == "Cube") return box;
  if (name == "Sphere") return sphere;
  if (name == "Capsule") return capsule;
  if (name == "Cylinder") return cylinder;
  if (name == "Quad") return quad;
  if (name == "Plane") return plane;
  return nullptr;
}

// Written by hand, so a name added to PrimitiveMesh must be added here too.
const char* PrimitiveNames() { return "Box, Cube, Sphere, Capsule, Cylinder, Quad, Plane"; }

}  // namespace engine::render
