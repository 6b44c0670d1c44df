// Cutting meshes in two: each half must be a closed, outward-wound solid holding its share of
// the volume, with a flat cap over every separate opening, whatever the plane touches.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"
#include "engine/services/mesh_slice.h"

using namespace engine;
using namespace engine::render;

namespace {

float SignedVolume(const Mesh& m) {
  double v = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const Vec3& a = m.positions[m.indices[t]];
    const Vec3& b = m.positions[m.indices[t + 1]];
    const Vec3& c = m.positions[m.indices[t + 2]];
    v += static_cast<double>(glm::dot(a, glm::cross(b, c)));
  }
  return static_cast<float>(v / 6.0);
}

// Empty when every edge between two distinct points is walked once each way.
std::string OpenEdges(const Mesh& m) {
  std::map<std::tuple<long, long, long>, int> ids;
  auto id = [&](uint32_t v) {
    const Vec3& p = m.positions[v];
    auto key =
        std::make_tuple(std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5));
    return ids.emplace(key, static_cast<int>(ids.size())).first->second;
  };
  std::map<std::pair<int, int>, int> net;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const int a = id(m.indices[t + k]), b = id(m.indices[t + (k + 1) % 3]);
      if (a == b) continue;
      ++net[{a, b}];
      --net[{b, a}];
    }
  }
  int open = 0;
  for (const auto& [edge, count] : net) open += count > 0 ? count : 0;
  return open == 0 ? std::string() : std::to_string(open) + " unmatched edges";
}

bool AllFinite(const Mesh& m) {
  for (size_t i = 0; i < m.positions.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(m.positions[i][k]) || !std::isfinite(m.normals[i][k])) return false;
    }
    if (!std::isfinite(m.uvs[i].x) || !std::isfinite(m.uvs[i].y)) return false;
  }
  return true;
}

// The cap is the submesh after the skin's ranges.
Submesh CapRange(const Mesh& half, size_t skinRanges) {
  return half.submeshes.size() > skinRanges ? half.submeshes[skinRanges] : Submesh{};
}

Mesh Translated(Mesh m, const Vec3& by) {
  for (Vec3& p : m.positions) p += by;
  return m;
}

// The surface seen from inside: the walls of a cavity.
Mesh InsideOut(Mesh m) {
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
    std::swap(m.indices[t + 1], m.indices[t + 2]);
  for (Vec3& n : m.normals) n = -n;
  return m;
}

Mesh Joined(const Mesh& a, const Mesh& b) {
  Mesh m = a;
  const auto base = static_cast<uint32_t>(m.positions.size());
  m.positions.insert(m.positions.end(), b.positions.begin(), b.positions.end());
  m.normals.insert(m.normals.end(), b.normals.begin(), b.normals.end());
  m.uvs.insert(m.uvs.end(), b.uvs.begin(), b.uvs.end());
  for (uint32_t i : b.indices) m.indices.push_back(base + i);
  return m;
}

float CapArea(const Mesh& half, const Submesh& cap) {
  float area = 0;
  for (uint32_t t = cap.indexStart; t + 2 < cap.indexStart + cap.indexCount; t += 3) {
    const Vec3& a = half.positions[half.indices[t]];
    const Vec3& b = half.positions[half.indices[t + 1]];
    const Vec3& c = half.positions[half.indices[t + 2]];
    area += 0.5f * glm::length(glm::cross(b - a, c - a));
  }
  return area;
}

struct CutCase {
  const char* name;
  std::function<Mesh()> mesh;
  SlicePlane plane;
  // Shares of the whole mesh's volume; -1 where only the sum is known (checked below).
  float positiveShare, negativeShare;
  // Triangle counts, caps included; -1 where the count depends on the triangulation.
  int positiveTriangles, negativeTriangles;
  int positiveCaps, negativeCaps;
  // Area of each cap (all caps of a half together); -1 to skip.
  float capArea;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutCases : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutCases, GiveClosedHalvesWithTheirShareOfTheVolume) {
  const CutCase& c = GetParam();
  const Mesh whole = c.mesh();
  const float volume = SignedVolume(whole);
  ASSERT_GT(volume, 0.0f);
  MeshSlice s = SliceMesh(whole, c.plane);
  ASSERT_TRUE(s.Ok()) << s.error;

  struct Side {
    const char* name;
    const Mesh& mesh;
    float share;
    int triangles;
    int caps;
    int capsMade;
    Vec3 capNormal;
  };
  for (const Side& side : {Side{"positive", s.positive, c.positiveShare, c.positiveTriangles,
                                c.positiveCaps, s.positiveCaps, -c.plane.normal},
                           Side{"negative", s.negative, c.negativeShare, c.negativeTriangles,
                                c.negativeCaps, s.negativeCaps, c.plane.normal}}) {
    SCOPED_TRACE(side.name);
    const Mesh& m = side.mesh;
    if (side.share >= 0) {
      EXPECT_NEAR(SignedVolume(m), side.share * volume, 1e-4f * volume);
    }
    EXPECT_EQ(OpenEdges(m), "");
    EXPECT_TRUE(AllFinite(m));
    EXPECT_EQ(m.Validate(), "");
    if (side.triangles >= 0) {
      EXPECT_EQ(static_cast<int>(m.TriangleCount()), side.triangles);
    }
    EXPECT_EQ(side.capsMade, side.caps);
    const size_t skinRanges = whole.Ranges().size();
    if (side.caps == 0) {
      EXPECT_LE(m.submeshes.size(), skinRanges);
      continue;
    }
    ASSERT_EQ(m.submeshes.size(), skinRanges + 1);
    const Submesh cap = CapRange(m, skinRanges);
    for (uint32_t i = cap.indexStart; i < cap.indexStart + cap.indexCount; ++i) {
      const uint32_t v = m.indices[i];
      EXPECT_NEAR(glm::distance(m.normals[v], side.capNormal), 0.0f, 1e-5f);
      EXPECT_NEAR(c.plane.SignedDistance(m.positions[v]), 0.0f, 1e-4f);
    }
    if (c.capArea >= 0) {
      EXPECT_NEAR(CapArea(m, cap), c.capArea, 1e-4f);
    }
  }
}

SlicePlane Exactly(const Vec3& normal, float distance) {
  return SlicePlane{glm::normalize(normal), distance};
}

// A sphere whose middle ring of vertices lies exactly on y = 0.
Mesh Sphere() { return MakeSphere(0.5f, 24, 16); }
// 24-gon of radius 0.5.
const float kSphereRingArea = 0.5f * 24 * 0.25f * std::sin(2 * 3.14159265f / 24);

INSTANTIATE_TEST_SUITE_P(
    Meshes, CutCases,
    ::testing::Values(
        // Each side face loses a triangle to each half and keeps three; the cap is the
        // 8-point outline the side faces leave (four corners, four diagonal crossings).
        CutCase{"CubeThroughItsMiddle", [] { return MakeBox(); }, SlicePlane{{0, 1, 0}, 0}, 0.5f,
                0.5f, 14 + 6, 14 + 6, 1, 1, 1.0f},
        CutCase{"CubeOffCentre", [] { return MakeBox(); }, SlicePlane{{0, 1, 0}, 0.3f}, 0.2f, 0.8f,
                14 + 6, 14 + 6, 1, 1, 1.0f},
        CutCase{"PlaneMissesTheCube", [] { return MakeBox(); }, SlicePlane{{0, 1, 0}, 2.0f}, 0, 1,
                0, 12, 0, 0, -1},
        // The top face lies in the plane: it already closes the cube, which stays whole.
        CutCase{"PlaneAlongAFace", [] { return MakeBox(); }, SlicePlane{{0, 1, 0}, 0.5f}, 0, 1, 0,
                12, 0, 0, -1},
        CutCase{"PlaneTouchingOneCorner", [] { return MakeBox(); },
                SlicePlane::FromPointNormal({0.5f, 0.5f, 0.5f}, {1, 1, 1}), 0, 1, 0, 12, 0, 0, -1},
        // Through two opposite corners and the centre, crossing every face elsewhere.
        CutCase{"CubeThroughTwoCorners", [] { return MakeBox(); },
                SlicePlane::FromPointNormal({0, 0, 0}, {1, 0.5f, -1.5f}), 0.5f, 0.5f, -1, -1, 1, 1,
                -1},
        // Through four corners: the cut runs along face diagonals and vertical edges.
        CutCase{"CubeAlongItsDiagonals", [] { return MakeBox(); },
                SlicePlane::FromPointNormal({0, 0, 0}, {1, 0, -1}), 0.5f, 0.5f, -1, -1, 1, 1,
                std::sqrt(2.0f)},
        CutCase{"SphereThroughARingOfVertices", Sphere, SlicePlane{{0, 1, 0}, 0}, 0.5f, 0.5f, -1,
                -1, 1, 1, kSphereRingArea},
        CutCase{"TiltedCapsule", [] { return MakeCapsule(0.5f, 2.0f, 24, 8); },
                SlicePlane::FromPointNormal({0, 0.2f, 0}, {0.3f, 1, 0.2f}), -1, -1, -1, -1, 1, 1,
                -1},
        // Two boxes side by side: two openings, two caps on each half.
        CutCase{
            "TwoSeparateBoxes",
            [] {
              return Joined(Translated(MakeBox(), {-1, 0, 0}), Translated(MakeBox(), {1, 0, 0}));
            },
            SlicePlane{{0, 1, 0}, 0}, 0.5f, 0.5f, 2 * 20, 2 * 20, 2, 2, 2.0f},
        // Planes that once left a gap. The bridge from a hole to its outline ran along a
        // row of points in line with one of the hole's own corners.
        CutCase{
            "CylinderWithACavityCutThroughARowOfPoints",
            [] { return Joined(MakeCylinder(1, 2, 32), InsideOut(MakeCylinder(0.5f, 1.5f, 16))); },
            Exactly({0.0789769f, 0.423939f, 0.902241f}, -0.576876f), -1, -1, -1, -1, 1, 1, -1},
        // Two cut points closer than the tolerance, on edges of a vertex just off the plane.
        CutCase{"CapsuleCutBesideAVertex", [] { return MakeCapsule(0.5f, 2, 50, 10); },
                Exactly({-0.646422f, 0.520689f, 0.557693f}, -0.220293f), -1, -1, -1, -1, 1, 1, -1},
        // Only one of the boxes loses a sliver, whose cap has a corner a few float roundings
        // off the line through its neighbours.
        CutCase{
            "BoxesCutAlmostAlongAnEdge",
            [] {
              return Joined(Translated(MakeBox(), {-1, 0, 0}), Translated(MakeBox(), {1, 0, 0}));
            },
            Exactly({0.000523463f, 0.722591f, -0.691275f}, -0.706802f), -1, -1, -1, -1, 1, 1, -1},
        // A box with a box-shaped cavity: the opening is a ring, so each cap has a hole.
        CutCase{"BoxWithACavity",
                [] {
                  return Joined(MakeBox({2, 2, 2}), InsideOut(MakeBox()));
                },
                SlicePlane{{0, 1, 0}, 0}, 0.5f, 0.5f, -1, -1, 1, 1, 3.0f}),
    [](const ::testing::TestParamInfo<CutCase>& p) { return p.param.name; });

TEST(MeshSlice, HalvesAddUpToTheWhole) {
  const Mesh capsule = MakeCapsule(0.5f, 2.0f, 24, 8);
  for (const SlicePlane& plane : {SlicePlane::FromPointNormal({0, 0.2f, 0}, {0.3f, 1, 0.2f}),
                                  SlicePlane::FromPointNormal({0.1f, 0, 0}, {1, 0.1f, 0}),
                                  SlicePlane::FromPointNormal({0, 0.75f, 0}, {0, 1, 0})}) {
    MeshSlice s = SliceMesh(capsule, plane);
    ASSERT_TRUE(s.Ok());
    EXPECT_NEAR(SignedVolume(s.positive) + SignedVolume(s.negative), SignedVolume(capsule), 1e-4f);
    EXPECT_GT(SignedVolume(s.positive), 0.0f);
    EXPECT_GT(SignedVolume(s.negative), 0.0f);
  }
}

// Many planes, some through vertices and along edges of the grid of planes that the
// primitives' vertices lie on: the halves are always closed and add up to the whole.
TEST(MeshSlice, AnyPlaneGivesClosedHalves) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-1, 1);
  const Mesh meshes[] = {
      MakeBox(),
      MakeSphere(0.5f, 12, 8),
      MakeCapsule(0.5f, 2, 50, 10),
      Joined(MakeBox({2, 2, 2}), InsideOut(MakeBox())),
      Joined(MakeCylinder(1, 2, 32), InsideOut(MakeCylinder(0.5f, 1.5f, 16))),
      Joined(Translated(MakeBox(), {-1, 0, 0}), Translated(MakeBox(), {1, 0, 0})),
      MakeBox({100, 3, 0.01f}),  // long and thin: tolerances follow the mesh's size
  };
  for (const Mesh& mesh : meshes) {
    const float whole = SignedVolume(mesh);
    for (int i = 0; i < 150; ++i) {
      Vec3 normal(unit(random), unit(random), unit(random));
      Vec3 point(unit(random) * 0.5f, unit(random) * 0.5f, unit(random) * 0.5f);
      if (i % 3 == 0) normal = Vec3(std::round(normal.x), std::round(normal.y), 1);
      if (i % 2 == 0) point = glm::round(point * 4.0f) / 4.0f;
      const SlicePlane plane = SlicePlane::FromPointNormal(point, normal);
      SCOPED_TRACE(mesh.name + " cut " + std::to_string(i));
      MeshSlice s = SliceMesh(mesh, plane);
      ASSERT_TRUE(s.Ok()) << s.error;
      EXPECT_EQ(OpenEdges(s.positive), "");
      EXPECT_EQ(OpenEdges(s.negative), "");
      EXPECT_NEAR(SignedVolume(s.positive) + SignedVolume(s.negative), whole, 1e-4f * whole);
      EXPECT_GE(SignedVolume(s.positive), -1e-5f * whole);
      EXPECT_GE(SignedVolume(s.negative), -1e-5f * whole);
      EXPECT_EQ(s.positive.Validate(), "");
      EXPECT_EQ(s.negative.Validate(), "");
    }
  }
}

TEST(MeshSlice, CutVerticesBlendTheAttributesOfTheirEdge) {
  // Side faces of a box run uv v from 0 at the bottom to 1 at the top.
  MeshSlice s = SliceMesh(MakeBox(), SlicePlane{{0, 1, 0}, 0.25f});
  ASSERT_TRUE(s.Ok());
  int checked = 0;
  const Mesh& m = s.positive;
  const Submesh skin = m.submeshes[0];
  for (uint32_t i = skin.indexStart; i < skin.indexStart + skin.indexCount; ++i) {
    const uint32_t v = m.indices[i];
    if (std::fabs(m.positions[v].y - 0.25f) > 1e-6f) continue;
    EXPECT_NEAR(m.uvs[v].y, 0.75f, 1e-5f);
    EXPECT_NEAR(m.normals[v].y, 0.0f, 1e-6f) << "a side face keeps its flat normal";
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(MeshSlice, CapUvsAreAFlatProjectionOfTheCut) {
  MeshSliceOptions options;
  options.capUvScale = 2.0f;
  const SlicePlane plane = SlicePlane::FromPointNormal({0, 0.1f, 0}, {0.2f, 1, -0.4f});
  MeshSlice s = SliceMesh(MakeCapsule(), plane, options);
  ASSERT_TRUE(s.Ok());
  const Mesh& m = s.negative;
  const Submesh cap = m.submeshes.back();
  ASSERT_GT(cap.indexCount, 0u);
  // Distances between cap points are kept, scaled: nothing is stretched across the cap.
  const uint32_t first = m.indices[cap.indexStart];
  for (uint32_t i = cap.indexStart + 1; i < cap.indexStart + cap.indexCount; ++i) {
    const uint32_t v = m.indices[i];
    EXPECT_NEAR(glm::distance(m.uvs[v], m.uvs[first]),
                2.0f * glm::distance(m.positions[v], m.positions[first]), 1e-4f);
  }
}

TEST(MeshSlice, EachRangeOfTheMeshKeepsItsOwnSubmesh) {
  Mesh two = Joined(Translated(MakeBox(), {0, 0, -1}), Translated(MakeBox(), {0, 0, 1}));
  two.submeshes = {{0, 36}, {36, 36}};
  MeshSlice s = SliceMesh(two, SlicePlane{{1, 0, 0}, 0});
  ASSERT_TRUE(s.Ok());
  ASSERT_EQ(s.positive.submeshes.size(), 3u);
  for (int r = 0; r < 2; ++r) {
    const Submesh& sub = s.positive.submeshes[static_cast<size_t>(r)];
    EXPECT_EQ(sub.indexCount, 20u * 3u - 6u * 3u) << "the box's skin, without the cap";
    for (uint32_t i = sub.indexStart; i < sub.indexStart + sub.indexCount; ++i) {
      const float z = s.positive.positions[s.positive.indices[i]].z;
      EXPECT_EQ(z > 0, r == 1);
    }
  }
  EXPECT_EQ(s.positiveCaps, 2);
}

TEST(MeshSlice, OpenSurfacesAreCutButNotCapped) {
  MeshSlice s = SliceMesh(MakeQuad(), SlicePlane{{1, 0, 0}, 0.1f});
  ASSERT_TRUE(s.Ok());
  EXPECT_EQ(s.positiveCaps + s.negativeCaps, 0);
  EXPECT_GT(s.positive.TriangleCount(), 0u);
  EXPECT_GT(s.negative.TriangleCount(), 0u);
  EXPECT_EQ(s.positive.Validate(), "");
  EXPECT_EQ(s.negative.Validate(), "");
}

struct BadInput {
  const char* name;
  std::function<void(Mesh&, SlicePlane&)> spoil;
  const char* message;  // part of the error
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, AreRefusedWithAMessageAndEmptyHalves) {
  Mesh m = MakeBox();
  SlicePlane plane{{0, 1, 0}, 0};
  GetParam().spoil(m, plane);
  MeshSlice s = SliceMesh(m, plane);
  EXPECT_FALSE(s.Ok());
  EXPECT_NE(s.error.find(GetParam().message), std::string::npos) << s.error;
  EXPECT_EQ(s.positive.VertexCount() + s.negative.VertexCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    MeshSlice, BadInputs,
    ::testing::Values(BadInput{"IndexPastTheVertices",
                               [](Mesh& m, SlicePlane&) { m.indices[4] = 99; }, "index 4 is 99"},
                      BadInput{"BrokenTriangle", [](Mesh& m, SlicePlane&) { m.indices.pop_back(); },
                               "not whole triangles"},
                      BadInput{"MissingNormals", [](Mesh& m, SlicePlane&) { m.normals.clear(); },
                               "0 normals for 24 positions"},
                      BadInput{"NotANumber",
                               [](Mesh& m, SlicePlane&) { m.positions[3].y = std::nanf(""); },
                               "position 3"},
                      BadInput{"SubmeshPastTheEnd",
                               [](Mesh& m, SlicePlane&) {
                                 m.submeshes = {{30, 9}};
                               },
                               "submesh 0"},
                      BadInput{"PlaneWithoutDirection",
                               [](Mesh&, SlicePlane& p) {
                                 p = SlicePlane::FromPointNormal({0, 0, 0}, {0, 0, 0});
                               },
                               "no direction"}),
    [](const ::testing::TestParamInfo<BadInput>& p) { return p.param.name; });

TEST(SlicePlane, ToLocalKeepsEachPointOnItsSide) {
  const SlicePlane world = SlicePlane::FromPointNormal({1, 2, 0}, {0.3f, 1, -0.2f});
  const Mat4 moves[] = {
      glm::translate(Mat4(1), Vec3(3, -1, 2)) * glm::mat4_cast(QuatFromEuler({10, 70, -30})) *
          glm::scale(Mat4(1), Vec3(2, 0.5f, 1)),
      glm::scale(Mat4(1), Vec3(-1, 1, 1)),  // mirrored
  };
  for (const Mat4& m : moves) {
    const SlicePlane local = world.ToLocal(m);
    ASSERT_TRUE(local.IsValid());
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(1, -2, 0.5f), Vec3(-3, 1, 2), Vec3(0.2f, 0.4f, -1)}) {
      const float w = world.SignedDistance(Vec3(m * Vec4(p, 1)));
      EXPECT_EQ(w > 0, local.SignedDistance(p) > 0);
    }
    // Points of the world plane lie on the local one.
    const Vec3 onPlane = world.normal * world.distance + glm::cross(world.normal, Vec3(0, 0, 1));
    EXPECT_NEAR(local.SignedDistance(Vec3(glm::inverse(m) * Vec4(onPlane, 1))), 0.0f, 1e-5f);
  }
  EXPECT_FALSE(world.ToLocal(glm::scale(Mat4(1), Vec3(0, 0, 0))).IsValid());
}

}  // namespace
