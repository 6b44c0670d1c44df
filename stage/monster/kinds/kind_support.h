#pragma once
// Pieces the seizing kinds share: the component that turns a template's animation events
// into streams, and a few small pose helpers.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/layers.h"
#include "engine/rx/rx.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
class Collider;
namespace render {
class MeshRenderer;
}
}  // namespace engine

namespace dusk {

// Next to an animator of a monster template: every animation event it raises goes out on the
// stream of that event's name ("Spit", "FishMouthClosed", "Hit"...). With `animatePhysics`
// (the default) the animator steps with physics, so the moment an event marks lines up with
// the trigger volumes and bodies of that step.
class MonsterAnimationCallback final : public engine::Component,
                                       public engine::IAnimationEventReceiver {
 public:
  // A stream that lives as long as this component; events without a listener go nowhere.
  engine::rx::Observable<engine::rx::Unit> OnEvent(std::string_view eventName);
  // Raises an event by hand, as the clip would (tools, and tests that drive a kind without
  // waiting for a clip).
  void Raise(std::string_view eventName);

  void Awake() override;
  void OnAnimationEvent(const engine::AnimationEvent& event) override;
  void Serialize(engine::Archive& ar);

 private:
  struct Channel {
    std::string name;
    engine::rx::Subject<engine::rx::Unit> subject;
  };
  Channel& Find(std::string_view eventName);

  bool animatePhysics = true;
  std::vector<std::unique_ptr<Channel>> _channels;
};

// Shader vectors of a figure that must show only in front of its television screen: the
// kinds set "_VisibleWorldPoint" and "_VisibleVector" here when placed. Our figures are
// built of simple parts, so the cut is made part by part: each mesh below this object shows
// only while its centre is on the visible side, and the figure seems to come out of the
// screen piece by piece as it crawls forward.
class VisibleHalfSpace final : public engine::Component {
 public:
  void LateUpdate() override;

  static constexpr const char* VISIBLE_WORLD_POINT = "_VisibleWorldPoint";
  static constexpr const char* VISIBLE_VECTOR = "_VisibleVector";

  void SetVector(std::string_view name, const engine::Vec4& value);
  // Zero for a name never set.
  engine::Vec4 GetVector(std::string_view name) const;
  // Whether a world point lies on the visible side (everywhere until both are set).
  bool IsVisible(const engine::Vec3& worldPoint) const;

 private:
  engine::Vec4 _visibleWorldPoint{0};
  engine::Vec4 _visibleVector{0};
  std::vector<engine::render::MeshRenderer*> _parts;
  bool _partsFound = false;
};

class VictimScanner;

namespace kinds {

// The length of one physics step of the running engine.
float StepLength();

// Turns `t` so that its up axis points along `direction` by the shortest turn, as setting
// an object's up axis does; a zero direction changes nothing.
void SetUpAxis(engine::Transform& t, const engine::Vec3& direction);
// Looks from `from` towards `to` (a zero difference gives the identity).
engine::Quat LookRotationFromTo(const engine::Vec3& from, const engine::Vec3& to);
// Blends two rotations component-wise and renormalises (the "linear blend" of rotations),
// taking the shorter way round.
engine::Quat LerpRotation(const engine::Quat& a, const engine::Quat& b, float t);

// Figures that keep turning towards a victim look at a point at their visual's own height.
engine::Vec3 LookPointFor(const IVictim& victim, const engine::GameObject* visual);
// One frame's turn of `visual` (if any) towards `lookAt`, seen from `body`'s position; a
// level figure (`level`) turns about its up axis only.
void TurnVisualTowards(const engine::Transform& body, engine::GameObject* visual,
                       const engine::Vec3& lookAt, float turnPerFrame, bool level);
// The victim a figure standing by keeps its eye on (the scanner locks on to it), if any.
IVictim* TargetInView(VictimScanner* scanner);

// The victims whose colliders were found by an overlap, each once, in the order found.
std::vector<VictimRef> VictimsOf(engine::Collider* const* colliders, int count);

// A victim that is gone for good must not go down with the monster that carried it: it
// is let go to the scene root first, keeping its world pose, then hidden.
void LetGoAndDisappear(const VictimRef& victim);

}  // namespace kinds

}  // namespace dusk
