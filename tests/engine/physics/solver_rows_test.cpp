// The physics layer's own solver rows against the library's: the same bits, or the game's
// replays and the recorded autoplay lines would drift.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "engine/physics/solver_rows.h"

namespace {

using engine::detail::SolveLimitedRow;
using engine::detail::SolveLowerLimitRow;

// Compares the stored bytes, so 0.0f and -0.0f count as different, which == would let through.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// The fourth lane is left out: RandomVector fills it with rubbish, and it is no part of the
// result.
bool SameBits(const btVector3& a, const btVector3& b) {
  return SameBits(a.x(), b.x()) && SameBits(a.y(), b.y()) && SameBits(a.z(), b.z());
}

// Everything one row call reads or writes, held by value, so that a plain copy gives the second
// solver exactly the same start.
struct RowFixture {
  btSolverBody a;
  btSolverBody b;
  btSolverConstraint c;
};

// The order in which the three draws fill x, y and z is up to the compiler. That does no harm, as
// both solvers get copies of the same vector.
btVector3 RandomVector(std::mt19937& rng, float scale) {
  std::uniform_real_distribution<float> d(-scale, scale);
  // The spare lane holds rubbish, as a reused row may.
  btVector3 v(d(rng), d(rng), d(rng));
  // Large but finite: with a scale of 4 it stays within 4e30. A dot product that took this lane in
  // would give a visibly different result.
  v.m_floats[3] = d(rng) * 1e30f;
  return v;
}

// Static has no original body and no inverse mass. Frozen has a body, but some of its linear and
// angular factors are zero.
enum class Kind { Moving, Static, Frozen };

// `original` serves as a non-null pointer for bodies that can move. The velocities and factors the
// row works on are the ones set here.
void FillBody(btSolverBody& s, std::mt19937& rng, Kind kind, btRigidBody* original) {
  // Fields not set below are zero and not leftover stack bytes, so a run can be repeated.
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.m_deltaLinearVelocity = RandomVector(rng, 2);
  s.m_deltaAngularVelocity = RandomVector(rng, 3);
  s.m_invMass = kind == Kind::Static ? btVector3(0, 0, 0) : btVector3(0.8f, 0.8f, 0.8f);
  // A body held on some axes (as a rigidbody's frozen axes hold it) has factors of zero.
  s.m_linearFactor = kind == Kind::Frozen ? btVector3(1, 0, 1) : btVector3(1, 1, 1);
  s.m_angularFactor = kind == Kind::Frozen ? btVector3(0, 1, 0) : btVector3(1, 1, 1);
  // The library's row applies impulses to a solver body only if it has an original body, so a null
  // here must leave the random velocities untouched.
  s.m_originalBody = kind == Kind::Static ? nullptr : original;
}

// Builds a row whose limits are symmetric about zero. A caller that wants a contact row raises the
// lower limit to 0 afterwards.
void FillRow(btSolverConstraint& c, std::mt19937& rng, float limit) {
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  std::uniform_real_distribution<float> d(-1, 1);
  c.m_contactNormal1 = RandomVector(rng, 1);
  c.m_contactNormal2 = -c.m_contactNormal1;
  c.m_relpos1CrossNormal = RandomVector(rng, 0.5f);
  c.m_relpos2CrossNormal = RandomVector(rng, 0.5f);
  c.m_angularComponentA = RandomVector(rng, 4);
  c.m_angularComponentB = RandomVector(rng, 4);
  // The starting impulse lies within the limits, as one carried over from an earlier iteration
  // would. Once the lower limit is raised to 0, about half the starts lie below it and have to be
  // clamped.
  c.m_appliedImpulse = d(rng) * limit;
  // Stays between 0.2 and 1.2, so the velocity term never drops out of the row.
  c.m_jacDiagABInv = 0.2f + std::abs(d(rng));
  c.m_rhs = d(rng) * 3;
  c.m_cfm = std::abs(d(rng)) * 0.01f;
  c.m_lowerLimit = -limit;
  c.m_upperLimit = limit;
}

// Thousands of random rows, each through the library's scalar row and the layer's own from
// the same start. Narrow limits make most rows clamp, wide ones let them through.
TEST(SolverRows, GiveTheLibrarysBitsForEveryKindOfRow) {
  btSequentialImpulseConstraintSolver library;
  // The scalar functions are fetched explicitly, since the solver may pick SIMD ones for its own
  // use depending on the processor.
  const btSingleConstraintRowSolver libraryLimited = library.getScalarConstraintRowSolverGeneric();
  const btSingleConstraintRowSolver libraryLower = library.getScalarConstraintRowSolverLowerLimit();
  btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
  btRigidBody original(1, nullptr, &shape);

  // `lowerOnly` selects which pair of functions is compared and makes the lower limit 0.
  struct Case {
    const char* name;
    bool lowerOnly;
    Kind a;
    Kind b;
    float limit;
  };
  const Case cases[] = {
      {"joint row, two moving bodies", false, Kind::Moving, Kind::Moving, 50},
      {"joint row clamped both ways", false, Kind::Moving, Kind::Moving, 0.05f},
      {"joint row against the fixed world", false, Kind::Moving, Kind::Static, 1},
      {"joint row on a body held on some axes", false, Kind::Frozen, Kind::Moving, 1},
      {"contact row, two moving bodies", true, Kind::Moving, Kind::Moving, 0.05f},
      {"contact row on the floor", true, Kind::Static, Kind::Moving, 1},
      {"contact row on a body held on some axes", true, Kind::Moving, Kind::Frozen, 1},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The same seed for each case, so the index printed by a failure leads back to the same row on
    // the next run.
    std::mt19937 rng(7);
    int below = 0, above = 0, inside = 0;
    for (int i = 0; i < 2000; ++i) {
      RowFixture lib;
      FillBody(lib.a, rng, tc.a, &original);
      FillBody(lib.b, rng, tc.b, &original);
      FillRow(lib.c, rng, tc.limit);
      if (tc.lowerOnly) lib.c.m_lowerLimit = 0;
      // Copied after the last change to the inputs and before either function runs, because both
      // write to their bodies and row in place.
      RowFixture own = lib;
      const float before = lib.c.m_appliedImpulse;
      const btScalar libResidual =
          (tc.lowerOnly ? libraryLower : libraryLimited)(lib.a, lib.b, lib.c);
      const btScalar ownResidual = (tc.lowerOnly ? SolveLowerLimitRow : SolveLimitedRow)(
          own.a, own.b, own.c);
      ASSERT_TRUE(SameBits(libResidual, ownResidual)) << i << ": " << libResidual << " vs "
                                                      << ownResidual;
      ASSERT_TRUE(SameBits(lib.c.m_appliedImpulse, own.c.m_appliedImpulse)) << i;
      ASSERT_TRUE(SameBits(lib.a.m_deltaLinearVelocity, own.a.m_deltaLinearVelocity)) << i;
      ASSERT_TRUE(SameBits(lib.a.m_deltaAngularVelocity, own.a.m_deltaAngularVelocity)) << i;
      ASSERT_TRUE(SameBits(lib.b.m_deltaLinearVelocity, own.b.m_deltaLinearVelocity)) << i;
      ASSERT_TRUE(SameBits(lib.b.m_deltaAngularVelocity, own.b.m_deltaAngularVelocity)) << i;
      const float after = lib.c.m_appliedImpulse;
      // A row counts as clamped if it moved onto the limit, not if it began there. With limits of
      // 0.05, a start of 0.03 and a change of 0.4 end at 0.05 and count as above; a change of -0.4
      // ends at -0.05 and counts as below.
      below += after == lib.c.m_lowerLimit && before != after;
      above += after == lib.c.m_upperLimit && before != after;
      inside += after != lib.c.m_lowerLimit && after != lib.c.m_upperLimit;
    }
    // The cases reach the branches they are named for.
    EXPECT_GT(inside, 0);
    EXPECT_GT(below, 0);
    // The upper limit is demanded of the tight joint case alone: lower-limit rows do not clamp at
    // the top.
    if (!tc.lowerOnly && tc.limit < 0.1f) {
      EXPECT_GT(above, 0);
    }
  }
}

// A whole world: a chain of boxes hung on limited joints, swinging and falling onto a floor
// and onto each other. With the layer's rows it must end where the library's rows end it.
std::vector<btTransform> RunChain(bool fastRows) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver library;
  engine::detail::FastRowSolver own;
  // The cast gives both branches the base type, so the reference binds to the chosen solver
  // itself.
  btConstraintSolver& solver = fastRows ? static_cast<btConstraintSolver&>(own) : library;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.getSolverInfo().m_numIterations = 6;

  btBoxShape floorShape(btVector3(20, 0.5f, 20));
  // A mass of zero makes the floor static.
  btRigidBody floor(0, nullptr, &floorShape);
  floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
  world.addRigidBody(&floor);

  btBoxShape link(btVector3(0.1f, 0.25f, 0.1f));
  btVector3 inertia;
  link.calculateLocalInertia(1, inertia);
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btGeneric6DofSpring2Constraint>> joints;
  for (int i = 0; i < 8; ++i) {
    // Box i is turned by 0.3 * i radians and set 0.3 * i along and 0.1 * i up, so the last starts
    // at (2.1, 3.7, 0). The joint ends do not meet at the start, which gives the solver work from
    // the first step.
    const btTransform at(btQuaternion(btVector3(0, 0, 1), 0.3f * static_cast<float>(i)),
                         btVector3(0.3f * static_cast<float>(i), 3.0f + 0.1f * static_cast<float>(i), 0));
    // The motion state comes first: the body reads its starting transform from it and keeps the
    // pointer.
    states.push_back(std::make_unique<btDefaultMotionState>(at));
    bodies.push_back(std::make_unique<btRigidBody>(1, states.back().get(), &link, inertia));
    world.addRigidBody(bodies.back().get());
    if (i == 0) continue;
    const btTransform top(btQuaternion::getIdentity(), btVector3(0, 0.25f, 0));
    const btTransform bottom(btQuaternion::getIdentity(), btVector3(0, -0.25f, 0));
    // Ties the bottom end of the previous box to the top end of this one.
    joints.push_back(std::make_unique<btGeneric6DofSpring2Constraint>(
        *bodies[static_cast<size_t>(i - 1)], *bodies.back(), bottom, top, RO_XYZ));
    // Equal lower and upper limits lock the three linear axes; the angular ranges below leave room
    // to swing and then stop the joint.
    joints.back()->setLinearLowerLimit(btVector3(0, 0, 0));
    joints.back()->setLinearUpperLimit(btVector3(0, 0, 0));
    joints.back()->setAngularLowerLimit(btVector3(-0.5f, -0.3f, -1.2f));
    joints.back()->setAngularUpperLimit(btVector3(0.5f, 0.3f, 1.2f));
    // The flag turns off collision between the two linked boxes. Boxes further apart in the chain
    // still collide.
    world.addConstraint(joints.back().get(), true);
  }
  // The push has a part along z, so the chain also swings out of the plane it was built in.
  bodies.front()->applyCentralImpulse(btVector3(6, 2, -3));
  // The frame time equals the fixed step, so a call makes one step without interpolation: 400 of
  // them are 8 seconds.
  for (int step = 0; step < 400; ++step) world.stepSimulation(0.02f, 1, 0.02f);
  // The world really ran the rows it was given, after the library's first setup.
  if (fastRows && engine::detail::FastRowSolver::Available()) {
    EXPECT_EQ(own.getActiveConstraintRowSolverGeneric(), &SolveLimitedRow);
    EXPECT_EQ(own.getActiveConstraintRowSolverLowerLimit(), &SolveLowerLimitRow);
  }

  std::vector<btTransform> out;
  for (auto& b : bodies) out.push_back(b->getWorldTransform());
  // The boxes, joints and floor are declared after the world and so are destroyed before it. They
  // must be taken out by hand, joints first, or the world's destructor would reach for dead
  // objects.
  for (auto& j : joints) world.removeConstraint(j.get());
  for (auto& b : bodies) world.removeRigidBody(b.get());
  world.removeRigidBody(&floor);
  return out;
}

// Runs the same chain with either solver and compares the final origins and the three rows of the
// rotation matrices bit for bit. One differing bit in an early step would tend to grow over the
// run and show here.
TEST(SolverRows, AJointedChainFallsExactlyAsWithTheLibrarysRows) {
  const std::vector<btTransform> library = RunChain(false);
  const std::vector<btTransform> own = RunChain(true);
  ASSERT_EQ(library.size(), own.size());
  bool moved = false;
  for (size_t i = 0; i < library.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameBits(library[i].getOrigin(), own[i].getOrigin()));
    for (int r = 0; r < 3; ++r) {
      EXPECT_TRUE(SameBits(library[i].getBasis()[r], own[i].getBasis()[r]));
    }
    // The chain came down onto the floor: the run was not a still one.
    moved = moved || library[i].getOrigin().y() < 1.0f;
  }
  // The lowest box starts at a height of 3, so a centre below 1 means a real fall.
  EXPECT_TRUE(moved);
}

}  // namespace
