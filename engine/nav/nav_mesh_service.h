#pragma once
// The navigation mesh of the house that is loaded, shared by everything in it that asks for
// paths. The house loader builds it once the house's objects are in place; building for the
// next house replaces it.
#include "engine/core/engine.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

class NavMeshService : public EngineService {
 public:
  explicit NavMeshService(Engine&) {}

  NavMesh& Mesh() { return _mesh; }
  const NavMesh& Mesh() const { return _mesh; }
  // Used by every later build.
  NavMeshSettings& Settings() { return _settings; }

  bool BuildForScene(Scene& scene) { return _mesh.BuildForScene(scene, _settings); }

 private:
  NavMesh _mesh;
  NavMeshSettings _settings;
};

}  // namespace engine
