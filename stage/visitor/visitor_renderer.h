#pragma once
// The visual part of a visitor: the child object that carries the body parts, their bones,
// the animator that moves them and the slicer that can cut them in two. Hiding it hides the
// visitor without touching its logic.
#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace engine {
class Animator;
class Archive;
class MeshSlicer;
class Rigidbody;
}  // namespace engine

namespace dusk {

class VisitorRenderer final : public engine::Component {
 public:
  engine::Animator* GetAnimator() const;
  // The rigid body of the skeleton's root bone; the limbs hang from it.
  engine::Rigidbody* RootBone() const;
  // Null when the template has no slicer: a cut visitor then only falls.
  engine::MeshSlicer* CharacterSlicer() const;

  void Serialize(engine::Archive& ar);

 private:
  engine::Handle<engine::Animator> animator;
  engine::Handle<engine::Rigidbody> rootBone;
  engine::Handle<engine::MeshSlicer> characterSlicer;
};

}  // namespace dusk
