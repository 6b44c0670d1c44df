/*
 * Covers physics settings built in code, as layer masks and a collision matrix, and the same kind
 * of settings read from JSON. Layer names map to bit numbers, masks hold those bits, and the
 * matrix says which pairs of layers touch. The template tests instantiate content, step the engine
 * and query the world, so a value is followed from its text to the shape it makes. Bad input is
 * checked both for its report and for what is left in its place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using nlohmann::json;

TEST(Layers, NamesAndNumbersMapBothWays) {
  struct Named {
    const char* name;
    int layer;
  };
  for (const Named& n :
       {Named{"Default", 0}, Named{"Road", kLayerRoad}, Named{"Visitor", kLayerVisitor},
        Named{"DragPoint", kLayerDragPoint}, Named{"MonsterSelector", kLayerMonsterSelector},
        Named{"WorldMap_HouseWaypoint", kLayerWorldMapHouseWaypoint}}) {
    EXPECT_EQ(LayerMask::NameToLayer(n.name), n.layer) << n.name;
    EXPECT_EQ(LayerMask::LayerToName(n.layer), n.name);
  }
  // An unknown name gives -1. A number with no name, such as 5, or one outside 0..31, such as 40,
  // gives an empty string.
  EXPECT_EQ(LayerMask::NameToLayer("road"), -1) << "names are exact";
  EXPECT_EQ(LayerMask::LayerToName(5), "");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
}

TEST(Layers, GetMaskSetsTheNamedBitsAndReportsUnknownNames) {
  LogCapture log;
  EXPECT_EQ(LayerMask::GetMask({"Road", "Visitor"}).value, (1u << 8) | (1u << 9));
  // GetMask drops the unknown name and keeps the rest, 1 << 8 = 256. Reading a mask from content
  // is stricter and refuses the whole list.
  EXPECT_EQ(LayerMask::GetMask({"Road", "Nowhere"}).value, 1u << 8);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Nowhere\""));
  EXPECT_TRUE(LayerMask::GetMask({"Visitor"}).Contains(kLayerVisitor));
  EXPECT_FALSE(LayerMask::GetMask({"Visitor"}).Contains(kLayerRoad));
  // A mask has bits 0..31, so 32 is outside even a full one, and Of(-1) gives an empty mask.
  EXPECT_FALSE(LayerMask::Everything().Contains(32));
  EXPECT_EQ(LayerMask::Of(-1), LayerMask::Nothing());
}

TEST(Layers, TheCollisionMatrixIsSymmetricAndStartsFull) {
  LayerCollisionMatrix m;
  EXPECT_TRUE(m.Collide(kLayerRoad, kLayerVisitor));
  // One call clears both orders of the pair, so callers need not set it twice.
  m.SetCollide(kLayerVisitor, kLayerRoad, false);
  EXPECT_FALSE(m.Collide(kLayerRoad, kLayerVisitor));
  EXPECT_FALSE(m.Collide(kLayerVisitor, kLayerRoad));
  EXPECT_TRUE(m.Collide(kLayerVisitor, kLayerVisitor));
  EXPECT_FALSE(m.Row(kLayerRoad).Contains(kLayerVisitor));
  LogCapture log;
  // Layer 99 is outside the matrix: the call warns once, and a question about it answers false.
  m.SetCollide(3, 99, false);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_FALSE(m.Collide(3, 99));
}

TEST(Layers, PickLayersStartOutTouchingNothing) {
  LayerCollisionMatrix m;
  for (int pick : {int{kLayerDragPoint}, int{kLayerMonsterSelector},
                   int{kLayerWorldMapHouseWaypoint}}) {
    SCOPED_TRACE(pick);
    for (int other : {int{kLayerDefault}, int{kLayerRoad}, int{kLayerVisitor},
                      int{kLayerDragPoint}, int{kLayerMonsterSelector},
                      int{kLayerWorldMapHouseWaypoint}}) {
      EXPECT_FALSE(m.Collide(pick, other)) << other;
      EXPECT_FALSE(m.Collide(other, pick)) << other;
    }
    // Covers the whole row, including layers the inner loop does not name.
    EXPECT_EQ(m.Row(pick), LayerMask::Nothing());
  }
  EXPECT_TRUE(m.Collide(kLayerDefault, kLayerVisitor));
  EXPECT_TRUE(m.Collide(kLayerRoad, kLayerRoad));
  // Still the game's to change.
  m.SetCollide(kLayerMonsterSelector, kLayerDefault, true);
  EXPECT_TRUE(m.Collide(kLayerDefault, kLayerMonsterSelector));
}

struct MaskHolder {
  // The default is bit 0, value 1, so a case below that expects 1 expects the mask to be left as
  // it was.
  LayerMask mask = LayerMask::Of(kLayerDefault);
  void Serialize(Archive& ar) { ar.Field("mask", mask); }
};

struct MaskCase {
  const char* json;
  bool ok;
  uint32_t value;
};

TEST(Layers, MasksReadFromContentAsNamesOrNumbers) {
  // Accepted are a list of known names, an empty list and a number that fits 32 bits, where -1
  // sets every bit. Refused are a list with one unknown name, a number inside a list, a bare
  // string and 8589934592, which is 2 to the power 33.
  for (const MaskCase& c :
       {MaskCase{R"({"mask": ["Road", "Visitor"]})", true, (1u << 8) | (1u << 9)},
        MaskCase{R"({"mask": []})", true, 0}, MaskCase{R"({"mask": 512})", true, 512},
        MaskCase{R"({"mask": -1})", true, 0xffffffffu},
        MaskCase{R"({"mask": ["Road", "Sky"]})", false, 1}, MaskCase{R"({"mask": [8]})", false, 1},
        MaskCase{R"({"mask": 8589934592})", false, 1}, MaskCase{R"({"mask": "Road"})", false, 1}}) {
    SCOPED_TRACE(c.json);
    MaskHolder h;
    std::vector<std::string> errors;
    EXPECT_EQ(FieldsFromJson(json::parse(c.json), h, "test", &errors), c.ok);
    EXPECT_EQ(h.mask.value, c.value) << "a bad mask keeps the default";
  }
  MaskHolder named{LayerMask::GetMask({"Road", "Visitor"})};
  EXPECT_EQ(FieldsToJson(named)["mask"], json::array({"Road", "Visitor"}));
  // Bit 20 has no name, so a list of names would lose it, and the mask is written as the number
  // 256 + 1048576 = 1048832.
  MaskHolder unnamed{LayerMask((1u << 8) | (1u << 20))};
  EXPECT_EQ(FieldsToJson(unnamed)["mask"], (1 << 8) | (1 << 20));
}

class PhysicsContent : public PhysicsFixture {
 protected:
  // Content names component types by text, so the types are registered before a test body
  // instantiates a template.
  PhysicsContent() { RegisterPhysicsComponents(ComponentRegistry::Global()); }
};

// A visitor as content writes it: a kinematic body with a capsule, and a ragdoll limb that
// hangs from the body by a joint.
const char* const kVisitor = R"({
  "name": "Visitor", "id": "root", "layer": 9,
  "components": [
    {"type": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false, "mass": 60}},
    {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}}
  ],
  "children": [
    {"name": "Arm", "transform": {"position": [0.5, 1.2, 0]},
     "components": [
       {"type": "Rigidbody", "id": "armBody", "fields": {"mass": 3, "drag": 0.5}},
       {"type": "BoxCollider", "fields": {"size": [0.2, 0.6, 0.2], "isTrigger": false}},
       {"type": "CharacterJoint", "fields": {"connectedBody": {"ref": "root"},
        "anchor": [0, 0.3, 0], "axis": [0, 1, 0], "swing1Limit": 60, "lowTwistLimit": -10}}
     ]},
    {"name": "Floor", "transform": {"position": [0, -1, 0]},
     "components": [
       {"type": "MeshCollider", "fields": {"vertices": [[-3, 0, -3], [3, 0, -3], [3, 0, 3]],
                                           "triangles": [0, 1, 2]}}
     ]}
  ]
})";

TEST_F(PhysicsContent, TemplatesBuildBodiesCollidersAndJoints) {
  Template t(json::parse(kVisitor), "visitor.json");
  ContentReport report;
  GameObject* v = Instantiate(t, nullptr, &report);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(report.Ok()) << (report.errors.empty() ? "" : report.errors[0]);

  auto* capsule = v->GetComponent<CapsuleCollider>();
  ASSERT_NE(capsule, nullptr);
  EXPECT_FLOAT_EQ(capsule->Radius(), 0.3f);
  EXPECT_FLOAT_EQ(capsule->Height(), 1.8f);
  EXPECT_EQ(capsule->Center(), Vec3(0, 0.9f, 0));
  EXPECT_TRUE(v->GetComponent<Rigidbody>()->IsKinematic());
  EXPECT_FLOAT_EQ(v->GetComponent<Rigidbody>()->Mass(), 60.0f);
  GameObject& arm = *v->transform().Find("Arm")->gameObject().GetHandle();
  auto* joint = arm.GetComponent<CharacterJoint>();
  ASSERT_NE(joint, nullptr);
  // The ref names the root object by its id, and the joint's field receives that object's
  // Rigidbody.
  EXPECT_EQ(joint->ConnectedBody(), v->GetComponent<Rigidbody>());
  EXPECT_FLOAT_EQ(joint->Swing1Limit(), 60.0f);
  EXPECT_FLOAT_EQ(joint->LowTwistLimit(), -10.0f);
  EXPECT_FLOAT_EQ(arm.GetComponent<Rigidbody>()->Drag(), 0.5f);

  Steps(1);
  EXPECT_TRUE(joint->IsConnected());
  Collider* found[4];
  // The capsule stands on the visitor's layer, from its feet up.
  ASSERT_EQ(world.OverlapSphere({0, 1.7f, 0}, 0.05f, found, 4, LayerMask::Of(kLayerVisitor)), 1);
  // The capsule is centred at 0.9 and 1.8 tall, so it spans 0 to 1.8 and holds the probe at 1.7.
  EXPECT_EQ(found[0], capsule);
  RaycastHit hit;
  // The floor is one triangle covering the half of its square where x >= z, so (1, -1) is over it
  // and the ray meets it 1 unit down, at y = -1.
  ASSERT_TRUE(world.Raycast({1, 0, -1}, -kUp, 2, LayerMask::Everything(), &hit));
  EXPECT_EQ(hit.collider->gameObject().Name(), "Floor");

  // A clone's joint holds on to the clone, not to the original.
  GameObject* copy = Instantiate(*v);
  ASSERT_NE(copy, nullptr);
  copy->transform().SetPosition({10, 0, 0});
  Steps(1);
  auto* copyJoint = copy->transform().Find("Arm")->gameObject().GetComponent<CharacterJoint>();
  EXPECT_EQ(copyJoint->ConnectedBody(), copy->GetComponent<Rigidbody>());
  EXPECT_TRUE(copyJoint->IsConnected());
  EXPECT_EQ(world.JointCount(), 2);
}

TEST_F(PhysicsContent, BadColliderValuesAreReportedAndLeaveSafeShapes) {
  LogCapture log;
  Template t(json::parse(R"({"name": "Odd", "components": [
      {"type": "CapsuleCollider", "fields": {"radius": -0.5, "direction": 7}},
      {"type": "SphereCollider", "fields": {"radius": "big"}}]})"),
             "odd.json");
  ContentReport report;
  GameObject* o = Instantiate(t, nullptr, &report);
  ASSERT_NE(o, nullptr);
  // The bad fields fail in different ways. Text for a radius cannot be read and goes into the
  // report, while -0.5 is a number and is turned down with a log warning.
  EXPECT_FALSE(report.Ok()) << "the text radius is an error";
  EXPECT_EQ(o->GetComponent<CapsuleCollider>()->Direction(), 1);
  EXPECT_FLOAT_EQ(o->GetComponent<SphereCollider>()->Radius(), 0.5f);
  Steps(1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "direction 7"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "sizes must be finite"));
  Collider* found[4];
  // Both colliders are still found, so the refused radius left a capsule with a usable size.
  EXPECT_EQ(world.OverlapSphere({0, 0.4f, 0}, 0.05f, found, 4), 2);
}

}  // namespace
}  // namespace physics_test
