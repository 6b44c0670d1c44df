/*
 * Builds keyframed tracks and clips, samples them at a time, and converts clips to and from JSON.
 * A track keeps its authored keys and derives one curve per component from them once, in its
 * constructor; sampling reads only the curves, while comparing and writing back use the keys.
 * Reading a clip collects faults across the whole document and gives a clip only when no error was
 * counted. Clip files come through one shared cache, which hands out read-only clips and remembers
 * failures until it is cleared.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/anim/anim_json.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"

namespace engine {

using animdetail::ContentReader;
using animdetail::FloatJson;
using animdetail::Where;
using animdetail::WhereIndex;
using nlohmann::json;

namespace {

// One table serves both directions: FromJson searches it by name and ToJson by value, so a
// property added here is read and written under the same word.
struct PropertyName {
  std::string_view name;
  AnimatedProperty property;
};
constexpr PropertyName kPropertyNames[] = {
    {"position", AnimatedProperty::Position},
    {"euler", AnimatedProperty::EulerRotation},
    {"rotation", AnimatedProperty::Rotation},
    {"scale", AnimatedProperty::Scale},
};

// Searched by name when reading and by value when writing, like the property table.
struct InterpolationName {
  std::string_view name;
  KeyInterpolation interpolation;
};
constexpr InterpolationName kInterpolationNames[] = {
    {"Linear", KeyInterpolation::Linear},
    {"Smooth", KeyInterpolation::Smooth},
    {"Step", KeyInterpolation::Step},
};

// A quaternion fills all four floats of a key's value; the other properties use three and leave w
// at 0. The count also fixes the JSON form of a key: time plus components, so 5 entries for a
// rotation and 4 for the rest.
int ComponentsOf(AnimatedProperty p) { return p == AnimatedProperty::Rotation ? 4 : 3; }

std::string_view NameOf(AnimatedProperty p) {
  for (const PropertyName& n : kPropertyNames)
    if (n.property == p) return n.name;
  // Reached only by a value that is not in the table; each enumerator has its entry.
  return "position";
}

std::string_view NameOf(KeyInterpolation i) {
  for (const InterpolationName& n : kInterpolationNames)
    if (n.interpolation == i) return n.name;
  // Reached only by a value that is not in the table, as above.
  return "Linear";
}

// Change per second of component c between two keys. From 0 at 0 s to -80 at 0.4 s it is -200. Two
// keys at the same time, which are allowed and make a jump, give 0 instead of a division by zero.
float Slope(const AnimationKey& a, const AnimationKey& b, int c) {
  const float dt = b.time - a.time;
  return dt > 0 ? (b.value[c] - a.value[c]) / dt : 0.0f;
}

// The Vec4 holds x, y, z, w, but the quaternion constructor takes w first. A length too close to
// zero to divide by gives the identity.
Quat ToQuat(const Vec4& v) {
  Quat q(v.w, v.x, v.y, v.z);
  const float len = glm::length(q);
  return len > 1e-12f ? q / len : QuatIdentity();
}

}  // namespace

AnimatedChannel ChannelOf(AnimatedProperty property) {
  switch (property) {
    case AnimatedProperty::Position:
      return kChannelPosition;
    case AnimatedProperty::EulerRotation:
    case AnimatedProperty::Rotation:
      return kChannelRotation;
    case AnimatedProperty::Scale:
      return kChannelScale;
  }
  // Only a value outside the enumeration gets here. As the switch has no default, a compiler can
  // point out an enumerator added without a case.
  return kChannelPosition;
}

AnimationTrack::AnimationTrack(std::string path, AnimatedProperty property,
                               std::vector<AnimationKey> keys, KeyInterpolation interpolation)
    : _path(std::move(path)),
      _property(property),
      _interpolation(interpolation),
      _keys(std::move(keys)) {
  // Sorting has to come first: both the sign pass below and BuildCurves compare each key with its
  // neighbours in time.
  std::stable_sort(_keys.begin(), _keys.end(),
                   [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
  if (_property == AnimatedProperty::Rotation) {
    // Unit length, and each key on the same side as the one before, so that blending the
    // components goes the short way round.
    // Keys already of unit length stay exactly as given, so that content written back
    // reads the same again.
    for (size_t i = 0; i < _keys.size(); ++i) {
      Vec4& v = _keys[i].value;
      if (std::fabs(glm::length(v) - 1.0f) > 1e-5f) {
        const Quat q = ToQuat(v);
        v = Vec4(q.x, q.y, q.z, q.w);
      }
      // A quaternion and its negative are the same rotation, so flipping changes no pose. The
      // comparison is with the key before as already adjusted, so a flip carries on: after w = 1,
      // a key with w = -1 is flipped, and a following key near w = -1 is then flipped too.
      if (i > 0 && glm::dot(v, _keys[i - 1].value) < 0) v = -v;
    }
  }
  BuildCurves();
}

// Gives each component a curve of its own, all with the same key times. Only a quaternion track
// fills the fourth curve. The curves are derived data and must be rebuilt if the keys ever change.
void AnimationTrack::BuildCurves() {
  const int components = ComponentsOf(_property);
  const float inf = std::numeric_limits<float>::infinity();
  const size_t n = _keys.size();
  for (int c = 0; c < components; ++c) {
    std::vector<Keyframe> frames(n);
    for (size_t i = 0; i < n; ++i) {
      Keyframe& f = frames[i];
      f.time = _keys[i].time;
      f.value = _keys[i].value[c];
      switch (_interpolation) {
        case KeyInterpolation::Linear:
          // Both tangents of a segment equal its slope: the Hermite segment is the line.
          f.inTangent = i > 0 ? Slope(_keys[i - 1], _keys[i], c) : 0.0f;
          // The outer tangents of the first and last key border no segment, so the 0 there changes
          // nothing between the keys.
          f.outTangent = i + 1 < n ? Slope(_keys[i], _keys[i + 1], c) : 0.0f;
          break;
        case KeyInterpolation::Smooth: {
          float t = 0;
          // The slope runs from the key before to the key after, ignoring the key's own value.
          // With 0 at 0 s, -80 at 0.4 s and 0 at 1 s, the middle key gets (0 - 0) / 1 = 0, so the
          // motion turns round smoothly at its peak. The first and last key lack a neighbour and
          // stay flat.
          if (i > 0 && i + 1 < n) t = Slope(_keys[i - 1], _keys[i + 1], c);
          f.inTangent = f.outTangent = t;
          break;
        }
        case KeyInterpolation::Step:
          // Step relies on the curve reading an infinite tangent as a hold; put into the ordinary
          // Hermite formula it would give no finite value.
          f.inTangent = f.outTangent = inf;
          break;
      }
    }
    _curves[c] = AnimationCurve(std::move(frames));
  }
}

// The padding w is 0, the same as FromJson leaves it. Keys are compared with all four floats, so
// another padding would make otherwise equal tracks differ.
AnimationTrack AnimationTrack::Position(std::string path,
                                        const std::vector<std::pair<float, Vec3>>& keys,
                                        KeyInterpolation interpolation) {
  std::vector<AnimationKey> k;
  k.reserve(keys.size());
  for (const auto& [t, v] : keys) k.push_back({t, Vec4(v, 0)});
  return AnimationTrack(std::move(path), AnimatedProperty::Position, std::move(k), interpolation);
}

// The angles are blended one by one as plain numbers. Keys at 0 and 350 degrees therefore turn the
// long way, through 175, and never take the short 10 degrees back.
AnimationTrack AnimationTrack::Euler(std::string path,
                                     const std::vector<std::pair<float, Vec3>>& keys,
                                     KeyInterpolation interpolation) {
  std::vector<AnimationKey> k;
  k.reserve(keys.size());
  for (const auto& [t, v] : keys) k.push_back({t, Vec4(v, 0)});
  return AnimationTrack(std::move(path), AnimatedProperty::EulerRotation, std::move(k),
                        interpolation);
}

AnimationTrack AnimationTrack::Scale(std::string path,
                                     const std::vector<std::pair<float, Vec3>>& keys,
                                     KeyInterpolation interpolation) {
  std::vector<AnimationKey> k;
  k.reserve(keys.size());
  for (const auto& [t, v] : keys) k.push_back({t, Vec4(v, 0)});
  return AnimationTrack(std::move(path), AnimatedProperty::Scale, std::move(k), interpolation);
}

// Stores the quaternion in x, y, z, w order, the order ToQuat and the JSON keys use. The
// constructor then fixes length and sign.
AnimationTrack AnimationTrack::Rotation(std::string path,
                                        const std::vector<std::pair<float, Quat>>& keys,
                                        KeyInterpolation interpolation) {
  std::vector<AnimationKey> k;
  k.reserve(keys.size());
  for (const auto& [t, q] : keys) k.push_back({t, Vec4(q.x, q.y, q.z, q.w)});
  return AnimationTrack(std::move(path), AnimatedProperty::Rotation, std::move(k), interpolation);
}

// Reads just the first three curves. On a quaternion track that would be x, y, z without w, so
// callers pick the sampling method by property, as Animator::SamplePose does.
Vec3 AnimationTrack::SampleVector(float time) const {
  return Vec3(_curves[0].Evaluate(time), _curves[1].Evaluate(time), _curves[2].Evaluate(time));
}

// Euler angles are turned into a quaternion after sampling. Quaternion components are blended
// separately, which shortens the result between keys: halfway from (0, 0, 0, 1) to (0, 0, 1, 0)
// lies (0, 0, 0.5, 0.5) with length 0.71, and ToQuat brings it back to 1.
Quat AnimationTrack::SampleRotation(float time) const {
  if (_property == AnimatedProperty::EulerRotation) return QuatFromEuler(SampleVector(time));
  return ToQuat(Vec4(_curves[0].Evaluate(time), _curves[1].Evaluate(time),
                     _curves[2].Evaluate(time), _curves[3].Evaluate(time)));
}

AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : _name(std::move(name)), _length(length), _loop(loop) {
  // The test for a finite number is needed beside the comparison, since infinity would pass the
  // latter. AddEvent clamps event times to this length and so counts on it being usable.
  if (!(std::isfinite(length) && length >= kMinLength)) {
    Log::Warning(Format("Animation clip \"{0}\": length {1} is not a positive time; using {2}",
                        _name, length, kMinLength));
    _length = kMinLength;
  }
}

void AnimationClip::AddTrack(AnimationTrack track) {
  if (track.Keys().empty()) {
    // It would pose its part at zero (a scale of nothing) rather than leave it be.
    Log::Warning(Format("Animation clip \"{0}\": a track of \"{1}\" without keys is left out",
                        _name, track.Path()));
    return;
  }
  for (AnimationTrack& t : _tracks) {
    // Matched by channel rather than property, so a quaternion track replaces an Euler track of
    // the same part. The new track takes the old one's place in the list, which keeps one track
    // per path and channel.
    if (t.Path() == track.Path() && t.Channel() == track.Channel()) {
      t = std::move(track);
      return;
    }
  }
  _tracks.push_back(std::move(track));
}

void AnimationClip::AddEvent(AnimationEvent event) {
  // The negated form also catches a time that is not a number. Such a time fails the next
  // comparison as well and lands at 0. In a clip of 1 s, 1.2 moves to 1 and -0.5 to 0.
  if (!(event.time >= 0 && event.time <= _length)) {
    const float moved = event.time > _length ? _length : 0.0f;
    Log::Warning(
        Format("Animation clip \"{0}\": event \"{1}\" at {2} lies outside the clip; "
               "moved to {3}",
               _name, event.name, event.time, moved));
    event.time = moved;
  }
  // An event passed on from a listener may still name the clip and animator that raised it. Stored
  // events carry neither; the animator fills them in on the copy it delivers.
  event.clip = nullptr;
  event.animator = nullptr;
  // Inserting after all events of the same time keeps the order they were added in. The animator
  // walks this list forwards or backwards and relies on it being sorted.
  auto at = std::upper_bound(_events.begin(), _events.end(), event.time,
                             [](float t, const AnimationEvent& e) { return t < e.time; });
  _events.insert(at, std::move(event));
}

// A fault does not end the reading: the broken track or event is skipped and the next one is
// looked at, so one run reports as much as it can. The error count, checked once before the clip
// is built, then turns the whole result into null.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(const json& in, std::string_view source,
                                                       ContentReport* report) {
  ContentReader r(source, report);
  if (!in.is_object()) {
    r.Error("", "an animation clip is an object with \"tracks\" and \"events\"");
    return nullptr;
  }
  r.CheckKeys(in, "", {"name", "length", "loop", "tracks", "events"});
  std::string name;
  bool loop = false;
  float length = -1;
  r.String(in, "name", "", name);
  r.Bool(in, "loop", "", loop);
  // Asked separately because Float also returns true for a missing optional key, leaving the -1 in
  // place.
  const bool hasLength = in.contains("length");
  if (r.Float(in, "length", "", length) && hasLength && !(length >= kMinLength)) {
    r.Error("", Format("\"length\" must be a positive time of at least {0} s, not {1}", kMinLength,
                       length));
  }

  std::vector<AnimationTrack> tracks;
  // The latest time of any accepted key or event, used as the length when none is given.
  float lastTime = 0;
  if (auto it = in.find("tracks"); it != in.end()) {
    if (!it->is_array()) {
      r.Error("", "\"tracks\" must be a list");
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        const json& t = (*it)[i];
        std::string where = WhereIndex("", "tracks", i);
        if (!t.is_object()) {
          r.Error(where, "a track is an object with \"path\", \"property\" and \"keys\"");
          continue;
        }
        r.CheckKeys(t, where, {"path", "property", "interpolation", "keys"});
        std::string path, propertyName, interpolationName = "Linear";
        // Stops at the first field that fails. A missing path stays empty and means the animator's
        // own object; a missing interpolation stays Linear.
        bool ok = r.String(t, "path", where, path) &&
                  r.String(t, "property", where, propertyName, true) &&
                  r.String(t, "interpolation", where, interpolationName);
        if (!ok) continue;
        where = WhereIndex("", "tracks", i, path);
        const PropertyName* property = nullptr;
        for (const PropertyName& n : kPropertyNames)
          if (n.name == propertyName) property = &n;
        if (!property) {
          r.Error(where, Format("unknown property \"{0}\" (known: position, euler, rotation, "
                                "scale)",
                                propertyName));
          continue;
        }
        const InterpolationName* interpolation = nullptr;
        for (const InterpolationName& n : kInterpolationNames)
          if (n.name == interpolationName) interpolation = &n;
        if (!interpolation) {
          r.Error(where, Format("unknown interpolation \"{0}\" (known: Linear, Smooth, Step)",
                                interpolationName));
          continue;
        }
        auto keysIt = t.find("keys");
        if (keysIt == t.end() || !keysIt->is_array() || keysIt->empty()) {
          r.Error(where, "\"keys\" must be a list of at least one key");
          continue;
        }
        const int components = ComponentsOf(property->property);
        std::vector<AnimationKey> keys;
        // A bad key drops the whole track, but only after the remaining keys were checked too.
        bool keysOk = true;
        for (size_t k = 0; k < keysIt->size(); ++k) {
          const json& key = (*keysIt)[k];
          const std::string keyWhere = WhereIndex(where, "keys", k);
          if (!key.is_array() || key.size() != static_cast<size_t>(components + 1)) {
            r.Error(keyWhere,
                    components == 4 ? "a key is [time, x, y, z, w]" : "a key is [time, x, y, z]");
            keysOk = false;
            continue;
          }
          AnimationKey ak;
          bool numbers = ContentReader::ToFloat(key[0], ak.time);
          for (int c = 0; c < components; ++c)
            numbers = numbers && ContentReader::ToFloat(key[c + 1], ak.value[c]);
          if (!numbers) {
            r.Error(keyWhere, "every entry of a key must be a finite number");
            keysOk = false;
            continue;
          }
          // Equal times pass, since they make a jump. The constructor would sort keys that run
          // backwards without a word; in authored content they are taken for a mistake.
          if (!keys.empty() && ak.time < keys.back().time) {
            r.Error(keyWhere, Format("time {0} comes before the previous key's {1}", ak.time,
                                     keys.back().time));
            keysOk = false;
            continue;
          }
          // Refused here because the constructor would quietly turn a zero quaternion into the
          // identity.
          if (components == 4 && glm::length(ak.value) < 1e-6f) {
            r.Error(keyWhere, "a rotation key needs a quaternion of non-zero length");
            keysOk = false;
            continue;
          }
          keys.push_back(ak);
        }
        if (!keysOk) continue;
        AnimatedChannel channel = ChannelOf(property->property);
        bool duplicate = false;
        for (const AnimationTrack& other : tracks)
          duplicate = duplicate || (other.Path() == path && other.Channel() == channel);
        if (duplicate) {
          // The earlier track may have used the other rotation property, so the message names the
          // channel they share instead of this track's property.
          r.Error(where, Format("the {0} of \"{1}\" is keyed by an earlier track already",
                                channel == kChannelRotation ? "rotation" : propertyName, path));
          continue;
        }
        // Has to be read before the next statement moves the keys away.
        lastTime = std::max(lastTime, keys.back().time);
        tracks.emplace_back(std::move(path), property->property, std::move(keys),
                            interpolation->interpolation);
      }
    }
  }

  std::vector<AnimationEvent> events;
  if (auto it = in.find("events"); it != in.end()) {
    if (!it->is_array()) {
      r.Error("", "\"events\" must be a list");
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        const json& e = (*it)[i];
        std::string where = WhereIndex("", "events", i);
        if (!e.is_object()) {
          r.Error(where, "an event is an object with \"time\" and \"name\"");
          continue;
        }
        r.CheckKeys(e, where, {"time", "name", "int", "float", "string"});
        AnimationEvent ev;
        bool ok = r.String(e, "name", where, ev.name, true);
        if (ok) where = WhereIndex("", "events", i, ev.name);
        // Here ok stands after the call, so every field is read and reported even when an earlier
        // one has failed.
        ok = r.Float(e, "time", where, ev.time, true) && ok;
        ok = r.Int(e, "int", where, ev.intParameter) && ok;
        ok = r.Float(e, "float", where, ev.floatParameter) && ok;
        ok = r.String(e, "string", where, ev.stringParameter) && ok;
        if (!ok) continue;
        if (ev.name.empty()) {
          r.Error(where, "an event needs a name");
          continue;
        }
        if (ev.time < 0) {
          r.Error(where, Format("time {0} is before the start of the clip", ev.time));
          continue;
        }
        lastTime = std::max(lastTime, ev.time);
        events.push_back(std::move(ev));
      }
    }
  }

  // With keys up to 1 s and an event at 1.2 s the length becomes 1.2. The error is held back if
  // something has failed already, because skipped tracks and events also leave the last time too
  // short.
  if (!hasLength) {
    length = lastTime;
    if (length < kMinLength && !r.Failed())
      r.Error("", "\"length\" is missing and no key or event gives one");
  }
  // A length already refused is not used as a limit; otherwise events would be reported for a
  // fault that is not theirs.
  if (hasLength && length >= kMinLength) {
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].time > length) {
        r.Error(WhereIndex("", "events", i, events[i].name),
                Format("time {0} is after the end of the clip ({1} s)", events[i].time, length));
      }
    }
  }
  if (r.Failed()) return nullptr;

  // Tracks go straight into the list, as empty and duplicate ones were refused above. Events go
  // through AddEvent to be sorted; their times lie within the length by now, so none is moved.
  auto clip = std::make_shared<AnimationClip>(std::move(name), length, loop);
  for (AnimationTrack& t : tracks) clip->_tracks.push_back(std::move(t));
  for (AnimationEvent& e : events) clip->AddEvent(std::move(e));
  return clip;
}

// Parameters at 0 or empty are left out of events, and FromJson gives them the same defaults back.
// Length, loop and interpolation are written even when they equal their defaults.
json AnimationClip::ToJson() const {
  json tracks = json::array();
  for (const AnimationTrack& t : _tracks) {
    const int components = ComponentsOf(t.Property());
    json keys = json::array();
    for (const AnimationKey& k : t.Keys()) {
      json key = json::array({FloatJson(k.time)});
      for (int c = 0; c < components; ++c) key.push_back(FloatJson(k.value[c]));
      keys.push_back(std::move(key));
    }
    // The JSON library turns a braced list into an object when each element is a pair that starts
    // with a string, and into an array otherwise.
    tracks.push_back({{"path", t.Path()},
                      {"property", NameOf(t.Property())},
                      {"interpolation", NameOf(t.Interpolation())},
                      {"keys", std::move(keys)}});
  }
  json events = json::array();
  for (const AnimationEvent& e : _events) {
    json ev = {{"time", FloatJson(e.time)}, {"name", e.name}};
    if (e.intParameter != 0) ev["int"] = e.intParameter;
    if (e.floatParameter != 0) ev["float"] = FloatJson(e.floatParameter);
    if (!e.stringParameter.empty()) ev["string"] = e.stringParameter;
    events.push_back(std::move(ev));
  }
  return {{"name", _name},
          {"length", FloatJson(_length)},
          {"loop", _loop},
          {"tracks", std::move(tracks)},
          {"events", std::move(events)}};
}

namespace {

// Created on first use, so it does not depend on the order in which static objects are set up. A
// null from the parse function is what the cache records as a failure.
animdetail::CachedContent<AnimationClip>& ClipCache() {
  static animdetail::CachedContent<AnimationClip> cache(
      "Animation clip", [](const json& j, const std::string& file, ContentReport* report) {
        return std::shared_ptr<const AnimationClip>(AnimationClip::FromJson(j, file, report));
      });
  return cache;
}

}  // namespace

// Since failures are cached too, a file corrected on disk is not seen until ClearCache.
std::shared_ptr<const AnimationClip> AnimationClips::Load(std::string_view path,
                                                          ContentReport* report) {
  return ClipCache().Load(path, report);
}

// Clips already handed out live on through their shared pointers. Loading the same path afterwards
// gives a new object, so the pointers may differ for equal content.
void AnimationClips::ClearCache() { ClipCache().Clear(); }

}  // namespace engine
