#include "engine/physics/solver_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::detail {

#if defined(__SSE2__)

namespace {

// Bullet keeps three floats and a spare in each vector; the spare is never read, but may hold
// anything, so it is cleared before it takes part in a product.
inline __m128 Load3(const btVector3& v) {
  const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  return _mm_and_ps(_mm_loadu_ps(v.m_floats), keep);
}
inline __m128 Load4(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }

// x*x' + y*y' + z*z', added left to right as the library's dot product adds them.
inline __m128 Dot3(__m128 a, __m128 b) {
  const __m128 p = _mm_mul_ps(a, b);
  const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
  return _mm_add_ss(xy, _mm_movehl_ps(p, p));
}

// The relative speed along the row, as a change of impulse before the limits.
inline __m128 Unclamped(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c,
                        __m128 applied) {
  const __m128 jac = _mm_set_ss(c.m_jacDiagABInv);
  __m128 delta = _mm_sub_ss(_mm_set_ss(c.m_rhs), _mm_mul_ss(applied, _mm_set_ss(c.m_cfm)));
  const __m128 va =
      _mm_add_ss(Dot3(Load3(c.m_contactNormal1), Load4(a.m_deltaLinearVelocity)),
                 Dot3(Load3(c.m_relpos1CrossNormal), Load4(a.m_deltaAngularVelocity)));
  const __m128 vb =
      _mm_add_ss(Dot3(Load3(c.m_contactNormal2), Load4(b.m_deltaLinearVelocity)),
                 Dot3(Load3(c.m_relpos2CrossNormal), Load4(b.m_deltaAngularVelocity)));
  delta = _mm_sub_ss(delta, _mm_mul_ss(va, jac));
  return _mm_sub_ss(delta, _mm_mul_ss(vb, jac));
}

// velocity += normal * invMass * impulse * linearFactor; spin += angular * (impulse * factor).
inline void Push(btSolverBody& body, const btVector3& normal, const btVector3& angular,
                 __m128 impulse) {
  if (!body.m_originalBody) return;
  const __m128 s = _mm_shuffle_ps(impulse, impulse, 0);
  const __m128 linear = _mm_mul_ps(
      _mm_mul_ps(_mm_mul_ps(Load3(normal), Load4(body.m_invMass)), s), Load4(body.m_linearFactor));
  const __m128 spin = _mm_mul_ps(Load3(angular), _mm_mul_ps(s, Load4(body.m_angularFactor)));
  _mm_storeu_ps(body.m_deltaLinearVelocity.m_floats,
                _mm_add_ps(Load4(body.m_deltaLinearVelocity), linear));
  _mm_storeu_ps(body.m_deltaAngularVelocity.m_floats,
                _mm_add_ps(Load4(body.m_deltaAngularVelocity), spin));
}

// The library works the residual out in double precision; so does this.
inline btScalar Residual(__m128 delta, const btSolverConstraint& c) {
  return static_cast<btScalar>(static_cast<double>(_mm_cvtss_f32(delta)) *
                               (1.0 / static_cast<double>(c.m_jacDiagABInv)));
}

// A row's change of impulse, kept within its limits (above too when `kUpper`), applied to both
// bodies; the residual for the solver's sum of squares.
template <bool kUpper>
btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  const btScalar applied = c.m_appliedImpulse;
  __m128 delta = Unclamped(a, b, c, _mm_set_ss(applied));
  const btScalar sum = applied + _mm_cvtss_f32(delta);
  if (sum < c.m_lowerLimit) {
    delta = _mm_set_ss(c.m_lowerLimit - applied);
    c.m_appliedImpulse = c.m_lowerLimit;
  } else if (kUpper && sum > c.m_upperLimit) {
    delta = _mm_set_ss(c.m_upperLimit - applied);
    c.m_appliedImpulse = c.m_upperLimit;
  } else {
    c.m_appliedImpulse = sum;
  }
  Push(a, c.m_contactNormal1, c.m_angularComponentA, delta);
  Push(b, c.m_contactNormal2, c.m_angularComponentB, delta);
  return Residual(delta, c);
}

}  // namespace

btScalar SolveLimitedRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return SolveRow<true>(a, b, c);
}

btScalar SolveLowerLimitRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return SolveRow<false>(a, b, c);
}

bool FastRowSolver::Available() { return true; }

void FastRowSolver::UseFastRows() {
  setConstraintRowSolverGeneric(&SolveLimitedRow);
  setConstraintRowSolverLowerLimit(&SolveLowerLimitRow);
}

#else

// Without SSE the library's own rows are the fast ones.
btScalar SolveLimitedRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  static const btSingleConstraintRowSolver row =
      btSequentialImpulseConstraintSolver().getScalarConstraintRowSolverGeneric();
  return row(a, b, c);
}
btScalar SolveLowerLimitRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  static const btSingleConstraintRowSolver row =
      btSequentialImpulseConstraintSolver().getScalarConstraintRowSolverLowerLimit();
  return row(a, b, c);
}
bool FastRowSolver::Available() { return false; }
void FastRowSolver::UseFastRows() {}

#endif

btScalar FastRowSolver::solveGroupCacheFriendlySetup(
    btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
    btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* debugDrawer) {
  const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
      bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
  UseFastRows();
  return result;
}

}  // namespace engine::detail
