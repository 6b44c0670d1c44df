// What the flow takes from a loaded house scene: its play controller and its camera.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "flow/flow_interfaces.h"
#include "tests/flow/flow_fakes.h"

namespace dusk {
namespace {

using testing::FakeHousePlayController;

TEST(HouseSceneObjectsSearch, FindsTheFirstControllerDepthFirstInactiveOnesIncluded) {
  engine::Engine e;
  engine::Scene& scene = e.CreateScene("House");
  engine::GameObject& root = scene.CreateObject("HouseRoot");
  engine::GameObject& lights = scene.CreateObject("Lights", &root.transform());
  engine::GameObject& deep = scene.CreateObject("Deep", &lights.transform());
  engine::GameObject& later = scene.CreateObject("Later", &root.transform());
  auto& inDeep = deep.AddComponent<FakeHousePlayController>();
  later.AddComponent<FakeHousePlayController>();
  lights.SetActive(false);

  HouseSceneObjects objects;
  EXPECT_FALSE(objects.IsCompleted());
  objects.Search(root);
  ASSERT_TRUE(objects.IsCompleted());
  EXPECT_EQ(objects.HousePlayController.Get(), &inDeep);

  // Once found it stays, whatever later roots hold; it empties when its scene goes.
  engine::GameObject& other = scene.CreateObject("OtherRoot");
  other.AddComponent<FakeHousePlayController>();
  objects.Search(other);
  EXPECT_EQ(objects.HousePlayController.Get(), &inDeep);
  e.DestroyImmediate(root);
  EXPECT_FALSE(objects.IsCompleted());
}

TEST(HouseSceneObjectsSearch, TakesTheGivenCameraOnlyWhenItHasNone) {
  engine::Engine e;
  engine::Scene& scene = e.CreateScene("House");
  engine::GameObject& root = scene.CreateObject("HouseRoot");
  engine::GameObject& first = scene.CreateObject("FirstCamera");
  engine::GameObject& second = scene.CreateObject("SecondCamera");

  HouseSceneObjects objects;
  objects.Search(root);
  EXPECT_FALSE(objects.MainCamera);
  EXPECT_FALSE(objects.IsCompleted());  // a root without a controller leaves it empty
  objects.Search(root, first.GetHandle());
  objects.Search(root, second.GetHandle());
  EXPECT_EQ(objects.MainCamera.Get(), &first);
}

}  // namespace
}  // namespace dusk
