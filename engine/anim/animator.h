#pragma once
// The animator: runs a controller for one object. The game sets parameters and triggers by
// name; each step the animator advances the playing state (and the one fading out), takes
// the first transition whose conditions hold, poses the parts below its object from the
// clips, and then raises the events whose times the play head passed, in order.
//
// Events go to every enabled component on the animator's object that implements
// IAnimationEventReceiver, then to the listeners added with AddEventListener. A receiver may
// set parameters, play states, disable or destroy the animator; once the animator is
// disabled or going, the rest of that step's events are dropped.
//
// Stepping: Normal follows scaled frame time after the frame's updates (and routines and
// tweens), UnscaledTime follows real frame time, AnimatePhysics steps once per physics step
// after the FixedUpdates, so that what it raises lines up with trigger volumes and bodies.
// Nothing here draws: animators run the same with or without a renderer.
//
// Every part that some clip of the controller moves belongs to the animator: while it runs,
// a part a playing clip does not key is held at the pose it had when the animator first
// bound it.
//
// Disabling the animator (or deactivating its object) stops it; when it runs again it starts
// over in the default state with triggers cleared, while bool, float and int values stay as
// the game set them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/object.h"

namespace engine {

class Archive;
class AnimatorSystem;

class IAnimationEventReceiver {
 public:
  virtual ~IAnimationEventReceiver() = default;
  virtual void OnAnimationEvent(const AnimationEvent& event) = 0;
};

enum class AnimatorUpdateMode : uint8_t { Normal, AnimatePhysics, UnscaledTime };
// Whether an animator moves its parts when nothing is drawn (see AnimatorSystem::
// SetPoseWritesWanted). A culled animator still plays its states, takes its transitions and
// raises its events; only the writing of the pose waits until someone needs it.
enum class AnimatorCullingMode : uint8_t { AlwaysAnimate, CullUpdateTransforms };

struct AnimatorStateInfo {
  std::string_view name;  // empty when nothing plays; lives as long as the controller
  int index = -1;
  // Loops so far in the integer part; for a clip that does not loop it passes 1 and goes on.
  float normalizedTime = 0;
  float length = 0;  // seconds of the state's clip (1 for a state without one)
  float speed = 0;   // the state's speed times its speed parameter
  bool loop = false;
  bool IsName(std::string_view n) const { return !name.empty() && name == n; }
  bool Valid() const { return index >= 0; }
};

class Animator final : public Component {
 public:
  Animator() = default;
  ~Animator() override;

  // Serialised: "controller" (resource path), "speed", "updateMode" (Normal, AnimatePhysics,
  // UnscaledTime), "cullingMode" (AlwaysAnimate, CullUpdateTransforms).
  void Serialize(Archive& ar);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Controller
  const std::string& ControllerPath() const { return _controllerPath; }
  // Loads the controller at once; an empty path clears it.
  void SetControllerPath(std::string path);
  // A controller made in code; the path is cleared.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& Controller() const { return _controller; }

  // Parameters. An unknown name, or one of another type, changes nothing and is warned about
  // once per animator and name; getters then return false or 0.
  bool HasParameter(std::string_view name) const;
  int ParameterIndex(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  void SetFloat(std::string_view name, float value);
  void SetInteger(std::string_view name, int value);
  // Stays set until a transition that tests it fires or it is reset.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetBool(std::string_view name) const;  // also a trigger's state
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;

  float Speed() const { return _speed; }
  void SetSpeed(float speed);
  AnimatorUpdateMode UpdateMode() const { return _updateMode; }
  void SetUpdateMode(AnimatorUpdateMode mode);
  AnimatorCullingMode CullingMode() const { return _cullingMode; }
  // Back to AlwaysAnimate, the parts take the pose they would have had at once.
  void SetCullingMode(AnimatorCullingMode mode);
  // Whether the parts stand in an older pose than the one that plays (culled steps went by).
  bool PoseIsStale() const { return _poseStale; }
  // Puts the parts in the pose of the last step, if culled steps left them behind; whoever
  // is about to read the parts' places (physics taking them over, a cut) calls it first.
  void SyncPose();

  // Jumps to a state now, ending any cross-fade; an unknown name changes nothing (warned).
  void Play(std::string_view state, float normalizedTime = 0);
  // Fades from what plays now to `state` over `durationSeconds`.
  void CrossFade(std::string_view state, float durationSeconds, float normalizedTime = 0);
  // During a cross-fade the current state is the one fading out and the next one the one
  // fading in.
  AnimatorStateInfo GetCurrentStateInfo() const;
  AnimatorStateInfo GetNextStateInfo() const;
  bool IsInTransition() const { return _next.state >= 0; }

  // One step of `deltaSeconds` (scaled by Speed()); the engine calls it by the update mode.
  // Tools and tests may step an animator by hand. Does nothing while disabled or inactive.
  void Step(float deltaSeconds);
  // Finds the animated parts again by path (after the hierarchy below changed). Parts found
  // for the first time take their current pose as the one to hold.
  void Rebind();

  // Listeners that are not components. Safe to add or remove from inside a listener.
  int AddEventListener(std::function<void(const AnimationEvent&)> listener);
  void RemoveEventListener(int id);

 private:
  friend class AnimatorSystem;

  struct Value {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct Playback {
    int state = -1;
    double time = 0;    // seconds into the state, unwrapped
    bool fresh = true;  // the next advance includes its start time
  };
  struct Slot {
    Handle<GameObject> target;
    bool bound = false;  // looked up at least once
    Vec3 restPosition{0};
    Quat restRotation{1, 0, 0, 0};
    Vec3 restScale{1};
  };
  struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  struct Pending {
    const AnimationEvent* event;
    const AnimationClip* clip;
  };
  // What a pose is sampled from: the playback, any cross-fade, and each state's cycle offset.
  struct PoseSource {
    Playback current;
    Playback next;
    float fadeElapsed = 0;
    float fadeDuration = 0;
    float currentOffset = 0;
    float nextOffset = 0;
  };

  void Register();
  void Unregister();
  void ResetRuntime();
  void EnterDefaultState();
  // `triggersToo`: a trigger answers where a bool is asked for (reading its state).
  bool ResolveParameter(std::string_view name, AnimatorParameterType type, int& index,
                        const char* what, bool triggersToo = false) const;
  void Warn(std::string_view name, std::string_view message) const;
  float StateSpeed(const Playback& p) const;
  float CycleOffset(const Playback& p) const;
  // Advances one playback, collecting the events it passed; returns the normalised times
  // before and after.
  void Advance(Playback& p, float delta, double& prevNorm, double& currNorm);
  void CollectEvents(const AnimatorController::State& s, double from, double to, bool inclusive);
  bool ConditionsHold(const AnimatorController::Transition& t) const;
  bool ExitTimePassed(const AnimatorController::Transition& t, double prevNorm, double currNorm,
                      bool fresh) const;
  void StartTransition(const AnimatorController::Transition& t);
  PoseSource CurrentPoseSource() const;
  bool PoseWritesCulled() const;
  void SamplePose(const Playback& p, float cycleOffset, std::vector<Pose>& out) const;
  void ApplyPose(const PoseSource& source);
  void Dispatch();
  void BindSlots(bool all);

  // Serialised
  std::string _controllerPath;
  float _speed = 1;
  AnimatorUpdateMode _updateMode = AnimatorUpdateMode::Normal;
  AnimatorCullingMode _cullingMode = AnimatorCullingMode::AlwaysAnimate;

  std::shared_ptr<const AnimatorController> _controller;
  std::vector<Value> _values;
  Playback _current;
  Playback _next;
  float _fadeElapsed = 0;
  float _fadeDuration = 0;
  bool _needsRestart = false;

  std::vector<Slot> _slots;
  bool _slotsBound = false;
  std::vector<Pose> _poseA;
  std::vector<Pose> _poseB;
  // The pose the parts owe, kept as it stood at the last culled step: disabling resets the
  // playback, and a body taking over the parts afterwards still needs the last pose.
  PoseSource _stalePose;
  bool _poseStale = false;

  std::vector<Pending> _pending;
  bool _stepping = false;
  std::vector<std::pair<int, std::function<void(const AnimationEvent&)>>> _listeners;
  int _nextListenerId = 1;
  int _dispatching = 0;
  bool _listenersHoley = false;
  mutable std::vector<std::string> _warned;

  AnimatorSystem* _system = nullptr;
  int _systemList = -1;
  int _systemSlot = -1;
};

}  // namespace engine
