// Mesh generators and the conventions every mesh keeps: counts, unit normals, outward
// winding, closed surfaces, bounds, and the checks that catch a mesh breaking them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "engine/render/mesh.h"

using namespace engine;
using namespace engine::render;

namespace {

// Vertices that share a position (face corners, seams, poles) become one, so the surface's
// edges can be counted.
std::vector<int> WeldedIds(const Mesh& m) {
  std::map<std::tuple<long, long, long>, int> ids;
  std::vector<int> out;
  for (const Vec3& p : m.positions) {
    // Rounding to ten-thousandths of a unit lets vertices that differ by float noise share a key:
    // 0.5 and 0.50001 both become 5000.
    auto key =
        std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
    // The size is read before the insertion, so new positions are numbered 0, 1, 2 and so on. For
    // a known position emplace changes nothing and `it` points at the earlier entry with its id.
    auto [it, added] = ids.emplace(key, static_cast<int>(ids.size()));
    out.push_back(it->second);
  }
  // Runs parallel to m.positions, so a mesh index can be used directly to look up its welded id.
  return out;
}

// Closed and consistently wound: every edge between two welded vertices is walked once in
// each direction by the triangles on its two sides.
std::string ClosedSurfaceFault(const Mesh& m) {
  std::vector<int> id = WeldedIds(m);
  // Counts each edge by direction, so (1, 2) and (2, 1) are separate entries.
  std::map<std::pair<int, int>, int> directed;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      // The modulo closes the triangle: corners 0 to 1, 1 to 2, then 2 back to 0.
      int a = id[m.indices[t + k]], b = id[m.indices[t + (k + 1) % 3]];
      // Checked after welding, so a triangle with two different indices at the same position, as
      // at a pole, is caught too.
      if (a == b) return "a triangle collapses to an edge";
      ++directed[{a, b}];
    }
  }
  // Two neighbours sharing edge 1-2 walk it as 1 to 2 and 2 to 1. If one is flipped, 1 to 2 is
  // counted twice; if one is missing, the way back is not found. Either way the edge is reported.
  for (const auto& [edge, count] : directed) {
    auto back = directed.find({edge.second, edge.first});
    if (count != 1 || back == directed.end() || back->second != 1) return "an open or doubled edge";
  }
  // An empty string means no fault, the same convention as Mesh::Validate.
  return {};
}

// One generator call and what it must yield. The vertex count is taken before welding, so corners
// and seams repeated for their own normals or uvs are included.
struct GeneratorCase {
  const char* name;
  std::function<Mesh()> make;
  size_t vertices;
  size_t triangles;
  bool closed;
  Vec3 boundsSize;
};

class Generators : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(Generators, KeepTheMeshConventions) {
  const GeneratorCase& c = GetParam();
  Mesh m = c.make();
  EXPECT_EQ(m.VertexCount(), c.vertices);
  EXPECT_EQ(m.TriangleCount(), c.triangles);
  EXPECT_EQ(m.Validate(), "");  // sizes, unit normals, triangles facing their normals
  // Flat shapes have border edges walked in one direction only, which ClosedSurfaceFault would
  // report as open.
  if (c.closed) {
    EXPECT_EQ(ClosedSurfaceFault(m), "");
  }
  // Size and centre are checked together, which pins both corners: every primitive must be centred
  // on the origin.
  Bounds b = m.ComputeBounds();
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(b.max[axis] - b.min[axis], c.boundsSize[axis], 1e-4f) << "axis " << axis;
    EXPECT_NEAR(b.Center()[axis], 0.0f, 1e-4f) << "axis " << axis;
  }
  for (const Vec2& uv : m.uvs) {
    EXPECT_GE(uv.x, 0.0f);
    EXPECT_LE(uv.x, 1.0f);
    EXPECT_GE(uv.y, 0.0f);
    EXPECT_LE(uv.y, 1.0f);
  }
}

// The sphere has 12 segments by 8 bands of two triangles, 192, less 12 at each pole: 168. The
// capsule's 10 rings make 9 bands, so 216 less 24 is 192. The case names become part of the test
// names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Primitives, Generators,
    ::testing::Values(GeneratorCase{"Box",
                                    [] {
                                      // Six faces with four corners of their own make 24 vertices,
                                      // since a shared corner could hold only one face's normal.
                                      // Two triangles a face make 12.
                                      return MakeBox({2, 1, 3});
                                    },
                                    24,
                                    12,
                                    true,
                                    {2, 1, 3}},
                      // 9 rings of 13 vertices; the triangles collapsing at the poles are left out.
                      GeneratorCase{"Sphere",
                                    [] { return MakeSphere(1.5f, 12, 8); },
                                    9 * 13,
                                    2 * 12 * 8 - 24,
                                    true,
                                    {3, 3, 3}},
                      // Two half spheres of 4 + 1 rows, the straight band joining their equators.
                      GeneratorCase{"Capsule",
                                    [] { return MakeCapsule(0.5f, 3, 12, 4); },
                                    10 * 13,
                                    2 * 12 * 9 - 24,
                                    true,
                                    {1, 3, 1}},
                      GeneratorCase{"Cylinder",
                                    [] { return MakeCylinder(0.5f, 2, 16); },
                                    2 * 17 + 2 * 17,
                                    2 * 16 + 2 * 16,
                                    true,
                                    {1, 2, 1}},
                      GeneratorCase{"Quad",
                                    [] {
                                      return MakeQuad({2, 4});
                                    },
                                    4,
                                    2,
                                    false,
                                    {2, 4, 0}},
                      GeneratorCase{"Plane",
                                    [] {
                                      return MakePlane({10, 6});
                                    },
                                    4,
                                    2,
                                    false,
                                    {10, 0, 6}}),
    [](const ::testing::TestParamInfo<GeneratorCase>& param) { return param.param.name; });

TEST(Mesh, FlatPiecesFaceTheWayTheyAreDocumentedTo) {
  // A quad faces a camera looking along +Z; a plane faces up.
  Mesh quad = MakeQuad();
  for (const Vec3& n : quad.normals) EXPECT_EQ(n, Vec3(0, 0, -1));
  Mesh plane = MakePlane();
  for (const Vec3& n : plane.normals) EXPECT_EQ(n, Vec3(0, 1, 0));
  // uv (0, 0) is the quad's bottom left as the camera sees it.
  for (size_t i = 0; i < quad.positions.size(); ++i) {
    // The quad is centred on the origin, so the sign of a coordinate tells which side a corner is
    // on.
    EXPECT_EQ(quad.uvs[i].x, quad.positions[i].x > 0 ? 1.0f : 0.0f);
    EXPECT_EQ(quad.uvs[i].y, quad.positions[i].y > 0 ? 1.0f : 0.0f);
  }
}

TEST(Mesh, SphereNormalsPointAwayFromTheCentre) {
  Mesh m = MakeSphere(2.0f);
  for (size_t i = 0; i < m.positions.size(); ++i) {
    EXPECT_NEAR(glm::length(m.positions[i]), 2.0f, 1e-4f);
    // A unit normal along the position gives a dot product equal to the radius, 2. The limit of
    // 1.99 allows a tilt of under 6 degrees, and an inward normal would give -2.
    EXPECT_GT(glm::dot(m.normals[i], m.positions[i]), 1.99f);
  }
}

TEST(Mesh, RecalculatedNormalsOfABoxMatchItsFaces) {
  Mesh m = MakeBox();
  // Copied first, because RecalculateNormals overwrites the normals in place.
  std::vector<Vec3> authored = m.normals;
  m.RecalculateNormals();
  ASSERT_EQ(m.normals.size(), authored.size());
  for (size_t i = 0; i < authored.size(); ++i) {
    EXPECT_NEAR(glm::distance(m.normals[i], authored[i]), 0.0f, 1e-5f) << i;
  }
}

TEST(Mesh, ValidateNamesWhatIsWrong) {
  // Each case damages a sound box in one way and names a piece of text that Validate's message
  // must contain.
  struct Case {
    const char* what;
    std::function<void(Mesh&)> breakIt;
    const char* fragment;
  };
  // The box has 24 vertices and 36 indices. Dropping an index leaves 35, 99 is far beyond the last
  // vertex, and swapping two corners turns one triangle round while its normals stay.
  const Case cases[] = {
      {"missing normal", [](Mesh& m) { m.normals.pop_back(); }, "normals for"},
      {"missing uv", [](Mesh& m) { m.uvs.pop_back(); }, "uvs for"},
      {"half a triangle", [](Mesh& m) { m.indices.pop_back(); }, "whole triangles"},
      {"index past the end", [](Mesh& m) { m.indices[4] = 99; }, "past the"},
      {"long normal", [](Mesh& m) { m.normals[0] *= 2.0f; }, "has length"},
      {"submesh past the end",
       [](Mesh& m) {
         // The first range takes all 36 indices and is valid; the second starts at the end and
         // asks for three more. Submeshes are numbered from 0, hence "submesh 1".
         m.submeshes = {{0, 36}, {36, 3}};
       },
       "submesh 1"},
      {"inside out", [](Mesh& m) { std::swap(m.indices[1], m.indices[2]); }, "wound against"},
  };
  for (const Case& c : cases) {
    // A fresh box for each case, so damage from one cannot set off the message expected of
    // another.
    Mesh m = MakeBox();
    c.breakIt(m);
    EXPECT_NE(m.Validate().find(c.fragment), std::string::npos) << c.what << ": " << m.Validate();
  }
}

TEST(Mesh, SubmeshesSplitTheIndicesIntoRanges) {
  Mesh m = MakeBox();
  // With no submeshes listed, the whole mesh counts as one range.
  EXPECT_EQ(m.Ranges().size(), 1u);
  EXPECT_EQ(m.Ranges()[0].indexCount, 36u);
  // As a slicer would keep the skin and the cut face apart.
  m.submeshes = {{0, 30}, {30, 6}};
  EXPECT_EQ(m.Validate(), "");
  ASSERT_EQ(m.Ranges().size(), 2u);
  EXPECT_EQ(m.Ranges()[1].indexStart, 30u);
}

TEST(Mesh, PrimitivesAreSharedAndKnownByName) {
  for (const char* name : {"Box", "Cube", "Sphere", "Capsule", "Cylinder", "Quad", "Plane"}) {
    auto mesh = PrimitiveMesh(name);
    ASSERT_NE(mesh, nullptr) << name;
    EXPECT_EQ(mesh->Validate(), "") << name;
    // Compares pointers, not contents: asking again must give the same mesh object, and "Box" and
    // "Cube" must share one as well.
    EXPECT_EQ(PrimitiveMesh(name), mesh) << name;
  }
  EXPECT_EQ(PrimitiveMesh("Box"), PrimitiveMesh("Cube"));
  EXPECT_EQ(PrimitiveMesh("Teapot"), nullptr);
  // Names are case-sensitive, and an unknown one gives null.
  EXPECT_EQ(PrimitiveMesh("box"), nullptr);
}

TEST(Mesh, TransformedBoundsHoldTheTurnedBox) {
  Bounds unit{Vec3(-0.5f), Vec3(0.5f)};
  // Applied from right to left: scale to 2 x 1 x 2, turn about y, then move 10 along x.
  Mat4 m = glm::translate(Mat4(1.0f), Vec3(10, 0, 0)) * glm::mat4_cast(QuatFromEuler({0, 45, 0})) *
           glm::scale(Mat4(1.0f), Vec3(2, 1, 2));
  Bounds b = unit.Transformed(m);
  // A corner at (1, 1) is about 1.414 from the axis, so x runs from 8.586 to 11.414. The turn
  // about y leaves the height alone.
  float half = std::sqrt(2.0f);  // a 2 x 2 square turned by 45 degrees
  EXPECT_NEAR(b.min.x, 10 - half, 1e-4f);
  EXPECT_NEAR(b.max.x, 10 + half, 1e-4f);
  EXPECT_NEAR(b.min.y, -0.5f, 1e-4f);
  EXPECT_NEAR(b.max.z, half, 1e-4f);
}

}  // namespace
