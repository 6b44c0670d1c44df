#pragma once
// Animation clips: keyframed local position, rotation and scale of the parts below an
// animator's object, each part named by its path from that object ("Body/Arm_L"; empty for
// the object itself), and events at authored times that tell the game a moment of the
// motion has come (the hit frame, the mouth closing, the end of the attack).
//
// Authored form (a file of its own, or inline in a controller):
//   {"name": "Attack", "length": 1.0, "loop": false,
//    "tracks": [{"path": "Body/Arm_L", "property": "euler", "interpolation": "Smooth",
//                "keys": [[0, 0, 0, 0], [0.4, -80, 0, 0], [1, 0, 0, 0]]}],
//    "events": [{"time": 0.4, "name": "Attack"},
//               {"time": 1.0, "name": "Spit", "int": 2, "float": 0.5, "string": "left"}]}
// Properties: "position", "scale" and "euler" (degrees) key [time, x, y, z]; "rotation"
// keys a quaternion [time, x, y, z, w]. Interpolation: "Linear" (the default), "Smooth"
// (tangents through the neighbouring keys, flat at the ends) or "Step" (holds each key).
// "length" defaults to the last key or event time; "loop" to false.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"
#include "engine/tween/curve.h"

namespace engine {

class Animator;
class AnimationClip;
struct ContentReport;

enum class AnimatedProperty : uint8_t { Position, EulerRotation, Rotation, Scale };
enum class KeyInterpolation : uint8_t { Linear, Smooth, Step };

// Which of a part's local values a property drives. Euler and quaternion tracks both drive
// the rotation, so one clip may not hold both for the same part.
enum AnimatedChannel : uint8_t {
  kChannelPosition = 1,
  kChannelRotation = 2,
  kChannelScale = 4,
};
AnimatedChannel ChannelOf(AnimatedProperty property);

struct AnimationKey {
  float time = 0;
  Vec4 value{0};  // x, y, z (and w for quaternions)
  bool operator==(const AnimationKey&) const = default;
};

class AnimationTrack {
 public:
  // Keys are kept in time order (equal times keep their order, which makes a jump).
  AnimationTrack(std::string path, AnimatedProperty property, std::vector<AnimationKey> keys,
                 KeyInterpolation interpolation = KeyInterpolation::Linear);

  static AnimationTrack Position(std::string path, const std::vector<std::pair<float, Vec3>>& keys,
                                 KeyInterpolation interpolation = KeyInterpolation::Linear);
  static AnimationTrack Euler(std::string path, const std::vector<std::pair<float, Vec3>>& keys,
                              KeyInterpolation interpolation = KeyInterpolation::Linear);
  static AnimationTrack Scale(std::string path, const std::vector<std::pair<float, Vec3>>& keys,
                              KeyInterpolation interpolation = KeyInterpolation::Linear);
  static AnimationTrack Rotation(std::string path, const std::vector<std::pair<float, Quat>>& keys,
                                 KeyInterpolation interpolation = KeyInterpolation::Linear);

  const std::string& Path() const { return _path; }
  AnimatedProperty Property() const { return _property; }
  AnimatedChannel Channel() const { return ChannelOf(_property); }
  KeyInterpolation Interpolation() const { return _interpolation; }
  const std::vector<AnimationKey>& Keys() const { return _keys; }

  // Position and scale tracks.
  Vec3 SampleVector(float time) const;
  // Euler and quaternion tracks.
  Quat SampleRotation(float time) const;

  bool operator==(const AnimationTrack& other) const {
    return _path == other._path && _property == other._property &&
           _interpolation == other._interpolation && _keys == other._keys;
  }

 private:
  void BuildCurves();

  std::string _path;
  AnimatedProperty _property;
  KeyInterpolation _interpolation;
  std::vector<AnimationKey> _keys;
  std::array<AnimationCurve, 4> _curves;
};

struct AnimationEvent {
  float time = 0;
  std::string name;
  int intParameter = 0;
  float floatParameter = 0;
  std::string stringParameter;
  // Filled in on the copy that is delivered: who raised it.
  const AnimationClip* clip = nullptr;
  Animator* animator = nullptr;

  bool operator==(const AnimationEvent& o) const {
    return time == o.time && name == o.name && intParameter == o.intParameter &&
           floatParameter == o.floatParameter && stringParameter == o.stringParameter;
  }
};

class AnimationClip {
 public:
  static constexpr float kMinLength = 1e-3f;

  AnimationClip() = default;
  // A length that is not a positive number becomes kMinLength, with a warning.
  AnimationClip(std::string name, float length, bool loop = false);

  const std::string& Name() const { return _name; }
  float Length() const { return _length; }
  bool Loop() const { return _loop; }
  void SetLoop(bool loop) { _loop = loop; }

  // A track for a part and channel already keyed replaces the old one; one without keys is
  // left out, with a warning.
  void AddTrack(AnimationTrack track);
  // Kept in time order (equal times in the order added); a time outside the clip is moved
  // to its nearer end, with a warning.
  void AddEvent(AnimationEvent event);
  void AddEvent(float time, std::string name) { AddEvent(AnimationEvent{time, std::move(name)}); }

  const std::vector<AnimationTrack>& Tracks() const { return _tracks; }
  const std::vector<AnimationEvent>& Events() const { return _events; }

  // Null on malformed content; every fault is reported (and logged) as "source: where: what".
  static std::shared_ptr<AnimationClip> FromJson(const nlohmann::json& json,
                                                 std::string_view source,
                                                 ContentReport* report = nullptr);
  nlohmann::json ToJson() const;

  bool operator==(const AnimationClip& o) const {
    return _name == o._name && _length == o._length && _loop == o._loop && _tracks == o._tracks &&
           _events == o._events;
  }

 private:
  std::string _name;
  float _length = 1;
  bool _loop = false;
  std::vector<AnimationTrack> _tracks;
  std::vector<AnimationEvent> _events;
};

// Clip files by resource path ("Animators/Clips/Bed_Attack"), parsed once per resource root.
class AnimationClips {
 public:
  // Null when missing or malformed; the reason goes to `report` on every call and to the log
  // the first time.
  static std::shared_ptr<const AnimationClip> Load(std::string_view path,
                                                   ContentReport* report = nullptr);
  static void ClearCache();
};

}  // namespace engine
