// The physics world's broadphase, in two trees.
//
// A house is full of volumes that never touch anything: each running visitor carries a
// trigger, each monster scans with one. They move every step, so the pair search would walk
// through them each time only to throw away every pair they make (a trigger makes no
// contact). Here they live in a tree of their own that answers box and ray queries (the
// triggers' overlap tests, picks, rays) and takes no part in the pair search; everything
// that can touch stays in the other.
//
// Which tree an object goes to is settled when it enters the world, by whether it makes
// contacts: the world takes an object out and back in when that changes.
//
// Bullet's headers stay inside the physics layer: include this only from its sources (and
// from its tests).
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine::detail {

class SplitBroadphase final : public btBroadphaseInterface {
 public:
  SplitBroadphase();

  // The tree of everything that may make contacts; its pair cache is the world's.
  btDbvtBroadphase& Solid() { return _solid; }
  // Whether `proxy` is in the tree of volumes that make no contacts.
  static bool IsQueryOnly(const btBroadphaseProxy* proxy) { return proxy->m_uniqueId < 0; }

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                 int shapeType, void* userPtr, int collisionFilterGroup,
                                 int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
               const btVector3& aabbMin = btVector3(0, 0, 0),
               const btVector3& aabbMax = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  btOverlappingPairCache* getOverlappingPairCache() override;
  const btOverlappingPairCache* getOverlappingPairCache() const override;
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  void resetPool(btDispatcher* dispatcher) override;
  void printStats() override;

 private:
  btDbvtBroadphase _solid;
  btNullPairCache _noPairs;  // the query tree never looks for pairs, so it keeps none
  btDbvtBroadphase _queries;
};

}  // namespace engine::detail
