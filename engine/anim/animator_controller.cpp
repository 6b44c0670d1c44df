/*
 * Turns animator controllers from authored JSON or hand-built data into a checked form with names
 * resolved to indices, and writes them back to JSON. JSON passes through two stages: DataFromJson
 * checks its shape and loads the clips, then Create checks names, types and ranges and builds the
 * states, transitions and binding slots that animators run on. Both stages carry on past a faulty
 * entry so that one run can report several faults, and both return null if there was an error. The
 * finished controller is shared as const and keeps the data whose clips its resolved states point
 * to. Loading by resource path goes through one cache, which is cleared together with the clip
 * cache.
 */
#include "engine/anim/animator_controller.h"

#include <cmath>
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

// DataFromJson finds a type by comparing the authored text with ToString of each entry here. A new
// enumerator has to be added to this list as well, or content that uses it is refused as unknown;
// the same goes for the modes below.
constexpr AnimatorParameterType kParameterTypes[] = {
    AnimatorParameterType::Float, AnimatorParameterType::Int, AnimatorParameterType::Bool,
    AnimatorParameterType::Trigger};
constexpr ConditionMode kModes[] = {ConditionMode::If,      ConditionMode::IfNot,
                                    ConditionMode::Greater, ConditionMode::Less,
                                    ConditionMode::Equals,  ConditionMode::NotEqual};

// Decides which comparisons make sense for a parameter type; Create refuses a condition when this
// returns false. For example, IfNot fits a Bool but not a Trigger, and If does not fit an Int,
// which has to be compared with a threshold.
bool ModeFits(ConditionMode mode, AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Bool:
      return mode == ConditionMode::If || mode == ConditionMode::IfNot;
    case AnimatorParameterType::Trigger:
      return mode == ConditionMode::If;
    case AnimatorParameterType::Float:
      // Equality on a float that the game computes would hold by accident, if ever.
      return mode == ConditionMode::Greater || mode == ConditionMode::Less;
    case AnimatorParameterType::Int:
      return mode == ConditionMode::Greater || mode == ConditionMode::Less ||
             mode == ConditionMode::Equals || mode == ConditionMode::NotEqual;
  }
  return false;
}

// An empty owner stands for the any-state list, otherwise it is the state's own place. The result
// has the same form as the place readTransitions builds, so a fault found in Create and one found
// while reading name a transition alike.
std::string TransitionWhere(const std::string& owner, size_t index, const AnimatorTransition& t) {
  return WhereIndex(owner, owner.empty() ? "anyState" : "transitions", index) +
         Format(" (to \"{0}\")", t.to);
}

}  // namespace

// These names are also the spelling used in content: ToJson writes them and DataFromJson matches
// against them. Changing one makes existing files that use it unreadable. The same holds for the
// condition modes.
const char* ToString(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float:
      return "Float";
    case AnimatorParameterType::Int:
      return "Int";
    case AnimatorParameterType::Bool:
      return "Bool";
    case AnimatorParameterType::Trigger:
      return "Trigger";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from a stray
  // integer.
  return "Float";
}

const char* ToString(ConditionMode mode) {
  switch (mode) {
    case ConditionMode::If:
      return "If";
    case ConditionMode::IfNot:
      return "IfNot";
    case ConditionMode::Greater:
      return "Greater";
    case ConditionMode::Less:
      return "Less";
    case ConditionMode::Equals:
      return "Equals";
    case ConditionMode::NotEqual:
      return "NotEqual";
  }
  return "If";
}

bool AnimatorState::operator==(const AnimatorState& o) const {
  // Clips are equal when they are the same object, both null, or equal in content. The null tests
  // come before the dereference, so a state with a clip and one without compare as different. A
  // memberwise default would compare only the pointers and tell apart two separately parsed copies
  // of one clip.
  const bool sameClip = clip == o.clip || (clip && o.clip && *clip == *o.clip);
  return sameClip && name == o.name && clipPath == o.clipPath && speed == o.speed &&
         speedParameter == o.speedParameter && cycleOffsetParameter == o.cycleOffsetParameter &&
         transitions == o.transitions;
}

// The pointer leads into the states vector, so adding a state may leave it dangling. With
// duplicate names, which Create refuses later, the first one is found.
AnimatorState* AnimatorControllerData::FindState(std::string_view stateName) {
  for (AnimatorState& s : states)
    if (s.name == stateName) return &s;
  return nullptr;
}

// A linear search that returns -1 when nothing matches. The index is the position in the authored
// list, which is also what resolved conditions and the speed and cycle offset parameters store.
int AnimatorController::ParameterIndex(std::string_view name) const {
  for (size_t i = 0; i < _data.parameters.size(); ++i)
    if (_data.parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

// Searches the authored states, not the resolved ones, so Create can use it before _states is
// filled. The index fits both lists because they have the same order and size.
int AnimatorController::StateIndex(std::string_view name) const {
  for (size_t i = 0; i < _data.states.size(); ++i)
    if (_data.states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Takes the data over, checks it and resolves it in a single pass, collecting errors along the
// way. Since faults do not stop the pass, each step has to cope with data that an earlier step has
// already found wrong; the half-built controller is dropped at the end.
std::shared_ptr<const AnimatorController> AnimatorController::Create(AnimatorControllerData data,
                                                                     std::string_view source,
                                                                     ContentReport* report) {
  ContentReader r(source, report);
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<AnimatorController> c(new AnimatorController());
  c->_data = std::move(data);
  // The argument has been moved from by now, so everything below reads through this reference to
  // the controller's own copy.
  const AnimatorControllerData& d = c->_data;

  for (size_t i = 0; i < d.parameters.size(); ++i) {
    const AnimatorParameter& p = d.parameters[i];
    const std::string where = WhereIndex("", "parameters", i, p.name);
    if (p.name.empty()) r.Error(where, "a parameter needs a name");
    // Only earlier entries are compared, so the later duplicate gets the blame and the first does
    // not. Three parameters of one name give three errors: one for the second and two for the
    // third. Empty names are left out because they have their own error.
    for (size_t j = 0; j < i; ++j)
      if (!p.name.empty() && d.parameters[j].name == p.name)
        r.Error(where, "another parameter has this name already");
    if (p.type == AnimatorParameterType::Float && !std::isfinite(p.defaultFloat))
      r.Error(where, "the default must be a finite number");
    if (p.type == AnimatorParameterType::Trigger && p.defaultBool)
      r.Error(where, "a trigger starts unset; it cannot have a default");
  }

  if (d.states.empty()) r.Error("", "a controller needs at least one state");
  for (size_t i = 0; i < d.states.size(); ++i) {
    const AnimatorState& s = d.states[i];
    const std::string where = WhereIndex("", "states", i, s.name);
    if (s.name.empty()) r.Error(where, "a state needs a name");
    for (size_t j = 0; j < i; ++j)
      if (!s.name.empty() && d.states[j].name == s.name)
        r.Error(where, "another state has this name already");
  }
  // The first state is the default unless one is named. The -1 for an empty list does not reach a
  // caller, as having no states is an error already.
  c->_defaultState = d.states.empty() ? -1 : 0;
  if (!d.defaultState.empty()) {
    c->_defaultState = c->StateIndex(d.defaultState);
    if (c->_defaultState < 0)
      r.Error("", Format("the default state \"{0}\" is not one of the states", d.defaultState));
  }

  // Resolves an optional parameter name to an index. An empty name gives -1 without an error,
  // meaning that no parameter is used; an unknown name or one of another type also gives -1, but
  // with an error that makes Create fail.
  auto floatParameter = [&](const std::string& name, std::string_view key,
                            const std::string& where) {
    if (name.empty()) return -1;
    int index = c->ParameterIndex(name);
    if (index < 0) {
      r.Error(where, Format("{0} \"{1}\" is not a parameter", key, name));
    } else if (d.parameters[index].type != AnimatorParameterType::Float) {
      r.Error(where, Format("{0} \"{1}\" must be a Float parameter, not {2}", key, name,
                            ToString(d.parameters[index].type)));
      index = -1;
    }
    return index;
  };

  // Fills `out` from one authored transition, for a state's own list as well as the any-state
  // list. Transition has no default values for its numbers and flags, so each of them must be
  // assigned here.
  auto compile = [&](const AnimatorTransition& t, const std::string& where, bool anyState,
                     Transition& out) {
    // The target may stand later in the list than the state being compiled, because the lookup
    // goes through the authored states.
    out.to = c->StateIndex(t.to);
    if (out.to < 0) r.Error(where, Format("\"{0}\" is not one of the states", t.to));
    out.hasExitTime = t.hasExitTime;
    out.exitTime = t.exitTime;
    out.duration = t.duration;
    out.offset = t.offset;
    out.canTransitionToSelf = t.canTransitionToSelf;
    // The isfinite test is needed beside the range test: NaN compares false with everything and
    // would pass `< 0`. An exit time has no upper limit, so 2.5 is accepted, while an offset has
    // to stay within one loop.
    if (!std::isfinite(t.exitTime) || t.exitTime < 0)
      r.Error(where, "the exit time must be a normalised time of 0 or more");
    if (!std::isfinite(t.duration) || t.duration < 0)
      r.Error(where, "the duration must be 0 or more seconds");
    if (!std::isfinite(t.offset) || t.offset < 0 || t.offset > 1)
      r.Error(where, "the offset must be a normalised time from 0 to 1");
    if (anyState && t.hasExitTime)
      r.Error(where, "a transition from any state has no state of its own to wait on");
    // Together with the check above, this means that an any-state transition needs at least one
    // condition, as an exit time cannot stand in for it.
    if (t.conditions.empty() && !t.hasExitTime)
      r.Error(where, "with neither a condition nor an exit time it would fire on every step");
    // A condition that is skipped below has always raised an error first. Create then returns
    // null, so no transition gets to run with one of its conditions missing, which would make it
    // fire too easily.
    for (size_t k = 0; k < t.conditions.size(); ++k) {
      const AnimatorCondition& cond = t.conditions[k];
      const std::string cw = WhereIndex(where, "conditions", k, cond.parameter);
      Condition cc{c->ParameterIndex(cond.parameter), cond.mode, cond.threshold};
      if (cc.parameter < 0) {
        r.Error(cw, Format("\"{0}\" is not a parameter", cond.parameter));
        continue;
      }
      const AnimatorParameterType type = d.parameters[cc.parameter].type;
      if (!ModeFits(cond.mode, type)) {
        r.Error(cw, Format("the mode {0} does not apply to the {1} parameter \"{2}\"",
                           ToString(cond.mode), ToString(type), cond.parameter));
        continue;
      }
      if (!std::isfinite(cond.threshold)) {
        r.Error(cw, "the threshold must be a finite number");
        continue;
      }
      // Only the equality modes need a whole number. "Equals 2.5" is refused, since floor gives 2
      // and the two differ, but "Greater 2.5" is allowed and holds for an Int of 3 or more.
      if (type == AnimatorParameterType::Int && cond.threshold != std::floor(cond.threshold) &&
          (cond.mode == ConditionMode::Equals || cond.mode == ConditionMode::NotEqual)) {
        r.Error(cw, Format("an Int parameter never equals {0}", cond.threshold));
        continue;
      }
      out.conditions.push_back(cc);
    }
  };

  for (size_t i = 0; i < d.anyStateTransitions.size(); ++i) {
    Transition t;
    compile(d.anyStateTransitions[i], TransitionWhere("", i, d.anyStateTransitions[i]), true, t);
    c->_anyState.push_back(std::move(t));
  }

  // Sized once before the loop, so the reference to each state stays valid and each resolved state
  // has the index of its authored one.
  c->_states.resize(d.states.size());
  for (size_t i = 0; i < d.states.size(); ++i) {
    const AnimatorState& s = d.states[i];
    State& cs = c->_states[i];
    const std::string where = WhereIndex("", "states", i, s.name);
    // A borrowed pointer: the shared pointer in _data keeps the clip alive for as long as the
    // controller exists. Anyone who copies it out has to hold on to the controller too.
    cs.clip = s.clip.get();
    cs.length = s.clip ? s.clip->Length() : 1.0f;
    cs.loop = s.clip ? s.clip->Loop() : true;
    cs.speed = s.speed;
    // Zero and negative speeds pass; only infinities and NaN are refused.
    if (!std::isfinite(s.speed)) r.Error(where, "the speed must be a finite number");
    cs.speedParameter = floatParameter(s.speedParameter, "the speed parameter", where);
    cs.cycleOffsetParameter =
        floatParameter(s.cycleOffsetParameter, "the cycle offset parameter", where);
    for (size_t k = 0; k < s.transitions.size(); ++k) {
      Transition t;
      compile(s.transitions[k], TransitionWhere(where, k, s.transitions[k]), false, t);
      cs.transitions.push_back(std::move(t));
    }
    if (!s.clip) continue;
    // Gives each distinct path one slot, shared by all clips of the controller, and merges the
    // channels the clips use on it. If the first clip moves "Body" and "Arm" and the second only
    // "Arm", the slots are Body 0 and Arm 1, and trackSlots is {0, 1} for the first state and {1}
    // for the second.
    for (const AnimationTrack& track : s.clip->Tracks()) {
      int slot = -1;
      for (size_t k = 0; k < c->_slotPaths.size(); ++k)
        if (c->_slotPaths[k] == track.Path()) slot = static_cast<int>(k);
      if (slot < 0) {
        slot = static_cast<int>(c->_slotPaths.size());
        c->_slotPaths.push_back(track.Path());
        c->_slotChannels.push_back(0);
      }
      c->_slotChannels[slot] |= track.Channel();
      // One entry per track, in track order, so trackSlots[k] belongs to Tracks()[k]. A path seen
      // before still needs its entry here.
      cs.trackSlots.push_back(slot);
    }
  }

  if (r.Failed()) return nullptr;
  return c;
}

// Reads the authored form without checking that names refer to anything; a transition to an
// unknown state gets through here and is caught by Create. Faulty entries are left out and reading
// goes on, but an error anywhere makes the result null, so a shortened list is not handed out.
std::shared_ptr<AnimatorControllerData> AnimatorController::DataFromJson(const json& in,
                                                                         std::string_view source,
                                                                         ContentReport* report) {
  ContentReader r(source, report);
  if (!in.is_object()) {
    r.Error("", "an animator controller is an object with \"parameters\" and \"states\"");
    return nullptr;
  }
  // This list has to name each key that is read from the object. A new key must be added in both
  // places, here and in the CheckKeys calls further down.
  r.CheckKeys(in, "", {"name", "parameters", "states", "anyState", "defaultState"});
  auto data = std::make_shared<AnimatorControllerData>();
  r.String(in, "name", "", data->name);
  r.String(in, "defaultState", "", data->defaultState);

  // A missing key counts as an empty list, while a value of another kind, null included, is an
  // error. Either way callers get an array they can loop over. The empty one is static because its
  // address is returned.
  auto list = [&](const json& owner, std::string_view key, std::string_view where) {
    static const json kEmpty = json::array();
    auto it = owner.find(key);
    if (it == owner.end()) return &kEmpty;
    if (!it->is_array()) {
      r.Error(where, Format("\"{0}\" must be a list", key));
      return &kEmpty;
    }
    return &*it;
  };

  const json& params = *list(in, "parameters", "");
  for (size_t i = 0; i < params.size(); ++i) {
    const json& p = params[i];
    std::string where = WhereIndex("", "parameters", i);
    if (!p.is_object()) {
      r.Error(where, "a parameter is an object with \"name\" and \"type\"");
      continue;
    }
    r.CheckKeys(p, where, {"name", "type", "default"});
    AnimatorParameter ap;
    std::string type;
    if (!r.String(p, "name", where, ap.name, true)) continue;
    where = WhereIndex("", "parameters", i, ap.name);
    if (!r.String(p, "type", where, type, true)) continue;
    bool known = false;
    for (AnimatorParameterType t : kParameterTypes) {
      if (type == ToString(t)) {
        ap.type = t;
        known = true;
      }
    }
    if (!known) {
      r.Error(where, Format("unknown type \"{0}\" (known: Float, Int, Bool, Trigger)", type));
      continue;
    }
    // The type has to be known first, as it decides which field the default goes into. A trigger's
    // default is read too, so that Create can refuse one that is true instead of it passing
    // unnoticed.
    switch (ap.type) {
      case AnimatorParameterType::Float:
        r.Float(p, "default", where, ap.defaultFloat);
        break;
      case AnimatorParameterType::Int:
        r.Int(p, "default", where, ap.defaultInt);
        break;
      case AnimatorParameterType::Bool:
      case AnimatorParameterType::Trigger:
        r.Bool(p, "default", where, ap.defaultBool);
        break;
    }
    data->parameters.push_back(std::move(ap));
  }

  // Serves both the "transitions" of a state and the top-level "anyState" list; `key` selects the
  // list and also appears in the error places.
  auto readTransitions = [&](const json& owner, std::string_view key, const std::string& where,
                             std::vector<AnimatorTransition>& out) {
    const json& ts = *list(owner, key, where);
    for (size_t i = 0; i < ts.size(); ++i) {
      const json& t = ts[i];
      std::string tw = WhereIndex(where, key, i);
      if (!t.is_object()) {
        r.Error(tw, "a transition is an object with \"to\"");
        continue;
      }
      r.CheckKeys(t, tw,
                  {"to", "conditions", "hasExitTime", "exitTime", "duration", "offset",
                   "canTransitionToSelf"});
      AnimatorTransition at;
      if (!r.String(t, "to", tw, at.to, true)) continue;
      tw += Format(" (to \"{0}\")", at.to);
      r.Bool(t, "hasExitTime", tw, at.hasExitTime);
      r.Float(t, "exitTime", tw, at.exitTime);
      r.Float(t, "duration", tw, at.duration);
      r.Float(t, "offset", tw, at.offset);
      r.Bool(t, "canTransitionToSelf", tw, at.canTransitionToSelf);
      const json& conds = *list(t, "conditions", tw);
      for (size_t k = 0; k < conds.size(); ++k) {
        const json& cj = conds[k];
        std::string cw = WhereIndex(tw, "conditions", k);
        if (!cj.is_object()) {
          r.Error(cw, "a condition is an object with \"parameter\" and \"mode\"");
          continue;
        }
        r.CheckKeys(cj, cw, {"parameter", "mode", "threshold"});
        AnimatorCondition cond;
        // The mode for a condition that leaves it out, so {"parameter": "Attack"} tests that the
        // trigger is set.
        std::string mode = "If";
        if (!r.String(cj, "parameter", cw, cond.parameter, true)) continue;
        cw = WhereIndex(tw, "conditions", k, cond.parameter);
        if (!r.String(cj, "mode", cw, mode) || !r.Float(cj, "threshold", cw, cond.threshold))
          continue;
        bool known = false;
        for (ConditionMode m : kModes) {
          if (mode == ToString(m)) {
            cond.mode = m;
            known = true;
          }
        }
        if (!known) {
          r.Error(cw, Format("unknown mode \"{0}\" (known: If, IfNot, Greater, Less, Equals, "
                             "NotEqual)",
                             mode));
          continue;
        }
        at.conditions.push_back(std::move(cond));
      }
      out.push_back(std::move(at));
    }
  };

  const json& states = *list(in, "states", "");
  for (size_t i = 0; i < states.size(); ++i) {
    const json& s = states[i];
    std::string where = WhereIndex("", "states", i);
    if (!s.is_object()) {
      r.Error(where, "a state is an object with \"name\" and \"clip\"");
      continue;
    }
    r.CheckKeys(s, where,
                {"name", "clip", "speed", "speedParameter", "cycleOffsetParameter", "transitions"});
    AnimatorState as;
    if (!r.String(s, "name", where, as.name, true)) continue;
    where = WhereIndex("", "states", i, as.name);
    r.Float(s, "speed", where, as.speed);
    r.String(s, "speedParameter", where, as.speedParameter);
    r.String(s, "cycleOffsetParameter", where, as.cycleOffsetParameter);
    // A missing or null clip is allowed and gives a state that plays nothing. Otherwise a string
    // is a resource path and an object is a clip written in place.
    if (auto clip = s.find("clip"); clip != s.end() && !clip->is_null()) {
      if (clip->is_string()) {
        as.clipPath = clip->get<std::string>();
        // The clip gets a report of its own so that its first error can be quoted in one message
        // naming this state. Its warnings would be lost with it and are therefore passed on to the
        // caller's report, if there is one.
        ContentReport clipReport;
        as.clip = AnimationClips::Load(as.clipPath, &clipReport);
        if (!as.clip) {
          r.Error(where, Format("the clip \"{0}\" could not be loaded: {1}", as.clipPath,
                                clipReport.errors.empty() ? "" : clipReport.errors.front()));
        }
        if (report) {
          for (std::string& w : clipReport.warnings) report->warnings.push_back(std::move(w));
        }
      } else if (clip->is_object()) {
        as.clip =
            AnimationClip::FromJson(*clip, Format("{0}: {1}.clip", r.Source(), where), report);
        // Create accepts a state with a null clip, so without this error a clip that failed to
        // parse would look like a state meant to have none.
        if (!as.clip) r.Error(where, "the inline clip is malformed");
      } else {
        r.Error(where, "\"clip\" must be a clip's resource path or an inline clip");
      }
    }
    readTransitions(s, "transitions", where, as.transitions);
    data->states.push_back(std::move(as));
  }
  readTransitions(in, "anyState", "", data->anyStateTransitions);

  if (r.Failed()) return nullptr;
  return data;
}

// Create runs only if reading succeeded. A file with both a malformed entry and a transition to an
// unknown state therefore reports the first fault now and the second only once the first is gone.
// Nobody else holds the data, so it can be moved out.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const json& in,
                                                                       std::string_view source,
                                                                       ContentReport* report) {
  std::shared_ptr<AnimatorControllerData> data = DataFromJson(in, source, report);
  if (!data) return nullptr;
  return Create(std::move(*data), source, report);
}

// Leaves out most values that equal the defaults in the data structs; reading fills them in again.
// If a default changes there, the comparisons here must change with it, or saved files will read
// back differently.
json AnimatorController::ToJson(const AnimatorControllerData& d) {
  auto transitions = [](const std::vector<AnimatorTransition>& ts) {
    json out = json::array();
    for (const AnimatorTransition& t : ts) {
      json conds = json::array();
      for (const AnimatorCondition& c : t.conditions) {
        json cj = {{"parameter", c.parameter}, {"mode", ToString(c.mode)}};
        // If and IfNot do not need a threshold, so theirs is written only when it is not 0, which
        // keeps the data equal after a round trip. The other modes show it even at 0.
        if ((c.mode != ConditionMode::If && c.mode != ConditionMode::IfNot) || c.threshold != 0)
          cj["threshold"] = FloatJson(c.threshold);
        conds.push_back(std::move(cj));
      }
      json tj = {{"to", t.to}, {"conditions", std::move(conds)}};
      if (t.hasExitTime) tj["hasExitTime"] = true;
      // Written beside hasExitTime even at the default of 1, to make the file explicit. Without
      // hasExitTime, 1 is left out but 0.5 is kept, though it has no effect, so that nothing is
      // lost.
      if (t.hasExitTime || t.exitTime != 1) tj["exitTime"] = FloatJson(t.exitTime);
      if (t.duration != 0) tj["duration"] = FloatJson(t.duration);
      if (t.offset != 0) tj["offset"] = FloatJson(t.offset);
      if (t.canTransitionToSelf) tj["canTransitionToSelf"] = true;
      out.push_back(std::move(tj));
    }
    return out;
  };

  json params = json::array();
  for (const AnimatorParameter& p : d.parameters) {
    json pj = {{"name", p.name}, {"type", ToString(p.type)}};
    switch (p.type) {
      case AnimatorParameterType::Float:
        pj["default"] = FloatJson(p.defaultFloat);
        break;
      case AnimatorParameterType::Int:
        pj["default"] = p.defaultInt;
        break;
      case AnimatorParameterType::Bool:
        pj["default"] = p.defaultBool;
        break;
      // A trigger has no default to write, as Create refuses one that starts set.
      case AnimatorParameterType::Trigger:
        break;
    }
    params.push_back(std::move(pj));
  }
  json states = json::array();
  for (const AnimatorState& s : d.states) {
    // The double braces matter: nlohmann::json makes an object from a list whose elements are all
    // pairs starting with a string, even when there is just one pair.
    json sj = {{"name", s.name}};
    // The path wins even when the clip is loaded, so a clip with its own file is not copied into
    // the controller. Only a clip without a path is written out in full.
    if (!s.clipPath.empty()) {
      sj["clip"] = s.clipPath;
    } else if (s.clip) {
      sj["clip"] = s.clip->ToJson();
    }
    if (s.speed != 1) sj["speed"] = FloatJson(s.speed);
    if (!s.speedParameter.empty()) sj["speedParameter"] = s.speedParameter;
    if (!s.cycleOffsetParameter.empty()) sj["cycleOffsetParameter"] = s.cycleOffsetParameter;
    sj["transitions"] = transitions(s.transitions);
    states.push_back(std::move(sj));
  }
  json out = {{"name", d.name}, {"parameters", std::move(params)}, {"states", std::move(states)}};
  if (!d.defaultState.empty()) out["defaultState"] = d.defaultState;
  if (!d.anyStateTransitions.empty()) out["anyState"] = transitions(d.anyStateTransitions);
  return out;
}

json AnimatorController::ToJson() const { return ToJson(_data); }

namespace {

// Being local to the function, the cache is built on first use and does not depend on the order in
// which other files' statics are initialised. The file name is passed on as the source that starts
// each error message.
animdetail::CachedContent<AnimatorController>& ControllerCache() {
  static animdetail::CachedContent<AnimatorController> cache(
      "Animator controller", [](const json& j, const std::string& file, ContentReport* report) {
        return AnimatorController::FromJson(j, file, report);
      });
  return cache;
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorControllers::Load(std::string_view path,
                                                                    ContentReport* report) {
  return ControllerCache().Load(path, report);
}

// Clips have to go too: a controller parsed afresh would otherwise pick up the clips cached
// before. Controllers that callers still hold stay valid, as they share ownership of their clips.
void AnimatorControllers::ClearCache() {
  ControllerCache().Clear();
  AnimationClips::ClearCache();
}

}  // namespace engine
