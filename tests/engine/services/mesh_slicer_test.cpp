// Cutting a small ragdoll in two: a hips box with a head above and a leg below, each a rigid
// body with a box collider and a mesh, the head and the leg jointed to the hips.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "engine/services/mesh_slicer.h"

using namespace engine;
using namespace engine::render;

namespace {

// Adds up the signed volumes of the tetrahedra that join each triangle to the mesh's origin, six
// times too large until the final division. The sum is the enclosed volume only for a closed
// surface wound outwards, so comparing it with a box volume checks the cap and the winding as well
// as the cut height.
float SignedVolume(const Mesh& m) {
  double v = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    v += static_cast<double>(
        glm::dot(m.positions[m.indices[t]],
                 glm::cross(m.positions[m.indices[t + 1]], m.positions[m.indices[t + 2]])));
  }
  return static_cast<float>(v / 6.0);
}

// The tests read only y from these bounds, which the visitor's turn about the y axis leaves alone.
Bounds WorldBounds(const MeshRenderer& r) {
  return r.GetMesh()->ComputeBounds().Transformed(r.transform().LocalToWorld());
}

// The tolerance is a radius around the expected point, not a limit per axis.
void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(glm::distance(a, b), 0.0f, tolerance)
      << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z
      << ")";
}

// Names come in the order the search visits the hierarchy, and callers compare whole lists, so
// that order is part of what they expect. The true argument lets the search reach the bodies of a
// half that is inactive, which the hidden-halves test relies on.
std::vector<std::string> BodyNamesOf(GameObject& half) {
  std::vector<std::string> names;
  for (Rigidbody* rb : half.GetComponentsInChildren<Rigidbody>(true)) {
    names.push_back(rb->gameObject().Name());
  }
  return names;
}

// Each test gets a fresh engine with the ragdoll at rest under a visitor. In world heights the leg
// spans -0.1 to 0.5, the hips 0.5 to 1.5 and the head 2.0 to 2.4, and the plane heights in the
// tests are picked against these spans.
class Slicer : public ::testing::Test {
 protected:
  Slicer() : engine(Config()), slicerService(engine.Service<MeshSlicerService>()) {
    GameObject& v = engine.CreateObject("Visitor");
    // With the parent moved and turned, a half placed in local instead of world space would miss
    // the position checks.
    v.transform().SetPosition({5, 0, 2});
    v.transform().SetEulerAngles({0, 90, 0});
    visitor = &v;
    // The slicer sits on a child of the visitor, so the halves can become the visual's siblings
    // and stay visible once the visual itself is switched off.
    visual = &engine.CreateObject("Visual", &v.transform());
    slicer = &visual->AddComponent<MeshSlicer>();
    slicer->cutMaterial.baseColor = {1, 0, 0, 1};
    hips = &Part("Hips", *visual, {0, 1, 0}, {0.6f, 1, 0.4f});  // from 0.5 to 1.5 high
    // Positions are relative to the hips, whose centre is 1.0 high: the head's centre lands at 1.0
    // + 1.2 = 2.2 and the leg's at 1.0 - 0.8 = 0.2.
    head = &Part("Head", *hips, {0, 1.2f, 0}, {0.4f, 0.4f, 0.4f});
    leg = &Part("Leg", *hips, {0.15f, -0.8f, 0}, {0.2f, 0.6f, 0.2f});
    // Joints come after all the parts, since Joint looks up the Rigidbody of the object it
    // connects to.
    Joint(*head, *hips);
    Joint(*leg, *hips);
  }

  static EngineConfig Config() {
    EngineConfig c;
    c.targetFrameRate = 50;  // one physics step per frame
    return c;
  }

  // Mesh and collider get the same size, so the visible box and the physical one agree. The body
  // is kinematic and free of gravity, so running a frame does not shift the parts between
  // measuring and checking.
  GameObject& Part(const char* name, GameObject& parent, const Vec3& at, const Vec3& size) {
    GameObject& o = engine.CreateObject(name, &parent.transform());
    o.transform().SetLocalPosition(at);
    o.AddComponent<MeshFilter>().SetMesh(std::make_shared<const Mesh>(MakeBox(size)));
    o.AddComponent<MeshRenderer>().material.baseColor = {0.2f, 0.4f, 0.9f, 1};
    auto& rb = o.AddComponent<Rigidbody>();
    rb.SetIsKinematic(true);
    rb.SetUseGravity(false);
    o.AddComponent<BoxCollider>().SetSize(size);
    return o;
  }

  // The joint lives on the limb and points at the other body. After a cut it can therefore survive
  // only in the limb's half, and only if the connected body went there too.
  void Joint(GameObject& limb, GameObject& to) {
    auto& j = limb.AddComponent<CharacterJoint>();
    j.SetConnectedBody(to.GetComponent<Rigidbody>());
    j.SetTwistLimits(-10, 30);
  }

  // The normal points up, so the positive half is the one above the plane. The height is in world
  // space, not relative to the visual.
  static SlicePlane Across(float height) { return SlicePlane{{0, 1, 0}, height}; }

  static std::vector<std::string> BodyNames(GameObject& half) { return BodyNamesOf(half); }

  // Must stay declared before slicerService: members are initialised in declaration order, and the
  // reference is fetched from this engine.
  Engine engine;
  MeshSlicerService& slicerService;
  // These pointers do not own their objects, which the engine created. They are not to be followed
  // once the visitor has been destroyed.
  GameObject* visitor = nullptr;
  GameObject* visual = nullptr;
  MeshSlicer* slicer = nullptr;
  GameObject* hips = nullptr;
  GameObject* head = nullptr;
  GameObject* leg = nullptr;
};

// The plane at 1.2 runs through the hips mesh but above the hips' centre at 1.0, so the hips body
// goes to the bottom half while a slice of its mesh goes to the top.
TEST_F(Slicer, CutsThroughTheHipsKeepingEachBodyAndJointOnItsSide) {
  // Taken before the cut, to compare with the new bodies, which hang under other parents but must
  // keep their world positions.
  const Vec3 headAt = head->transform().Position();
  const Vec3 legAt = leg->transform().Position();
  AsyncResult<SliceResult> cut = slicer->Slice(Across(1.2f));
  EXPECT_FALSE(cut.IsDone()) << "the halves come later, never within the call";
  engine.Frame();
  ASSERT_TRUE(cut.Succeeded()) << cut.Error();
  GameObject& top = *cut.Value().positive;
  GameObject& bottom = *cut.Value().negative;

  EXPECT_FALSE(visual->ActiveSelf()) << "the halves replace the character";
  EXPECT_EQ(top.transform().Parent(), &visitor->transform());
  EXPECT_EQ(bottom.transform().Parent(), &visitor->transform());
  EXPECT_TRUE(top.ActiveInHierarchy());

  // Bodies by their centres; the first one in a half is the highest in the character.
  EXPECT_EQ(BodyNames(top), std::vector<std::string>{"Head"});
  // The hips' centre, 1.0, lies below the plane, so the body is counted once, in this half.
  EXPECT_EQ(BodyNames(bottom), (std::vector<std::string>{"Hips", "Leg"}));
  ExpectNear(top.GetComponentInChildren<Rigidbody>()->transform().Position(), headAt);
  Rigidbody* bottomHips = bottom.GetComponentInChildren<Rigidbody>();
  Transform* bottomLeg = bottom.transform().Find("Leg");
  ASSERT_NE(bottomLeg, nullptr);
  ExpectNear(bottomLeg->Position(), legAt);

  // The head's joint went through the blade; the leg still hangs from the (new) hips.
  EXPECT_TRUE(top.GetComponentsInChildren<CharacterJoint>().empty());
  std::vector<CharacterJoint*> joints = bottom.GetComponentsInChildren<CharacterJoint>();
  ASSERT_EQ(joints.size(), 1u);
  // The joint must point at the hips made for this half, not at the original hips inside the
  // hidden visual.
  EXPECT_EQ(joints[0]->ConnectedBody(), bottomHips);
  // The 30 was set in Joint, so this shows that the limits were carried over to the new joint.
  EXPECT_FLOAT_EQ(joints[0]->HighTwistLimit(), 30.0f);

  // Colliders stay with their bodies: the hips' box is not split.
  EXPECT_EQ(top.GetComponentsInChildren<BoxCollider>().size(), 1u);
  // Hips and leg here plus the head above make three, the same number as before the cut.
  EXPECT_EQ(bottom.GetComponentsInChildren<BoxCollider>().size(), 2u);

  // The hips mesh is cut where the plane ran; its top rides with the head.
  std::vector<MeshRenderer*> topMeshes = top.GetComponentsInChildren<MeshRenderer>();
  // The head's own mesh and the upper slice of the hips.
  ASSERT_EQ(topMeshes.size(), 2u);
  MeshRenderer* hipsTop = nullptr;
  for (MeshRenderer* r : topMeshes) {
    if (r->gameObject().Name() == "Hips") hipsTop = r;
  }
  ASSERT_NE(hipsTop, nullptr);
  // The slice has no body of its own in this half, so it is parented to the head and moves with
  // it.
  EXPECT_EQ(hipsTop->transform().Parent()->gameObject().Name(), "Head");
  EXPECT_NEAR(WorldBounds(*hipsTop).min.y, 1.2f, 1e-4f);
  EXPECT_NEAR(WorldBounds(*hipsTop).max.y, 1.5f, 1e-4f);
  // The slice is 1.5 - 1.2 = 0.3 high, which gives 0.6 * 0.4 * 0.3 = 0.072.
  EXPECT_NEAR(SignedVolume(*hipsTop->GetMesh()), 0.6f * 0.4f * 0.3f, 1e-5f);
  ASSERT_EQ(hipsTop->extraMaterials.size(), 1u) << "the cap's material";
  EXPECT_EQ(hipsTop->extraMaterials[0], slicer->cutMaterial);
  // The outer surface keeps the part's own material; the cut's material is added beside it.
  EXPECT_EQ(hipsTop->material.baseColor, (Color{0.2f, 0.4f, 0.9f, 1}));

  std::vector<MeshRenderer*> bottomMeshes = bottom.GetComponentsInChildren<MeshRenderer>();
  ASSERT_EQ(bottomMeshes.size(), 2u);
  // Here the mesh sits on the body's own object, unlike the slice in the top half, which needed a
  // child.
  EXPECT_EQ(&bottomMeshes[0]->gameObject(), &bottomHips->gameObject());
  EXPECT_NEAR(WorldBounds(*bottomMeshes[0]).max.y, 1.2f, 1e-4f);
  // From 0.5 to 1.2 is 0.7 high, or 0.168. With the 0.072 above, that makes the full 0.24 of the
  // uncut box.
  EXPECT_NEAR(SignedVolume(*bottomMeshes[0]->GetMesh()), 0.6f * 0.4f * 0.7f, 1e-5f);
  EXPECT_TRUE(bottomMeshes[1]->extraMaterials.empty()) << "the leg is whole";
  EXPECT_EQ(slicerService.PendingCount(), 0u);
}

// The visitor stands at height 0, so doubling its scale doubles every world height: the hips now
// span 1.0 to 3.0, and the plane at 2.4 meets them where 1.2 did before.
TEST_F(Slicer, HalvesOfAScaledCharacterStandWhereItStood) {
  visitor->transform().SetLocalScale({2, 2, 2});  // a boss, twice the size
  // Read after the scaling, so the expected head centre is 4.4 high, not 2.2.
  const Vec3 headAt = head->transform().Position();
  AsyncResult<SliceResult> cut = slicer->Slice(Across(2.4f));
  engine.Frame();
  ASSERT_TRUE(cut.Succeeded());
  Rigidbody* top = cut.Value().positive->GetComponentInChildren<Rigidbody>();
  ASSERT_NE(top, nullptr);
  ExpectNear(top->transform().Position(), headAt);
  // The half must carry the visitor's scale exactly once; losing it would give 1 and applying it
  // twice 4.
  ExpectNear(top->transform().LossyScale(), {2, 2, 2});
  for (MeshRenderer* r : cut.Value().positive->GetComponentsInChildren<MeshRenderer>()) {
    if (r->gameObject().Name() != "Hips") continue;
    EXPECT_NEAR(WorldBounds(*r).min.y, 2.4f, 1e-4f);
    EXPECT_NEAR(WorldBounds(*r).max.y, 3.0f, 1e-4f);
  }
}

// The head ends at 2.4, so a plane at 10 has the whole character below it. The cut still succeeds,
// and the positive half exists but has no children.
TEST_F(Slicer, APlaneThatMissesLeavesOneHalfEmpty) {
  AsyncResult<SliceResult> cut = slicer->Slice(Across(10));
  engine.Frame();
  ASSERT_TRUE(cut.Succeeded());
  EXPECT_EQ(cut.Value().positive->transform().ChildCount(), 0u);
  GameObject& all = *cut.Value().negative;
  EXPECT_EQ(BodyNames(all), (std::vector<std::string>{"Hips", "Head", "Leg"}));
  // Both ends of each joint are on the same side, so neither joint is dropped.
  EXPECT_EQ(all.GetComponentsInChildren<CharacterJoint>().size(), 2u);
  for (MeshRenderer* r : all.GetComponentsInChildren<MeshRenderer>()) {
    EXPECT_TRUE(r->extraMaterials.empty()) << r->gameObject().Name() << " needs no cap";
  }
}

TEST_F(Slicer, BigCutsAreSpreadOverFrames) {
  // Every part has more than one triangle, so a part that exceeds the budget is still cut in one
  // go. Three parts then take three frames.
  slicerService.SetTrianglesPerFrame(1);  // one part per frame
  AsyncResult<SliceResult> cut = slicer->Slice(Across(1.2f));
  engine.Frame();
  engine.Frame();
  // Two of the three parts are done, yet the result is held back until the last one is.
  EXPECT_FALSE(cut.IsDone());
  EXPECT_TRUE(visual->ActiveSelf()) << "the character stays until its halves are ready";
  engine.Frame();
  ASSERT_TRUE(cut.Succeeded());
  EXPECT_EQ(BodyNames(*cut.Value().negative), (std::vector<std::string>{"Hips", "Leg"}));
  EXPECT_EQ(cut.Value().positive->GetComponentsInChildren<MeshRenderer>().size(), 2u);
}

TEST_F(Slicer, HalvesCarryOnWithTheBodiesMotion) {
  // The bodies become dynamic, but gravity stays off from Part, so the velocity set below should
  // last.
  for (GameObject* part : {hips, head, leg}) part->GetComponent<Rigidbody>()->SetIsKinematic(false);
  engine.Frame();
  // The whole body on the move, so no joint pulls against it before the cut.
  for (GameObject* part : {hips, head, leg})
    part->GetComponent<Rigidbody>()->SetVelocity({0, 0, 3});
  // 1.8 falls in the gap between the hips' top at 1.5 and the head's bottom at 2.0, so the head
  // alone goes to the positive half.
  AsyncResult<SliceResult> cut = slicer->Slice(Across(1.8f));
  engine.Frame();
  ASSERT_TRUE(cut.Succeeded());
  Rigidbody* flying = cut.Value().positive->GetComponentInChildren<Rigidbody>();
  ASSERT_NE(flying, nullptr);
  EXPECT_FALSE(flying->IsKinematic());
  ExpectNear(flying->Velocity(), {0, 0, 3}, 1e-3f);
  const float z = flying->transform().Position().z;
  engine.RunFrames(10);
  // Ten frames at 50 per second are 0.2 seconds, and 3 * 0.2 = 0.6. The tolerance of 0.02 is less
  // than the 0.06 covered in one step, so a skipped step would show.
  EXPECT_NEAR(flying->transform().Position().z - z, 0.6f, 0.02f);
}

// Two cuts of the same visual are queued, one through the component with a callback and one
// through the service. Destroying the visitor takes the visual with it before either is processed.
TEST_F(Slicer, ACharacterDestroyedBeforeItsCutIsDoneFailsTheCut) {
  LogCapture log;
  bool calledBack = false;
  slicer->Slice(Across(1.2f), [&](const SliceResult&) { calledBack = true; });
  AsyncResult<SliceResult> cut = slicerService.Slice(*visual, Across(1.2f));
  engine.Destroy(*visitor);
  engine.Frame();
  ASSERT_TRUE(cut.Failed());
  EXPECT_NE(cut.Error().find("destroyed"), std::string::npos) << cut.Error();
  // The callback is for finished halves; a failed cut is reported through the result and the log.
  EXPECT_FALSE(calledBack);
  EXPECT_TRUE(log.Contains("\"Visual\" was destroyed"));
  EXPECT_EQ(engine.ActiveScene().Find("Visitor"), nullptr);
  // Both requests must have left the queue, not just the one whose result is held.
  EXPECT_EQ(slicerService.PendingCount(), 0u);
}

// The halves take the visual's active state from when the cut finishes, not from when it was asked
// for.
TEST_F(Slicer, ACharacterHiddenMeanwhileGetsHiddenHalves) {
  AsyncResult<SliceResult> cut = slicer->Slice(Across(1.2f));
  visual->SetActive(false);  // as a dying visitor hides its body to let its children out
  engine.Frame();
  ASSERT_TRUE(cut.Succeeded());
  EXPECT_FALSE(cut.Value().positive->ActiveSelf());
  EXPECT_FALSE(cut.Value().negative->ActiveSelf());
  EXPECT_EQ(BodyNames(*cut.Value().negative), (std::vector<std::string>{"Hips", "Leg"}));
}

TEST_F(Slicer, CallsBackWithTheHalvesOnce) {
  int calls = 0;
  SliceResult seen;
  // The lambda writes to locals by reference, so they have to outlive the frames run below.
  slicer->Slice(Across(1.2f), [&](const SliceResult& halves) {
    ++calls;
    seen = halves;
  });
  EXPECT_EQ(calls, 0);
  // More frames than the cut needs, so a second call would be counted.
  engine.RunFrames(3);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(seen.positive.IsAlive());
  ASSERT_TRUE(seen.negative.IsAlive());
  EXPECT_EQ(BodyNames(*seen.positive), std::vector<std::string>{"Head"});
}

// The broken part does not fail the whole cut. It goes uncut to the side of its centre, here below
// the plane since 1.0 < 1.2, while the other parts are handled as usual.
TEST_F(Slicer, APartThatCannotBeCutStaysWholeOnItsSide) {
  LogCapture log;
  Mesh broken = MakeBox({0.6f, 1, 0.4f});
  // One normal fewer than there are positions makes the mesh inconsistent.
  broken.normals.pop_back();
  hips->GetComponent<MeshFilter>()->SetMesh(std::make_shared<const Mesh>(broken));
  AsyncResult<SliceResult> cut = slicer->Slice(Across(1.2f));
  engine.Frame();
  ASSERT_TRUE(cut.Succeeded());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Hips\" stays whole"));
  std::vector<MeshRenderer*> bottom = cut.Value().negative->GetComponentsInChildren<MeshRenderer>();
  ASSERT_EQ(bottom.size(), 2u);
  // A box has six faces of two triangles each.
  EXPECT_EQ(bottom[0]->GetMesh()->TriangleCount(), 12u) << "the whole hips, uncut";
  // Just the head's mesh, as no slice of the hips was made.
  EXPECT_EQ(cut.Value().positive->GetComponentsInChildren<MeshRenderer>().size(), 1u);
}

// A zero normal fails within the call itself, unlike an ordinary cut, whose result waits for a
// frame.
TEST_F(Slicer, APlaneWithoutDirectionIsRefusedAtOnce) {
  LogCapture log;
  AsyncResult<SliceResult> cut = slicer->Slice(SlicePlane::FromPointNormal({0, 1, 0}, {0, 0, 0}));
  ASSERT_TRUE(cut.Failed());
  EXPECT_NE(cut.Error().find("no direction"), std::string::npos);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Visual"));
  // A frame is run so that work queued by mistake would have its chance to hide the visual.
  engine.Frame();
  EXPECT_TRUE(visual->ActiveSelf()) << "nothing was touched";
}

// How content sets a slicer up on a visual: primitives for the parts, the cut's material
// on the slicer.
TEST(SlicerContent, AnAuthoredCharacterIsCutWithItsAuthoredMaterial) {
  Engine engine;
  ComponentRegistry& registry = ComponentRegistry::Global();
  // Registration comes before Instantiate, which looks up the component types the template names.
  RegisterRenderComponents(registry);
  RegisterPhysicsComponents(registry);
  RegisterMeshSlicerComponents(registry);
  // The head's centre is 1 + 1 = 2 high. Its joint finds the torso through the "id" value, not
  // through the object's name.
  Template t(nlohmann::json::parse(R"({
    "name": "Visual",
    "components": [{"type": "MeshSlicer", "fields": {"cutMaterial": {"baseColor": [0, 1, 0]}}}],
    "children": [
      {"name": "Torso", "id": "torso", "transform": {"position": [0, 1, 0]},
       "components": [
         {"type": "MeshFilter", "fields": {"mesh": "Box"}},
         {"type": "MeshRenderer"},
         {"type": "Rigidbody", "fields": {"isKinematic": true}},
         {"type": "BoxCollider"}],
       "children": [
         {"name": "Head", "transform": {"position": [0, 1, 0]},
          "components": [
            {"type": "MeshFilter", "fields": {"mesh": "Sphere"}},
            {"type": "MeshRenderer"},
            {"type": "Rigidbody", "fields": {"isKinematic": true}},
            {"type": "SphereCollider"},
            {"type": "CharacterJoint", "fields": {"connectedBody": {"ref": "torso"}}}]}]}]
  })"),
             "visual.json");
  ContentReport report;
  GameObject* visual = Instantiate(t, nullptr, &report);
  ASSERT_NE(visual, nullptr);
  // The streamed message is evaluated only when the assertion fails, so the first error is not
  // read from a clean report.
  ASSERT_TRUE(report.Ok()) << report.errors.front();
  auto* slicer = visual->GetComponent<MeshSlicer>();
  ASSERT_NE(slicer, nullptr);
  // The template gives three colour components; alpha is filled in as 1.
  EXPECT_EQ(slicer->cutMaterial.baseColor, (Color{0, 1, 0, 1}));

  AsyncResult<SliceResult> cut = slicer->Slice(SlicePlane{{0, 1, 0}, 1.7f});
  engine.Frame();
  ASSERT_TRUE(cut.Succeeded());
  // The head's sphere (0.5 high and wide) is cut below its middle.
  std::vector<MeshRenderer*> top = cut.Value().positive->GetComponentsInChildren<MeshRenderer>();
  // The torso lies wholly below 1.7 and leaves no slice here, so the one mesh is the upper part of
  // the sphere.
  ASSERT_EQ(top.size(), 1u);
  ASSERT_EQ(top[0]->extraMaterials.size(), 1u);
  EXPECT_EQ(top[0]->extraMaterials[0].baseColor, (Color{0, 1, 0, 1}));
  EXPECT_EQ(BodyNamesOf(*cut.Value().positive), std::vector<std::string>{"Head"});
  EXPECT_EQ(BodyNamesOf(*cut.Value().negative), std::vector<std::string>{"Torso"});
}

}  // namespace
