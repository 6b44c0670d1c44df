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

// Puts the rows above into `solver`; false (and nothing changed) where they are not built.
bool UseFastRows(btSequentialImpulseConstraintSolver& solver);

}  // namespace engine::detail
