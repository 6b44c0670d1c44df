// The broadphase keeps volumes that make no contacts out of the pair search, and still finds
// them for box and ray queries.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/split_broadphase.h"

namespace {

using engine::detail::SplitBroadphase;

struct Found final : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    objects.insert(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::set<const btCollisionObject*> objects;
};

// A floor, a box falling onto it, and a row of trigger volumes the box falls through.
struct Scene {
  Scene() : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    world.setGravity(btVector3(0, -9.81f, 0));
    floor = Add(std::make_unique<btCollisionObject>(), floorShape, btVector3(0, -0.5f, 0), false);
    for (int i = 0; i < 6; ++i)
      triggers.push_back(Add(std::make_unique<btCollisionObject>(), triggerShape,
                             btVector3(0.3f * static_cast<float>(i), 1, 0), true));
    btVector3 inertia;
    boxShape.calculateLocalInertia(1, inertia);
    box = std::make_unique<btRigidBody>(1, nullptr, &boxShape, inertia);
    box->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 3, 0)));
    world.addRigidBody(box.get());
  }
  ~Scene() {
    world.removeRigidBody(box.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  btCollisionObject* Add(std::unique_ptr<btCollisionObject> o, btCollisionShape& shape,
                         const btVector3& at, bool trigger) {
    o->setCollisionShape(&shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    if (trigger)
      o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    world.addCollisionObject(o.get());
    objects.push_back(std::move(o));
    return objects.back().get();
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  SplitBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  btBoxShape floorShape{btVector3(10, 0.5f, 10)};
  btSphereShape triggerShape{0.5f};
  btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  btCollisionObject* floor = nullptr;
  std::vector<btCollisionObject*> triggers;
  std::unique_ptr<btRigidBody> box;
};

TEST(SplitBroadphase, TriggersMakeNoPairsYetQueriesFindEverything) {
  Scene s;
  for (const btCollisionObject* t : s.triggers)
    EXPECT_TRUE(SplitBroadphase::IsQueryOnly(t->getBroadphaseHandle()));
  EXPECT_FALSE(SplitBroadphase::IsQueryOnly(s.floor->getBroadphaseHandle()));
  EXPECT_FALSE(SplitBroadphase::IsQueryOnly(s.box->getBroadphaseHandle()));

  // The box falls through the triggers and comes to lie on the floor: the one pair the
  // search ever holds is the box and the floor.
  size_t mostPairs = 0;
  for (int step = 0; step < 120; ++step) {
    s.world.stepSimulation(1.0f / 60, 1, 1.0f / 60);
    btOverlappingPairCache& pairs = *s.broadphase.getOverlappingPairCache();
    mostPairs = std::max(mostPairs, static_cast<size_t>(pairs.getNumOverlappingPairs()));
    for (int i = 0; i < pairs.getNumOverlappingPairs(); ++i) {
      const btBroadphasePair& p = pairs.getOverlappingPairArray()[i];
      EXPECT_FALSE(SplitBroadphase::IsQueryOnly(p.m_pProxy0));
      EXPECT_FALSE(SplitBroadphase::IsQueryOnly(p.m_pProxy1));
    }
  }
  EXPECT_EQ(mostPairs, 1u);
  EXPECT_NEAR(s.box->getWorldTransform().getOrigin().y(), 0.5f, 0.05f);

  // A box query around the triggers' row sees the triggers and the floor.
  Found found;
  s.broadphase.aabbTest(btVector3(-1, -0.2f, -1), btVector3(2, 1.6f, 1), found);
  for (const btCollisionObject* t : s.triggers) EXPECT_TRUE(found.objects.count(t));
  EXPECT_TRUE(found.objects.count(s.floor));

  // A ray down through the first trigger meets it before the floor.
  btCollisionWorld::AllHitsRayResultCallback ray(btVector3(0, 5, 0), btVector3(0, -5, 0));
  s.world.rayTest(btVector3(0, 5, 0), btVector3(0, -5, 0), ray);
  std::set<const btCollisionObject*> hit;
  for (int i = 0; i < ray.m_collisionObjects.size(); ++i) hit.insert(ray.m_collisionObjects[i]);
  EXPECT_TRUE(hit.count(s.triggers.front()));
  EXPECT_TRUE(hit.count(s.floor));
}

TEST(SplitBroadphase, AVolumeThatStartsMakingContactsMovesToThePairSearchWhenPutBackIn) {
  Scene s;
  btCollisionObject& t = *s.triggers.front();
  s.world.removeCollisionObject(&t);
  t.setCollisionFlags(t.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
  s.world.addCollisionObject(&t);
  EXPECT_FALSE(SplitBroadphase::IsQueryOnly(t.getBroadphaseHandle()));
  // The box now lands on it instead of falling to the floor.
  for (int step = 0; step < 120; ++step) s.world.stepSimulation(1.0f / 60, 1, 1.0f / 60);
  EXPECT_GT(s.box->getWorldTransform().getOrigin().y(), 1.5f);
}

}  // namespace
