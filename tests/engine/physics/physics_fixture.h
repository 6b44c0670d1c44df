#pragma once
// A tiny scene for physics tests: an engine that runs exactly one physics step per frame, and
// helpers that build the usual bodies in one line each.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace physics_test {

using namespace engine;

// Remembers every trigger report its object hears, as "Enter:<other object>" lines.
class TriggerLog final : public Component, public ITriggerListener {
 public:
  void OnTriggerEnter(Collider& other) override {
    lines.push_back("Enter:" + other.gameObject().Name());
  }
  void OnTriggerExit(Collider& other) override {
    lines.push_back("Exit:" + other.gameObject().Name());
  }
  std::vector<std::string> lines;
};

class PhysicsFixture : public ::testing::Test {
 protected:
  PhysicsFixture() : engine(MakeConfig()), world(engine.Service<PhysicsWorld>()) {}

  static EngineConfig MakeConfig() {
    EngineConfig c;
    c.targetFrameRate = 50;  // one frame, one physics step of 0.02 s
    return c;
  }

  void Steps(int n) { engine.RunFrames(n); }

  GameObject& Object(const std::string& name, const Vec3& position = {0, 0, 0},
                     Transform* parent = nullptr) {
    GameObject& o = engine.CreateObject(name, parent);
    o.transform().SetPosition(position);
    return o;
  }

  BoxCollider& Box(GameObject& o, const Vec3& size, bool trigger = false) {
    auto& c = o.AddComponent<BoxCollider>();
    c.SetSize(size);
    c.SetIsTrigger(trigger);
    return c;
  }

  SphereCollider& Sphere(GameObject& o, float radius, bool trigger = false) {
    auto& c = o.AddComponent<SphereCollider>();
    c.SetRadius(radius);
    c.SetIsTrigger(trigger);
    return c;
  }

  // A large static floor whose top face is at y = 0.
  GameObject& Floor(int layer = kLayerDefault) {
    GameObject& f = Object("Floor", {0, -0.5f, 0});
    f.SetLayer(layer);
    Box(f, {40, 1, 40});
    return f;
  }

  Rigidbody& Body(GameObject& o, bool kinematic = false, bool gravity = true) {
    auto& rb = o.AddComponent<Rigidbody>();
    rb.SetIsKinematic(kinematic);
    rb.SetUseGravity(gravity);
    return rb;
  }

  Engine engine;
  PhysicsWorld& world;
};

}  // namespace physics_test
