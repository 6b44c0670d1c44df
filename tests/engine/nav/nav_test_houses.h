#pragma once
// Small houses for the navigation tests, built from the same sources a house scene carries.
// Floors are slabs 0.2 m thick whose tops lie at the storey's height.
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_source.h"

namespace navtest {

using engine::Vec3;

inline engine::NavMeshSource& AddBox(engine::Scene& scene, const std::string& name,
                                     const Vec3& center, const Vec3& size,
                                     const std::string& area = "Walkable",
                                     engine::NavSourceShape shape = engine::NavSourceShape::Box) {
  engine::GameObject& obj = scene.CreateObject(name);
  obj.transform().SetPosition(center);
  auto& source = obj.AddComponent<engine::NavMeshSource>();
  source.SetArea(area);
  source.SetShape(shape);
  source.SetBox(Vec3(0), size);
  return source;
}

// A floor slab whose top spans [x0, x1] x [z0, z1] at height y.
inline engine::NavMeshSource& AddFloor(engine::Scene& scene, const std::string& name, float x0,
                                       float x1, float z0, float z1, float y = 0) {
  return AddBox(scene, name, Vec3((x0 + x1) / 2, y - 0.1f, (z0 + z1) / 2),
                Vec3(x1 - x0, 0.2f, z1 - z0));
}

// A sloped slab whose top runs along the centre line from `foot` to `head`.
inline engine::NavMeshSource& AddRamp(engine::Scene& scene, const std::string& name,
                                      const Vec3& foot, const Vec3& head, float width) {
  engine::GameObject& obj = scene.CreateObject(name);
  obj.transform().SetPosition((foot + head) * 0.5f);
  obj.transform().SetRotation(engine::QuatLookRotation(head - foot));
  auto& source = obj.AddComponent<engine::NavMeshSource>();
  source.SetBox(Vec3(0, -0.1f, 0), Vec3(width, 0.2f, glm::distance(foot, head)));
  return source;
}

// Two rooms of 4.5 x 6 m on one floor, split by a wall from z = 0 to z = 4, so the only way
// between them is the 2 m corridor at the north end (z from 4 to 6).
inline void BuildTwoRooms(engine::Scene& scene, const Vec3& offset = Vec3(0)) {
  AddBox(scene, "Floor", offset + Vec3(5, -0.1f, 3), Vec3(10, 0.2f, 6));
  AddBox(scene, "Wall", offset + Vec3(5, 1.25f, 2), Vec3(1, 2.5f, 4), "Not Walkable");
}

// Whether a walk straight from corner to corner (in the house's own space) would pass through
// the wall of BuildTwoRooms.
inline bool CutsThroughTheWall(const std::vector<Vec3>& corners) {
  for (size_t i = 1; i < corners.size(); ++i) {
    for (float f = 0; f <= 1.0f; f += 0.01f) {
      const Vec3 p = glm::mix(corners[i - 1], corners[i], f);
      if (p.x > 4.5f && p.x < 5.5f && p.z < 4.0f) return true;
    }
  }
  return false;
}

// A ground floor (z from -4 to 10), an upper floor at 3 m over its north end (z from 6 to
// 10) and a 2 m wide ramp along the east side rising from z = 0 to the upper floor's edge.
inline void BuildTwoStoreys(engine::Scene& scene) {
  AddFloor(scene, "GroundFloor", 0, 10, -4, 10);
  AddFloor(scene, "UpperFloor", 0, 10, 6, 10, 3);
  AddRamp(scene, "Ramp", Vec3(9, 0, 0), Vec3(9, 3, 6), 2);
}

// One floor with a wall in the middle (z from 1.5 to 4.5) and so two corridors around it; the
// northern one (z from 4.5 to 6) is laid with a walkway.
inline void BuildTwoCorridors(engine::Scene& scene) {
  AddBox(scene, "Floor", Vec3(5, -0.1f, 3), Vec3(10, 0.2f, 6));
  AddBox(scene, "Wall", Vec3(5, 1.25f, 3), Vec3(1, 2.5f, 3), "Not Walkable");
  AddBox(scene, "Walkway", Vec3(5, 0, 5.25f), Vec3(3, 0, 1.5f), "Walkway",
         engine::NavSourceShape::BoxTop);
}

}  // namespace navtest
