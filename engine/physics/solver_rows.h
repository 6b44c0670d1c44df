// The sequential-impulse solver's innermost step: one constraint row pushing two bodies.
//
// The Bullet shipped by the system's package is built without its SIMD paths on Linux, so
// every row the solver visits (a ragdoll has some thirty per step, six times over) runs
// the scalar code, four times the instructions it needs. These rows do the same sums in
// the same order with SSE registers and give the same bits; where SSE is missing the
// library's own rows stay in place.
//
// Bullet's headers stay inside the physics layer: include this only from its sources (and
// from the tests that hold these rows to the library's).
#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace engine::detail {

// Rows with a lower and an upper limit (joints, friction).
btScalar SolveLimitedRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
// Rows with a lower limit only (contacts, which may push but never pull).
btScalar SolveLowerLimitRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);

// The library's solver with the rows above. The library puts its own rows back whenever the
// solver mode changes (its first solve included), so they are put in again after each setup.
class FastRowSolver final : public btSequentialImpulseConstraintSolver {
 public:
  FastRowSolver() { UseFastRows(); }
  // False where the rows are not built (the library's rows stay).
  static bool Available();

 protected:
  btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                        btPersistentManifold** manifolds, int numManifolds,
                                        btTypedConstraint** constraints, int numConstraints,
                                        const btContactSolverInfo& info,
                                        btIDebugDraw* debugDrawer) override;

 private:
  void UseFastRows();
};

}  // namespace engine::detail
