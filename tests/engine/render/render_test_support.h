/*
 * Builds small scenes by code for the renderer's tests. Each Add helper creates a named object in
 * the given engine, sets its transform, attaches the component and returns it, so a test can
 * change further fields before running a frame. Names() goes the other way and turns a list of
 * items into object names, in the same order, to compare with plain strings.
 */
#pragma once
// Small scenes for the renderer's tests: a camera, a sun and coloured boxes, built by code.
#include <string>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/components.h"
#include "engine/render/draw_list.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"

namespace rendertest {

using namespace engine;
using namespace engine::render;

inline Camera& AddCamera(Engine& e, const Vec3& position, const Vec3& lookAt,
                         const std::string& name = "Camera") {
  GameObject& obj = e.CreateObject(name);
  obj.transform().SetPosition(position);
  obj.transform().LookAt(lookAt);
  return obj.AddComponent<Camera>();
}

inline MeshRenderer& AddMesh(Engine& e, const std::string& name, const std::string& primitive,
                             const Vec3& position, const Color& color = {1, 1, 1, 1},
                             bool transparent = false) {
  GameObject& obj = e.CreateObject(name);
  obj.transform().SetPosition(position);
  obj.AddComponent<MeshFilter>().SetPrimitive(primitive);
  MeshRenderer& r = obj.AddComponent<MeshRenderer>();
  r.material.baseColor = color;
  r.material.transparent = transparent;
  return r;
}

inline Light& AddSun(Engine& e, const Vec3& eulerDegrees, const Color& color = {1, 1, 1, 1}) {
  GameObject& obj = e.CreateObject("Sun");
  obj.transform().SetEulerAngles(eulerDegrees);
  Light& l = obj.AddComponent<Light>();
  l.color = color;
  return l;
}

// Works for any item whose object member leads to a Name(); that member must be set in every item.
template <class Item>
std::vector<std::string> Names(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const Item& i : items) out.push_back(i.object->Name());
  return out;
}

}  // namespace rendertest
