/*
 * Hands out the visitor's animator, root body and slicer from serialized handles; the animator and
 * slicer fall back to a component search when their handle yields nothing.
 */
#include "stage/visitor/visitor_renderer.h"

#include "engine/anim/animator.h"
#include "engine/physics/rigidbody.h"
#include "engine/resources/archive.h"
#include "engine/services/mesh_slicer.h"

namespace dusk {

void VisitorRenderer::Serialize(engine::Archive& ar) {
  ar.Field("animator", animator);
  ar.Field("rootBone", rootBone);
  ar.Field("characterSlicer", characterSlicer);
}

engine::Animator* VisitorRenderer::GetAnimator() const {
  if (engine::Animator* a = animator.Get()) return a;
  // The result is not stored, so each call without a live handle searches again.
  return gameObject().GetComponentInChildren<engine::Animator>(true);
}

engine::Rigidbody* VisitorRenderer::RootBone() const { return rootBone.Get(); }

engine::MeshSlicer* VisitorRenderer::CharacterSlicer() const {
  if (engine::MeshSlicer* s = characterSlicer.Get()) return s;
  return gameObject().GetComponent<engine::MeshSlicer>();
}

}  // namespace dusk
