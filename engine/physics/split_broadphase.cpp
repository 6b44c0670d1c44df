/*
 * Routes each broadphase call to one of two Bullet trees. createProxy picks the tree from the
 * object's collision flags and records the choice in the sign of the proxy's id; later calls on
 * that proxy read the sign and go to the same tree. Ray and box queries visit both trees, while
 * the pair search and the pair cache belong to the solid tree alone.
 */
#include "engine/physics/split_broadphase.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace engine::detail {

namespace {

bool MakesNoContacts(const void* userPtr) {
  // userPtr must be null or point to a btCollisionObject, since the cast cannot check it. Null
  // counts as able to make contacts and so lands in the solid tree.
  const auto* object = static_cast<const btCollisionObject*>(userPtr);
  return object && (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

}  // namespace

SplitBroadphase::SplitBroadphase() : _queries(&_noPairs) {
  // A moved box only updates the tree: the pairs it would make are never wanted.
  _queries.m_deferedcollide = true;
  // Its volumes move every step (a visitor's trigger); boxes stretched the way they move are
  // rebuilt in the tree less often.
  _queries.m_prediction = 1;
}

btBroadphaseProxy* SplitBroadphase::createProxy(const btVector3& aabbMin,
                                                const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int collisionFilterGroup,
                                                int collisionFilterMask,
                                                btDispatcher* dispatcher) {
  // The flags are read just this once. If they change while the proxy exists, it stays in the tree
  // it was made in, and the sign of its id still leads there.
  if (!MakesNoContacts(userPtr))
    return _solid.createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                              collisionFilterMask, dispatcher);
  btBroadphaseProxy* proxy = _queries.createProxy(aabbMin, aabbMax, shapeType, userPtr,
                                                  collisionFilterGroup, collisionFilterMask,
                                                  dispatcher);
  // The serial only orders pairs, and this tree makes none: its sign says where it lives.
  proxy->m_uniqueId = -proxy->m_uniqueId;
  return proxy;
}

void SplitBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  // A proxy has to go back to the tree that created it, because that tree owns its memory and its
  // leaf.
  if (IsQueryOnly(proxy))
    _queries.destroyProxy(proxy, dispatcher);
  else
    _solid.destroyProxy(proxy, dispatcher);
}

void SplitBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                              const btVector3& aabbMax, btDispatcher* dispatcher) {
  if (IsQueryOnly(proxy))
    _queries.setAabb(proxy, aabbMin, aabbMax, dispatcher);
  else
    _solid.setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

void SplitBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin,
                              btVector3& aabbMax) const {
  if (IsQueryOnly(proxy))
    _queries.getAabb(proxy, aabbMin, aabbMax);
  else
    _solid.getAabb(proxy, aabbMin, aabbMax);
}

void SplitBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                              btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                              const btVector3& aabbMax) {
  // One callback serves both trees, so hits arrive grouped by tree and not sorted by distance
  // along the ray.
  _solid.rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
  _queries.rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
}

void SplitBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                               btBroadphaseAabbCallback& callback) {
  _solid.aabbTest(aabbMin, aabbMax, callback);
  _queries.aabbTest(aabbMin, aabbMax, callback);
}

void SplitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  // Bullet moves resting boxes from a tree's first set to its second during this call. The query
  // tree does not get the call, so its boxes stay in the first set and tidying that one is enough.
  _solid.calculateOverlappingPairs(dispatcher);
  // The pair search is what keeps a tree in shape; this one gets the same small tidy-up.
  _queries.m_sets[0].optimizeIncremental(1);
}

btOverlappingPairCache* SplitBroadphase::getOverlappingPairCache() {
  return _solid.getOverlappingPairCache();
}
const btOverlappingPairCache* SplitBroadphase::getOverlappingPairCache() const {
  return _solid.getOverlappingPairCache();
}

void SplitBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  btVector3 lo, hi;
  _solid.getBroadphaseAabb(aabbMin, aabbMax);
  _queries.getBroadphaseAabb(lo, hi);
  // Widens the solid bounds, axis by axis, to take in the query tree: x from -5 to 10 joined with
  // -8 to 3 gives -8 to 10.
  aabbMin.setMin(lo);
  aabbMax.setMax(hi);
}

void SplitBroadphase::resetPool(btDispatcher* dispatcher) {
  _solid.resetPool(dispatcher);
  _queries.resetPool(dispatcher);
}

void SplitBroadphase::printStats() {
  _solid.printStats();
  _queries.printStats();
}

}  // namespace engine::detail
