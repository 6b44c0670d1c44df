// The frame's work as the null renderer keeps it: what is drawn, in which order, with which
// material, under which light, seen by which camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "render_test_support.h"

using namespace rendertest;
using nlohmann::json;

namespace {

// Gives each test its own engine, a renderer on the null backend and one camera, so frame counts
// and lists start afresh. A test adds objects, calls Frame() and compares names and fields in the
// returned lists. A test that needs another view adds a second camera with a greater depth, which
// then takes over from this one.
class DrawListTest : public ::testing::Test {
 protected:
  // The 540 by 960 target matters to the camera test further down, which expects an aspect of 540
  // / 960 = 0.5625.
  DrawListTest() {
    _renderer.Start({.backend = Backend::Null, .width = 540, .height = 960});
    // Looking along +Z from z = -10, so depth grows with z.
    AddCamera(_engine, {0, 1, -10}, {0, 1, 0});
  }
  // One engine frame also renders once, so the list is ready on return. The result is a reference
  // to the renderer's list, not a copy: check it before the next call, because a later render may
  // change what it refers to.
  const DrawList& Frame() {
    _engine.Frame();
    return _renderer.LastFrame();
  }
  // Returns the sprite so that a test can change it before the frame is drawn. A sprite lands in
  // the transparent list even at full alpha.
  SpriteRenderer& AddSprite(const std::string& name, const Vec3& p, int order = 0) {
    GameObject& obj = _engine.CreateObject(name);
    obj.transform().SetPosition(p);
    SpriteRenderer& s = obj.AddComponent<SpriteRenderer>();
    s.sortingOrder = order;
    return s;
  }

  Engine _engine;
  // Initialised from _engine, so it must stay declared after it: members are set up in declaration
  // order, whatever the constructor says.
  Renderer& _renderer = _engine.Service<Renderer>();
};

// With the camera at z = -10, depth is z + 10. The solid shapes lie at 5, 10 and 15 and are
// created out of that order, so creation order alone cannot pass the test.
TEST_F(DrawListTest, OpaqueGoesFrontToBackAndSeeThroughWorkBackToFrontAfterIt) {
  AddMesh(_engine, "Middle", "Box", {0, 0, 0});
  AddMesh(_engine, "Far", "Sphere", {0, 0, 5});
  AddMesh(_engine, "GlassNear", "Box", {1, 0, -3}, {1, 1, 1, 0.5f}, true);
  AddMesh(_engine, "Near", "Capsule", {0, 0, -5});
  // At depth 14 this is the farthest of the see-through items, so distance alone would draw it
  // first. Its order of 1 puts it after GlassFar (13), Sign (10) and GlassNear (7), which share
  // the lower order.
  AddSprite("TopSprite", {0, 0, 4}, 1);
  AddMesh(_engine, "GlassFar", "Cylinder", {-1, 0, 3}, {1, 1, 1, 0.5f}, true);
  AddSprite("Sign", {0, 2, 0});

  const DrawList& list = Frame();
  ASSERT_TRUE(list.hasCamera);
  EXPECT_EQ(Names(list.opaque), (std::vector<std::string>{"Near", "Middle", "Far"}));
  // Sorting order first (the sign on top stays on top however far it is), then distance.
  EXPECT_EQ(Names(list.transparent),
            (std::vector<std::string>{"GlassFar", "Sign", "GlassNear", "TopSprite"}));
  // Checks the depths stored in the items as well, so that the names cannot come out right while
  // the sort key is wrong.
  for (size_t i = 1; i < list.opaque.size(); ++i)
    EXPECT_LE(list.opaque[i - 1].depth, list.opaque[i].depth);
  EXPECT_EQ(list.transparent[1].kind, DrawKind::Sprite);
  EXPECT_TRUE(list.transparent[1].material.unlit);
  EXPECT_EQ(_renderer.FramesRendered(), 1);
}

TEST_F(DrawListTest, EqualDepthsKeepTheOrderTheRenderersWereEnabledIn) {
  for (const char* name : {"A", "B", "C"}) AddMesh(_engine, name, "Box", {0, 0, 2});
  EXPECT_EQ(Names(Frame().opaque), (std::vector<std::string>{"A", "B", "C"}));
  // The second frame repeats the check because a tie must not flip from one frame to the next.
  EXPECT_EQ(Names(Frame().opaque), (std::vector<std::string>{"A", "B", "C"}));
}

// A crowd made in an order unrelated to depth, some at equal depths: every one drawn once,
// near to far, and the equal ones in the order they were made.
TEST_F(DrawListTest, AShuffledCrowdComesOutNearToFarEachOnce) {
  constexpr int kCount = 97;
  for (int i = 0; i < kCount; ++i) {
    const int slot = (i * 37) % kCount;  // 37 and 97 share no factor: a full shuffle
    // The name is the index, so the making order can be read back later. Dividing the slot by 3
    // puts three boxes at each z from 0 to 31 and one at 32: i = 1 gives slot 37 and z = 12, i = 3
    // gives slot 14 and z = 4.
    AddMesh(_engine, std::to_string(i), "Box", {(i % 5) - 2.0f, 0, static_cast<float>(slot / 3)});
  }
  // A second pass over the unchanged crowd shows that nothing from the first frame is left in the
  // list or disturbs its order.
  for (int frame = 0; frame < 2; ++frame) {
    const DrawList& list = Frame();
    ASSERT_EQ(list.opaque.size(), static_cast<size_t>(kCount));
    std::vector<int> seen(kCount, 0);
    for (size_t k = 0; k < list.opaque.size(); ++k) {
      const int made = std::stoi(list.opaque[k].object->Name());
      ++seen[made];
      if (k == 0) continue;
      const DrawItem& before = list.opaque[k - 1];
      ASSERT_LE(before.depth, list.opaque[k].depth) << k;
      // Exact comparison of floats is meant here: only a true tie falls back to the making order,
      // and then the earlier index must come first.
      if (before.depth == list.opaque[k].depth) {
        EXPECT_LT(std::stoi(before.object->Name()), made) << k;
      }
    }
    // Each index has to be counted exactly once; a box drawn twice in place of another would still
    // give the right list size.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kCount);
  }
}

// Two kinds of absence are kept apart. Behind, PastTheFarPlane and OffToTheSide are tested against
// the view and counted as culled; the disabled, inactive, meshless, fully faded and empty ones
// never get that far, which is why the count is 3.
TEST_F(DrawListTest, WhatTheCameraCannotSeeIsNotDrawn) {
  AddMesh(_engine, "Seen", "Box", {0, 0, 0});
  AddMesh(_engine, "Behind", "Box", {0, 0, -20});
  AddMesh(_engine, "PastTheFarPlane", "Box", {0, 0, 2000});
  AddMesh(_engine, "OffToTheSide", "Box", {500, 0, 0});
  AddMesh(_engine, "Disabled", "Box", {0, 0, 1}).SetEnabled(false);
  AddMesh(_engine, "Inactive", "Box", {0, 0, 1}).gameObject().SetActive(false);
  // A MeshRenderer without a MeshFilter has no mesh to draw and must be passed over without
  // trouble.
  GameObject& bare = _engine.CreateObject("NoFilter");
  bare.AddComponent<MeshRenderer>();
  AddSprite("FadedWallImage", {0, 0, 1}).SetAlpha(0);
  GameObject& label = _engine.CreateObject("EmptyLabel");
  label.AddComponent<TextMesh>();

  const DrawList& list = Frame();
  EXPECT_EQ(Names(list.opaque), (std::vector<std::string>{"Seen"}));
  EXPECT_TRUE(list.transparent.empty());
  EXPECT_EQ(list.culled, 3);
  // A box out of sight can still throw a shadow into sight.
  EXPECT_EQ(Names(list.shadowCasters),
            (std::vector<std::string>{"Seen", "Behind", "PastTheFarPlane", "OffToTheSide"}));
  // The bounds enclose whole boxes, not centres: the one at z = -20 reaches half a unit further to
  // -20.5, and the one at x = 500 reaches 500.5.
  EXPECT_NEAR(list.casterBounds.min.z, -20.5f, 1e-4f);
  EXPECT_NEAR(list.casterBounds.max.x, 500.5f, 1e-4f);
}

// Under a sun, only what can shade the seen world casts: a box above the view throws its
// shadow into it; one far below the floor (further along the light than all that is seen)
// or far beside the view shades nothing seen.
TEST_F(DrawListTest, UnderASunOnlyCastersWhoseShadowsCanFallInSightCast) {
  AddSun(_engine, {60, 0, 0});  // down and along +Z
  // Scaled to a slab from -4 to 4 in x and z, with its underside at y = -1.1. This is the surface
  // that the shadows below are worked out against.
  AddMesh(_engine, "Floor", "Box", {0, -1, 0}).transform().SetLocalScale({8, 0.2f, 8});
  AddMesh(_engine, "Seen", "Box", {0, 0, 0});
  // The light falls along about (0, -0.87, 0.5). Dropping 31 units to the floor's height carries
  // the shadow about 17.9 along +Z, from z = -18 to nearly 0, the middle of the floor.
  AddMesh(_engine, "AboveTheView", "Box", {0, 30, -18});  // its shadow lands on the floor
  // Going down the light from the floor's centre, 42 units lower is about 24 further along z, so
  // this box lies in the floor's shadow and cannot shade it.
  AddMesh(_engine, "FarBelow", "Box", {0, -43, 25});  // down the light from the floor
  AddMesh(_engine, "FarBeside", "Box", {500, 0, 0});

  const DrawList& list = Frame();
  EXPECT_EQ(Names(list.opaque), (std::vector<std::string>{"Floor", "Seen"}));
  EXPECT_EQ(Names(list.shadowCasters),
            (std::vector<std::string>{"Floor", "Seen", "AboveTheView"}));
  // The bounds cover just the three casters kept. The left-out box at y = -43 would have pulled
  // the minimum down to -43.5.
  EXPECT_NEAR(list.casterBounds.max.y, 30.5f, 1e-4f);
  EXPECT_NEAR(list.casterBounds.min.y, -1.1f, 1e-4f);
}

TEST_F(DrawListTest, ObjectsComeBackWhenEnabledAgain) {
  MeshRenderer& r = AddMesh(_engine, "Box", "Box", {0, 0, 0});
  r.gameObject().SetActive(false);
  EXPECT_TRUE(Frame().opaque.empty());
  r.gameObject().SetActive(true);
  // A count of exactly one also shows that switching off and on does not enter the renderer twice.
  EXPECT_EQ(Frame().opaque.size(), 1u);
  _engine.Destroy(r.gameObject());
  // One whole frame passes between the destroy and the check, so the test does not demand that the
  // object vanish from the very next list.
  _engine.Frame();
  EXPECT_TRUE(Frame().opaque.empty());
}

// Both objects share one list, sorted by depth across scenes: HouseBox at the origin has depth 10
// and PersistentBox 13. Unloading the scene must take away its own box and leave the other.
TEST_F(DrawListTest, RenderersOfEveryLoadedSceneAreDrawn) {
  Scene& house = _engine.CreateScene("House");
  GameObject& obj = house.CreateObject("HouseBox");
  obj.AddComponent<MeshFilter>().SetPrimitive("Box");
  obj.AddComponent<MeshRenderer>();
  AddMesh(_engine, "PersistentBox", "Box", {0, 0, 3});
  EXPECT_EQ(Names(Frame().opaque), (std::vector<std::string>{"HouseBox", "PersistentBox"}));
  _engine.UnloadScene(house);
  _engine.Frame();
  EXPECT_EQ(Names(Frame().opaque), (std::vector<std::string>{"PersistentBox"}));
}

TEST_F(DrawListTest, EachSubmeshIsDrawnWithItsOwnMaterial) {
  auto mesh = std::make_shared<Mesh>(MakeBox());
  // Each pair is a first index and a count: 30 indices from 0, then 6 from 30. Together they make
  // 36, the twelve triangles of a box, with the last two as the cut face.
  mesh->submeshes = {{0, 30}, {30, 6}};  // skin and cut face, as a sliced half has them
  GameObject& obj = _engine.CreateObject("Half");
  obj.AddComponent<MeshFilter>().SetMesh(mesh);
  MeshRenderer& r = obj.AddComponent<MeshRenderer>();
  r.material.baseColor = Color(0, 1, 0, 1);
  Material cut;
  cut.baseColor = Color(1, 0, 0, 0.5f);
  cut.transparent = true;
  // Submesh 0 takes the renderer's main material and submesh 1 the first extra one. As this one is
  // transparent, the two parts of one object end up in different lists.
  r.extraMaterials = {cut};

  const DrawList& list = Frame();
  ASSERT_EQ(list.opaque.size(), 1u);
  ASSERT_EQ(list.transparent.size(), 1u);
  EXPECT_EQ(list.opaque[0].submesh, 0u);
  EXPECT_EQ(list.opaque[0].material.baseColor, Color(0, 1, 0, 1));
  EXPECT_EQ(list.transparent[0].submesh, 1u);
  EXPECT_EQ(list.transparent[0].material, cut);
  // The item shares the mesh that was set; it does not carry a copy.
  EXPECT_EQ(list.opaque[0].mesh, mesh);
  EXPECT_EQ(list.shadowCasters.size(), 1u);  // see-through parts cast none
}

TEST_F(DrawListTest, TheFirstSunAndTheSceneAmbientLightTheFrame) {
  // With no light in the world the frame still has a light entry, marked as not present, and the
  // ambient falls back to the default.
  EXPECT_FALSE(Frame().light.present);
  EXPECT_EQ(Frame().ambient, RenderSettings::kDefaultAmbient);

  Light& sun = AddSun(_engine, {90, 0, 0}, {1, 0.5f, 0.25f, 1});  // pointing straight down
  sun.intensity = 2;
  AddSun(_engine, {0, 0, 0}, {0, 0, 1, 1});  // a second light is not the sun
  GameObject& settings = _engine.CreateObject("Settings");
  settings.AddComponent<RenderSettings>().ambientColor = Color(0.1f, 0.2f, 0.3f, 1);

  const DrawList& list = Frame();
  ASSERT_TRUE(list.light.present);
  // Intensity multiplies red, green and blue but leaves alpha alone, and the result is not
  // clamped: (1, 0.5, 0.25) times 2 gives (2, 1, 0.5).
  EXPECT_EQ(list.light.color, Color(2, 1, 0.5f, 1));
  EXPECT_NEAR(list.light.direction.y, -1.0f, 1e-5f);
  EXPECT_TRUE(list.light.shadows);
  EXPECT_EQ(list.ambient, Color(0.1f, 0.2f, 0.3f, 1));

  // The light controller fades the colour; the next frame shows it.
  sun.color = Color(0.2f, 0.2f, 0.4f, 1);
  EXPECT_EQ(Frame().light.color, Color(0.4f, 0.4f, 0.8f, 1));
}

// The camera with the greatest depth wins even though the fixture's camera was made first, and its
// clear colour and position must be the ones that reach the list.
TEST_F(DrawListTest, TheDeepestEnabledCameraIsTheOneThatRenders) {
  Camera& top = AddCamera(_engine, {0, 50, 0}, {0, 0, 0}, "Top");
  top.depth = 5;
  top.clearColor = Color(1, 0, 1, 1);
  EXPECT_EQ(Camera::Main(_engine), &top);
  const DrawList& list = Frame();
  EXPECT_EQ(list.view.clearColor, Color(1, 0, 1, 1));
  EXPECT_NEAR(list.view.position.y, 50, 1e-4f);
  EXPECT_NEAR(list.aspect, 540.0f / 960.0f, 1e-6f);

  top.gameObject().SetActive(false);  // as the house switches its cameras
  // With the deeper camera inactive, the choice is made anew in the next frame and falls back to
  // the fixture's camera at z = -10.
  EXPECT_NEAR(Frame().view.position.z, -10, 1e-4f);
}

TEST_F(DrawListTest, MarkersThatFaceTheCameraTurnSquareToItAndKeepTheirPlaceAndSize) {
  // A camera looking down and along +x, as the house's do; the markers point elsewhere.
  Camera& side = AddCamera(_engine, {-8, 12, 0}, {6, 0, 0}, "Side");
  // Above the fixture camera's depth, so that the markers are turned to this camera and not to the
  // one at z = -10.
  side.depth = 5;
  SpriteRenderer& marker = AddSprite("Marker", {6, 1, 0});
  marker.faceCamera = true;
  marker.size = {2, 1};
  marker.transform().SetLocalEulerAngles({0, 30, 10});
  marker.transform().SetLocalScale({1.5f, 1.5f, 1.5f});
  SpriteRenderer& flat = AddSprite("Flat", {6, 1, 2});
  flat.transform().SetLocalEulerAngles({0, 30, 10});
  GameObject& label = _engine.CreateObject("Label");
  label.transform().SetPosition({6, 2, -2});
  label.transform().SetLocalEulerAngles({0, -45, 0});
  TextMesh& text = label.AddComponent<TextMesh>();
  text.text = "x3";
  text.faceCamera = true;

  const DrawList& list = Frame();
  const Vec3 forward = side.transform().Forward();
  // Finds an item by its object's name, or null if it was not drawn. The pointer goes into the
  // list itself, so it must not be used after another frame.
  auto item = [&](const std::string& name) -> const DrawItem* {
    for (const DrawItem& d : list.transparent)
      if (d.object->Name() == name) return &d;
    return nullptr;
  };
  for (const char* name : {"Marker", "Label"}) {
    const DrawItem* d = item(name);
    ASSERT_NE(d, nullptr) << name;
    // The columns of the model matrix are the item's right, up and forward axes and then its
    // position. Forward must run the same way as the camera's; with right matching too, the text
    // is not mirrored.
    EXPECT_NEAR(glm::dot(glm::normalize(Vec3(d->model[2])), forward), 1.0f, 1e-4f) << name;
    EXPECT_NEAR(glm::dot(glm::normalize(Vec3(d->model[0])), side.transform().Right()), 1.0f,
                1e-4f)
        << name << " reads left to right";
  }
  const DrawItem* m = item("Marker");
  // Size and scale are both built into the axes, so their lengths give the drawn extent: 2 times
  // 1.5 across and 1 times 1.5 upwards.
  EXPECT_NEAR(glm::length(Vec3(m->model[0])), 3.0f, 1e-4f) << "its width times the scale";
  EXPECT_NEAR(glm::length(Vec3(m->model[1])), 1.5f, 1e-4f);
  EXPECT_NEAR(glm::distance(Vec3(m->model[3]), Vec3(6, 1, 0)), 0.0f, 1e-4f);
  const DrawItem* f = item("Flat");
  ASSERT_NE(f, nullptr);
  // A sprite turned to the camera would give 1 here.
  EXPECT_LT(glm::dot(glm::normalize(Vec3(f->model[2])), forward), 0.9f)
      << "a plain sprite keeps its object's turn";
}

// Stands outside the fixture because that always adds a camera. The renderer is not started
// either, yet a frame must run and leave an empty list.
TEST(DrawListNoCamera, WithoutACameraNothingIsDrawn) {
  Engine engine;
  Renderer& renderer = engine.Service<Renderer>();
  AddMesh(engine, "Box", "Box", {0, 0, 0});
  engine.Frame();
  EXPECT_FALSE(renderer.LastFrame().hasCamera);
  EXPECT_EQ(renderer.LastFrame().Size(), 0u);
}

TEST_F(DrawListTest, TurningEveryFrameRenderingOffLeavesTheLastFrame) {
  AddMesh(_engine, "Box", "Box", {0, 0, 0});
  Frame();
  _renderer.SetRenderEveryFrame(false);
  AddMesh(_engine, "Later", "Box", {0, 0, 1});
  // The second box already exists during these frames, so a list that still holds one item proves
  // that nothing was rendered again.
  _engine.RunFrames(3);
  EXPECT_EQ(_renderer.LastFrame().opaque.size(), 1u);
  EXPECT_EQ(_renderer.FramesRendered(), 1);
  // A direct call renders at once, without an engine frame, and picks up the box added in the
  // meantime.
  _renderer.Render();
  EXPECT_EQ(_renderer.LastFrame().opaque.size(), 2u);
}

TEST_F(DrawListTest, TheNullRendererHasNoPixelsToSave) {
  Frame();
  Image image;
  std::string error;
  EXPECT_FALSE(_renderer.ReadPixels(image, &error));
  EXPECT_NE(error.find("null renderer"), std::string::npos);
  // The process id keeps test runs that go on at the same time from sharing a file name.
  std::filesystem::path file = std::filesystem::temp_directory_path() /
                               ("dusk_null_shot_" + std::to_string(::getpid()) + ".png");
  // Emptied so that the message checked next must come from SaveScreenshot and not be left over
  // from ReadPixels.
  error.clear();
  EXPECT_FALSE(SaveScreenshot(file.string(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(file));
}

// ----- content

class RenderContent : public ::testing::Test {
 protected:
  // The loader finds components by the type names in the JSON, so they must be registered first.
  // The registry is global while the fixture is built anew for each test, so registering has to
  // bear being repeated.
  RenderContent() { RegisterRenderComponents(ComponentRegistry::Global()); }
  Engine _engine;
};

TEST_F(RenderContent, SceneFilesSetEveryMaterialField) {
  json scene = json::parse(R"([
    {"name": "Camera", "transform": {"position": [0, 0, -5]},
     "components": [{"type": "Camera", "fields": {"fieldOfView": 40, "clearColor": "#102030",
                                                  "depth": 2}}]},
    {"name": "Ghost", "components": [
      {"type": "MeshFilter", "fields": {"mesh": "Sphere"}},
      {"type": "MeshRenderer", "fields": {
        "material": {"baseColor": [1, 0, 0, 0.5], "emission": "#00FF00", "texture": "tex/ghost",
                     "transparent": true, "greyscale": true, "unlit": true},
        "extraMaterials": [{"baseColor": [0, 0, 1]}],
        "castShadows": false}}]},
    {"name": "Sun", "transform": {"rotation": [50, 30, 0]},
     "components": [{"type": "Light", "fields": {"color": [1, 0.9, 0.8], "intensity": 1.5,
                                                 "shadowStrength": 0.4}}]},
    {"name": "Settings", "components": [{"type": "RenderSettings",
                                         "fields": {"ambientColor": [0.2, 0.2, 0.3]}}]},
    {"name": "Wall", "components": [{"type": "SpriteRenderer", "fields": {
      "texture": "walls/brick", "color": [1, 1, 1, 0.75], "size": [2, 3], "sortingOrder": 4,
      "flipX": true}}]},
    {"name": "Gate", "components": [{"type": "TextMesh", "fields": {
      "text": "x3", "size": 0.5, "alignment": "Right", "anchor": "Bottom"}}]}
  ])");
  ContentReport report;
  ASSERT_TRUE(LoadSceneContentJson(_engine.ActiveScene(), scene, "inline", &report))
      << (report.errors.empty() ? "" : report.errors[0]);

  const auto* ghost = _engine.ActiveScene().Find("Ghost")->GetComponent<MeshRenderer>();
  ASSERT_NE(ghost, nullptr);
  const Material& m = ghost->material;
  EXPECT_EQ(m.baseColor, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(m.emission, Color(0, 1, 0, 1));
  EXPECT_EQ(m.texture, "tex/ghost");
  EXPECT_TRUE(m.transparent);
  EXPECT_TRUE(m.greyscale);
  EXPECT_TRUE(m.unlit);
  ASSERT_EQ(ghost->extraMaterials.size(), 1u);
  // A colour given as three numbers gets an alpha of 1.
  EXPECT_EQ(ghost->extraMaterials[0].baseColor, Color(0, 0, 1, 1));
  EXPECT_FALSE(ghost->extraMaterials[0].transparent);
  EXPECT_FALSE(ghost->castShadows);
  // Compares pointers: naming a primitive yields the one shared mesh, not a new one each time.
  EXPECT_EQ(ghost->GetMesh(), PrimitiveMesh("Sphere").get());

  const auto* cam = Camera::Main(_engine);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->fieldOfView, 40);
  EXPECT_EQ(cam->depth, 2);
  const auto* sprite = _engine.ActiveScene().Find("Wall")->GetComponent<SpriteRenderer>();
  EXPECT_EQ(sprite->size, Vec2(2, 3));
  EXPECT_TRUE(sprite->flipX);
  const auto* text = _engine.ActiveScene().Find("Gate")->GetComponent<TextMesh>();
  EXPECT_EQ(text->alignment, TextAlignment::Right);
  EXPECT_EQ(text->anchor, TextAnchor::Bottom);

  Renderer& renderer = _engine.Service<Renderer>();
  // Rendered directly, with no engine frame before it, so the values checked below are those the
  // loader set.
  renderer.Render();
  const DrawList& list = renderer.LastFrame();
  EXPECT_EQ(list.ambient, Color(0.2f, 0.2f, 0.3f, 1));
  EXPECT_NEAR(list.light.color.r, 1.5f, 1e-5f);
  EXPECT_NEAR(list.light.shadowStrength, 0.4f, 1e-6f);
  ASSERT_EQ(list.transparent.size(), 3u);  // the ghost, the wall and the gate label
  // The ghost's extra material is opaque, but the sphere has no second submesh to wear it, so it
  // adds no item.
  EXPECT_TRUE(list.opaque.empty());
  for (const DrawItem& item : list.transparent) {
    if (item.object->Name() == "Ghost") {
      EXPECT_EQ(item.material, m);
    }
    if (item.object->Name() == "Wall") {
      EXPECT_EQ(item.sortingOrder, 4);
      EXPECT_EQ(item.material.texture, "walls/brick");
      // A sprite has no material field in the scene file; its colour and texture are carried over
      // into the material of its draw item.
      EXPECT_NEAR(item.material.baseColor.a, 0.75f, 1e-6f);
    }
  }
}

// Saves an object as JSON, makes a copy from that and compares the two. The chosen values matter:
// a field dropped on either way would come back as its default and fail the comparison.
TEST_F(RenderContent, WrittenFieldsReadBackTheSame) {
  GameObject& obj = _engine.CreateObject("Thing");
  obj.AddComponent<MeshFilter>().SetPrimitive("Capsule");
  MeshRenderer& r = obj.AddComponent<MeshRenderer>();
  r.material.baseColor = Color(0.25f, 0.5f, 0.75f, 1);
  r.material.greyscale = true;
  r.material.texture = "a/b";
  ParticleSystem& p = obj.AddComponent<ParticleSystem>();
  p.seed = 77;
  p.startColor = Color(1, 0, 0, 1);
  json saved = SaveTemplateJson(obj);

  GameObject& holder = _engine.CreateObject("Holder");
  Template t(saved, "saved");
  GameObject* copy = Instantiate(t, &holder.transform());
  ASSERT_NE(copy, nullptr);
  const auto* r2 = copy->GetComponent<MeshRenderer>();
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->material, r.material);
  EXPECT_EQ(copy->GetComponent<MeshFilter>()->PrimitiveName(), "Capsule");
  EXPECT_EQ(copy->GetComponent<ParticleSystem>()->seed, 77u);
  EXPECT_EQ(copy->GetComponent<ParticleSystem>()->startColor, Color(1, 0, 0, 1));
}

TEST_F(RenderContent, AnUnknownPrimitiveIsReportedAndLeavesNoMesh) {
  json scene = json::parse(R"([{"name": "Odd", "components": [
      {"type": "MeshFilter", "fields": {"mesh": "Teapot"}}, {"type": "MeshRenderer"}]}])");
  ContentReport report;
  LogCapture log;
  // The load reports failure but does not stop at the bad field: the object and its renderer are
  // still made, just without a mesh.
  EXPECT_FALSE(LoadSceneContentJson(_engine.ActiveScene(), scene, "odd.json", &report));
  ASSERT_FALSE(report.errors.empty());
  EXPECT_NE(report.errors[0].find("Teapot"), std::string::npos);
  EXPECT_NE(report.errors[0].find("Sphere"), std::string::npos);  // says what there is
  GameObject* odd = _engine.ActiveScene().Find("Odd");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->GetComponent<MeshRenderer>()->GetMesh(), nullptr);
}

// The rule under test is base colour times (ambient + light times nDotL), plus emission, with
// nDotL held at zero or above.
TEST(Material, ShadeColorSumsAmbientLightAndEmission) {
  struct Case {
    const char* what;
    Material material;
    float nDotL;
    Color expected;
  };
  Material red;
  red.baseColor = Color(1, 0, 0, 1);
  Material glowing = red;
  glowing.emission = Color(0, 0, 0.5f, 1);
  Material grey = red;
  grey.greyscale = true;
  Material flat = red;
  flat.baseColor = Color(0.5f, 0.5f, 0.5f, 1);
  flat.unlit = true;
  const Color ambient(0.2f, 0.2f, 0.2f, 1);
  const Color light(0.8f, 0.8f, 0.8f, 1);
  // At sixty degrees red is 0.2 + 0.8 * 0.5 = 0.6. At nDotL = -1 the light adds nothing and 0.2
  // remains; without the limit at zero it would be -0.6. Greyscale turns pure red into its
  // luminance weight, 0.299, in all three channels.
  const Case cases[] = {
      {"facing the light", red, 1, {1, 0, 0, 1}},
      {"at sixty degrees", red, 0.5f, {0.6f, 0, 0, 1}},
      {"facing away: ambient only", red, -1, {0.2f, 0, 0, 1}},
      {"emission adds", glowing, 0, {0.2f, 0, 0.5f, 1}},
      {"greyscale is luminance", grey, 1, {0.299f, 0.299f, 0.299f, 1}},
      {"unlit ignores the light", flat, 0, {0.5f, 0.5f, 0.5f, 1}},
  };
  // Alpha is listed in the table but not compared here.
  for (const Case& c : cases) {
    Color got = ShadeColor(c.material, ambient, light, c.nDotL);
    EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.what;
    EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.what;
    EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.what;
  }
}

}  // namespace
