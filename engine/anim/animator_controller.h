#pragma once
// Animator controllers: the parameters the game sets by name, the states that play clips,
// and the transitions between them on those parameters. A controller is shared by every
// animator that uses it and never changes once made; each animator keeps its own parameter
// values and play head.
//
// Authored form (resources/Animators/<Name>.json):
//   {"name": "Carpet",
//    "parameters": [{"name": "attackSpeed", "type": "Float", "default": 1},
//                   {"name": "Attack", "type": "Trigger"},
//                   {"name": "freeze", "type": "Bool", "default": true},
//                   {"name": "phase", "type": "Int", "default": 0}],
//    "defaultState": "Idle",
//    "states": [
//      {"name": "Idle", "clip": "Animators/Clips/Carpet_Idle",
//       "transitions": [{"to": "Attack", "conditions": [{"parameter": "Attack", "mode": "If"}],
//                        "duration": 0.1}]},
//      {"name": "Attack", "clip": { ...an inline clip... }, "speed": 1,
//       "speedParameter": "attackSpeed",
//       "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0.2}]}],
//    "anyState": [{"to": "Frozen", "conditions": [{"parameter": "freeze", "mode": "If"}]}]}
//
// Condition modes: "If" (a bool is true, a trigger is set), "IfNot" (a bool is false),
// "Greater" and "Less" (floats and ints against "threshold"), "Equals" and "NotEqual" (ints).
// A transition fires when all its conditions hold and, with "hasExitTime", the state's
// normalised time has just passed "exitTime" (below 1: on every loop; 1 or more: once).
// "duration" is the cross-fade in seconds, "offset" the normalised time the next state starts
// at. Any-state transitions are tried first and skip the state already playing unless
// "canTransitionToSelf". "speedParameter" names a float that multiplies the state's speed;
// "cycleOffsetParameter" a float added to its normalised time, so copies of one creature do
// not move in step. A state without a clip plays nothing and counts one second per loop.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/animation_clip.h"

namespace engine {

struct ContentReport;

enum class AnimatorParameterType : uint8_t { Float, Int, Bool, Trigger };
const char* ToString(AnimatorParameterType type);

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
  bool operator==(const AnimatorParameter&) const = default;

  static AnimatorParameter Float(std::string name, float value = 0) {
    return {std::move(name), AnimatorParameterType::Float, value, 0, false};
  }
  static AnimatorParameter Int(std::string name, int value = 0) {
    return {std::move(name), AnimatorParameterType::Int, 0, value, false};
  }
  static AnimatorParameter Bool(std::string name, bool value = false) {
    return {std::move(name), AnimatorParameterType::Bool, 0, 0, value};
  }
  static AnimatorParameter Trigger(std::string name) {
    return {std::move(name), AnimatorParameterType::Trigger, 0, 0, false};
  }
};

enum class ConditionMode : uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };
const char* ToString(ConditionMode mode);

struct AnimatorCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
  bool operator==(const AnimatorCondition&) const = default;
};

struct AnimatorTransition {
  std::string to;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;
  float duration = 0;
  float offset = 0;
  bool canTransitionToSelf = false;  // any-state transitions only
  bool operator==(const AnimatorTransition&) const = default;
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;
  // The clip's resource path when it came from a file of its own; empty for an inline clip.
  std::string clipPath;
  float speed = 1;
  std::string speedParameter;
  std::string cycleOffsetParameter;
  std::vector<AnimatorTransition> transitions;

  bool operator==(const AnimatorState& o) const;
};

// What a controller is made of: written by hand in code, or read from content.
struct AnimatorControllerData {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> anyStateTransitions;
  // Empty means the first state.
  std::string defaultState;

  AnimatorParameter& AddParameter(AnimatorParameter p) {
    parameters.push_back(std::move(p));
    return parameters.back();
  }
  AnimatorState& AddState(std::string stateName, std::shared_ptr<const AnimationClip> clip = {}) {
    AnimatorState s;
    s.name = std::move(stateName);
    s.clip = std::move(clip);
    states.push_back(std::move(s));
    return states.back();
  }
  // Null when there is no such state.
  AnimatorState* FindState(std::string_view stateName);

  bool operator==(const AnimatorControllerData&) const = default;
};

class AnimatorController {
 public:
  // The checked, ready-to-run form. Null when something does not add up (an unknown state or
  // parameter, a mode that does not fit a parameter's type, a transition that could fire on
  // every step); each fault is reported and logged as "source: where: what".
  static std::shared_ptr<const AnimatorController> Create(AnimatorControllerData data,
                                                          std::string_view source = "controller",
                                                          ContentReport* report = nullptr);
  // Clips named by path are loaded through AnimationClips.
  static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& json,
                                                            std::string_view source,
                                                            ContentReport* report = nullptr);
  // Data back to the authored form; clips from files stay references to them.
  static nlohmann::json ToJson(const AnimatorControllerData& data);
  nlohmann::json ToJson() const;
  static std::shared_ptr<AnimatorControllerData> DataFromJson(const nlohmann::json& json,
                                                              std::string_view source,
                                                              ContentReport* report = nullptr);

  const AnimatorControllerData& Data() const { return _data; }
  const std::string& Name() const { return _data.name; }
  int ParameterIndex(std::string_view name) const;
  int StateIndex(std::string_view name) const;
  int DefaultState() const { return _defaultState; }

  // The resolved form the animator runs on: names turned into indices.
  struct Condition {
    int parameter;
    ConditionMode mode;
    float threshold;
  };
  struct Transition {
    int to;
    std::vector<Condition> conditions;
    bool hasExitTime;
    float exitTime;
    float duration;
    float offset;
    bool canTransitionToSelf;
  };
  struct State {
    const AnimationClip* clip = nullptr;
    float length = 1;
    bool loop = true;
    float speed = 1;
    int speedParameter = -1;
    int cycleOffsetParameter = -1;
    std::vector<Transition> transitions;
    // The binding slot of each of the clip's tracks.
    std::vector<int> trackSlots;
  };
  const std::vector<State>& States() const { return _states; }
  const std::vector<Transition>& AnyStateTransitions() const { return _anyState; }
  // Every part some clip of the controller moves, by path, and which of its values.
  const std::vector<std::string>& SlotPaths() const { return _slotPaths; }
  const std::vector<uint8_t>& SlotChannels() const { return _slotChannels; }

 private:
  AnimatorController() = default;

  AnimatorControllerData _data;
  std::vector<State> _states;
  std::vector<Transition> _anyState;
  std::vector<std::string> _slotPaths;
  std::vector<uint8_t> _slotChannels;
  int _defaultState = -1;
};

// Controller files by resource path ("Animators/Carpet"), parsed once per resource root.
class AnimatorControllers {
 public:
  // Null when missing or malformed; the reason goes to `report` on every call and to the log
  // the first time.
  static std::shared_ptr<const AnimatorController> Load(std::string_view path,
                                                        ContentReport* report = nullptr);
  // Forgets parsed controllers and clips (tests that switch the resource root, reloads).
  static void ClearCache();
};

}  // namespace engine
