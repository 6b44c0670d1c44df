#pragma once
// Serialised fields. A component, or any plain struct, lists its authored fields once in a
// Serialize method; the same method reads them from content and writes them back out, so
// the two directions cannot drift apart:
//
//   void Serialize(engine::Archive& ar) {
//     ar.Field("speed", _speed);
//     ar.Field("target", _target);
//   }
//
// JSON shape of each kind of field:
//   bool, integers, floats, doubles, strings   as themselves ("Infinity", "-Infinity" and
//                                               "NaN" stand for the numbers JSON lacks)
//   enums                                       their number, or their name when the field
//                                               passes a name table (numbers still read)
//   Vec2, Vec3, Vec4                            [x, y], [x, y, z], [x, y, z, w]
//   Quat                                        Euler degrees [x, y, z]; four numbers are
//                                               read as a raw [x, y, z, w] quaternion, which
//                                               clones use to stay exact
//   Color                                       [r, g, b], [r, g, b, a] or "#RRGGBB[AA]"
//   std::vector<T>                              an array of T
//   a struct with its own Serialize             an object
//   Handle<GameObject>, Handle<T>               {"ref": "<local id>"} or null
//   TemplateRef                                 {"template": "<resource path>"} or null
//   anything else                               a FieldCodec<T> specialisation (authored
//                                               curves plug in this way)
// A missing field keeps its C++ default. A value of the wrong kind is reported, naming the
// field, and also leaves the default.
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/template_ref.h"

namespace engine {

class Archive;

// The way to a value inside a component's fields, for messages: "waves[2].count".
struct FieldPath {
  const FieldPath* parent = nullptr;
  std::string_view name;
  int index = -1;  // an element of a list when >= 0
  std::string ToString() const;
};

template <class E>
struct EnumName {
  std::string_view name;
  E value;
};

// Specialise for a type that has a JSON shape of its own:
//   template <> struct FieldCodec<AnimationCurve> {
//     static bool Read(const nlohmann::json& v, AnimationCurve& out, std::string& error);
//     static nlohmann::json Write(const AnimationCurve& value);
//   };
template <class T>
struct FieldCodec {};

// What an archive needs from whoever runs it: where messages go and what a reference means.
// Instantiation resolves local ids; cloning also reaches objects outside the cloned tree.
class ArchiveContext {
 public:
  struct Target {
    GameObject* object = nullptr;
    Component* component = nullptr;
  };

  virtual ~ArchiveContext() = default;
  virtual void Report(bool isError, const FieldPath* path, std::string_view message) = 0;
  // False (after reporting) when the id names nothing.
  virtual bool LookupId(std::string_view id, const FieldPath& path, Target& out);
  virtual bool LookupExternal(size_t index, const FieldPath& path, Target& out);
  // The JSON for a reference being written; null when it cannot be expressed.
  virtual nlohmann::json WriteReference(const Target& target, const FieldPath& path);
  // Clones write rotations as raw quaternions so they come out bit for bit.
  virtual bool ExactRotations() const { return false; }
};

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {};

template <class T>
concept HasSerialize = requires(T& t, Archive& ar) {
  t.Serialize(ar);
};
template <class T>
concept HasFieldCodec = requires(const nlohmann::json& v, T& t, std::string& e) {
  { FieldCodec<T>::Read(v, t, e) } -> std::convertible_to<bool>;
  { FieldCodec<T>::Write(t) } -> std::convertible_to<nlohmann::json>;
};
template <class>
inline constexpr bool kAlwaysFalse = false;

// Registered name if the type is registered, else its demangled C++ name.
std::string DisplayTypeName(const std::type_info& type);
}  // namespace detail

class Archive {
 public:
  enum class Mode { Read, Write };

  // Reading takes `in` (a JSON object); writing fills `out`. `path` prefixes field names
  // in messages (nested structs).
  Archive(ArchiveContext& context, Mode mode, const nlohmann::json* in, nlohmann::json* out,
          const FieldPath* path = nullptr);

  bool IsReading() const { return _mode == Mode::Read; }
  bool IsWriting() const { return _mode == Mode::Write; }

  template <class T>
  void Field(std::string_view name, T& value) {
    FieldPath path{_path, name};
    if (IsReading()) {
      if (const nlohmann::json* v = Take(name)) Read(*v, value, path);
    } else {
      (*_out)[std::string(name)] = Write(value, path);
    }
  }

  // An enum written by name. Numbers are still accepted when reading.
  template <class E>
  void Field(std::string_view name, E& value, std::span<const EnumName<E>> names) {
    static_assert(std::is_enum_v<E>);
    FieldPath path{_path, name};
    if (IsReading()) {
      const nlohmann::json* v = Take(name);
      if (!v) return;
      if (v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        for (const EnumName<E>& n : names) {
          if (n.name == s) {
            value = n.value;
            return;
          }
        }
        std::string known;
        for (const EnumName<E>& n : names) {
          if (!known.empty()) known += ", ";
          known += n.name;
        }
        UnknownEnumName(path, s, known);
      } else {
        Read(*v, value, path);
      }
    } else {
      for (const EnumName<E>& n : names) {
        if (n.value == value) {
          (*_out)[std::string(name)] = std::string(n.name);
          return;
        }
      }
      (*_out)[std::string(name)] = Write(value, path);
    }
  }
  template <class E>
  void Field(std::string_view name, E& value, std::initializer_list<EnumName<E>> names) {
    Field(name, value, std::span<const EnumName<E>>(names.begin(), names.size()));
  }

  // For readers with a shape of their own: the raw value of a key, marked as known.
  const nlohmann::json* TakeRaw(std::string_view name) { return Take(name); }
  // Warns about every key of the object being read that no Field asked for.
  void ReportUnknownFields();

  ArchiveContext& Context() const { return _context; }

  // Reading and writing one value outside a named field (list elements, nested structs).
  template <class T>
  void Read(const nlohmann::json& v, T& out, const FieldPath& path);
  template <class T>
  nlohmann::json Write(T& value, const FieldPath& path);

 private:
  const nlohmann::json* Take(std::string_view name);
  void Error(const FieldPath& path, std::string_view message);
  void TypeError(const FieldPath& path, std::string_view expected, const nlohmann::json& got);
  void UnknownEnumName(const FieldPath& path, std::string_view name, std::string_view known);
  bool ReadDouble(const nlohmann::json& v, double& out, const FieldPath& path);
  bool ReadFloats(const nlohmann::json& v, float* out, int count, const FieldPath& path);
  void ReadQuat(const nlohmann::json& v, Quat& out, const FieldPath& path);
  void ReadColor(const nlohmann::json& v, Color& out, const FieldPath& path);
  void ReadTemplateRef(const nlohmann::json& v, TemplateRef& out, const FieldPath& path);
  bool ReadIntegerValue(const nlohmann::json& v, int64_t& s, uint64_t& u, bool& isUnsigned,
                        const FieldPath& path);
  void IntegerRangeError(const FieldPath& path, const nlohmann::json& v);
  // Both null in `out` for a JSON null. False (after reporting) when it cannot be resolved.
  bool ResolveReference(const nlohmann::json& v, const FieldPath& path,
                        ArchiveContext::Target& out);
  void WrongReferenceType(const FieldPath& path, const nlohmann::json& v,
                          const std::type_info& wanted);
  static nlohmann::json WriteFloat(float f);
  static nlohmann::json WriteDouble(double d);
  nlohmann::json WriteQuat(const Quat& q) const;

  template <class I>
  bool ReadInteger(const nlohmann::json& v, I& out, const FieldPath& path) {
    int64_t s = 0;
    uint64_t u = 0;
    bool isUnsigned = false;
    if (!ReadIntegerValue(v, s, u, isUnsigned, path)) return false;
    if (isUnsigned ? !std::in_range<I>(u) : !std::in_range<I>(s)) {
      IntegerRangeError(path, v);
      return false;
    }
    out = isUnsigned ? static_cast<I>(u) : static_cast<I>(s);
    return true;
  }

  template <class U>
  void ReadHandle(const nlohmann::json& v, Handle<U>& out, const FieldPath& path) {
    ArchiveContext::Target t;
    if (!ResolveReference(v, path, t)) return;
    if constexpr (std::is_same_v<U, GameObject>) {
      GameObject* obj = t.component ? &t.component->gameObject() : t.object;
      out = obj ? obj->GetHandle() : Handle<GameObject>();
    } else {
      static_assert(std::is_polymorphic_v<U>,
                    "Handle fields name objects or components; use Handle<GameObject> for a "
                    "transform");
      if (!t.object && !t.component) {
        out = Handle<U>();
        return;
      }
      // A reference to an object stands for the first component of the field's type on it.
      Component* c = t.component;
      if (!c) {
        for (const auto& each : t.object->Components()) {
          if (!each->IsDestroying() && dynamic_cast<U*>(each.get())) {
            c = each.get();
            break;
          }
        }
      }
      if (!c || !dynamic_cast<U*>(c)) {
        WrongReferenceType(path, v, typeid(U));
        return;
      }
      out = c->HandleAs<U>();
    }
  }

  template <class U>
  nlohmann::json WriteHandle(const Handle<U>& h, const FieldPath& path) {
    ArchiveContext::Target t;
    if constexpr (std::is_same_v<U, GameObject>) {
      t.object = h.Get();
    } else if constexpr (std::is_base_of_v<Component, U>) {
      t.component = h.Get();
    } else {
      t.component = dynamic_cast<Component*>(h.Get());
    }
    if (!t.object && !t.component) return nullptr;
    return _context.WriteReference(t, path);
  }

  ArchiveContext& _context;
  Mode _mode;
  const nlohmann::json* _in;
  nlohmann::json* _out;
  const FieldPath* _path;
  // Keys of `_in` that some Field asked for, by address (map keys do not move). Most
  // objects have a handful of keys, so they stay in place without an allocation.
  static constexpr size_t kInlineTaken = 16;
  const std::string* _takenInline[kInlineTaken];
  size_t _takenCount = 0;
  std::vector<const std::string*> _takenOverflow;
};

template <class T>
void Archive::Read(const nlohmann::json& v, T& out, const FieldPath& path) {
  if constexpr (detail::HasFieldCodec<T>) {
    std::string error;
    if (!FieldCodec<T>::Read(v, out, error)) Error(path, error);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (v.is_boolean()) {
      out = v.get<bool>();
    } else {
      TypeError(path, "true or false", v);
    }
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> n{};
    if (ReadInteger(v, n, path)) out = static_cast<T>(n);
  } else if constexpr (std::is_integral_v<T>) {
    ReadInteger(v, out, path);
  } else if constexpr (std::is_floating_point_v<T>) {
    double d = 0;
    if (ReadDouble(v, d, path)) out = static_cast<T>(d);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (v.is_string()) {
      out = v.get<std::string>();
    } else {
      TypeError(path, "a string", v);
    }
  } else if constexpr (std::is_same_v<T, Vec2>) {
    ReadFloats(v, &out.x, 2, path);
  } else if constexpr (std::is_same_v<T, Vec3>) {
    ReadFloats(v, &out.x, 3, path);
  } else if constexpr (std::is_same_v<T, Vec4>) {
    ReadFloats(v, &out.x, 4, path);
  } else if constexpr (std::is_same_v<T, Quat>) {
    ReadQuat(v, out, path);
  } else if constexpr (std::is_same_v<T, Color>) {
    ReadColor(v, out, path);
  } else if constexpr (std::is_same_v<T, TemplateRef>) {
    ReadTemplateRef(v, out, path);
  } else if constexpr (detail::IsHandle<T>::value) {
    ReadHandle(v, out, path);
  } else if constexpr (detail::IsVector<T>::value) {
    if (!v.is_array()) {
      TypeError(path, "a list", v);
      return;
    }
    T result;
    result.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      // A bad element becomes a default one, so the others keep their places.
      typename T::value_type element{};
      Read(v[i], element, FieldPath{&path, {}, static_cast<int>(i)});
      result.push_back(std::move(element));
    }
    out = std::move(result);
  } else if constexpr (detail::HasSerialize<T>) {
    if (!v.is_object()) {
      TypeError(path, "an object", v);
      return;
    }
    Archive nested(_context, Mode::Read, &v, nullptr, &path);
    out.Serialize(nested);
    nested.ReportUnknownFields();
  } else {
    static_assert(detail::kAlwaysFalse<T>,
                  "no serialised form for this field type: give it a Serialize method or a "
                  "FieldCodec specialisation");
  }
}

template <class T>
nlohmann::json Archive::Write(T& value, const FieldPath& path) {
  if constexpr (detail::HasFieldCodec<T>) {
    return FieldCodec<T>::Write(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return value;
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<std::underlying_type_t<T>>(value);
  } else if constexpr (std::is_integral_v<T>) {
    return value;
  } else if constexpr (std::is_same_v<T, float>) {
    return WriteFloat(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return WriteDouble(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value;
  } else if constexpr (std::is_same_v<T, Vec2>) {
    return nlohmann::json::array({WriteFloat(value.x), WriteFloat(value.y)});
  } else if constexpr (std::is_same_v<T, Vec3>) {
    return nlohmann::json::array({WriteFloat(value.x), WriteFloat(value.y), WriteFloat(value.z)});
  } else if constexpr (std::is_same_v<T, Vec4>) {
    return nlohmann::json::array(
        {WriteFloat(value.x), WriteFloat(value.y), WriteFloat(value.z), WriteFloat(value.w)});
  } else if constexpr (std::is_same_v<T, Quat>) {
    return WriteQuat(value);
  } else if constexpr (std::is_same_v<T, Color>) {
    return nlohmann::json::array(
        {WriteFloat(value.r), WriteFloat(value.g), WriteFloat(value.b), WriteFloat(value.a)});
  } else if constexpr (std::is_same_v<T, TemplateRef>) {
    if (!value.IsSet()) return nullptr;
    return nlohmann::json{{"template", value.Path()}};
  } else if constexpr (detail::IsHandle<T>::value) {
    return WriteHandle(value, path);
  } else if constexpr (detail::IsVector<T>::value) {
    nlohmann::json arr = nlohmann::json::array();
    for (size_t i = 0; i < value.size(); ++i) {
      FieldPath element{&path, {}, static_cast<int>(i)};
      if constexpr (std::is_same_v<typename T::value_type, bool>) {
        arr.push_back(static_cast<bool>(value[i]));
      } else {
        arr.push_back(Write(value[i], element));
      }
    }
    return arr;
  } else if constexpr (detail::HasSerialize<T>) {
    nlohmann::json obj = nlohmann::json::object();
    Archive nested(_context, Mode::Write, nullptr, &obj, &path);
    value.Serialize(nested);
    return obj;
  } else {
    static_assert(detail::kAlwaysFalse<T>,
                  "no serialised form for this field type: give it a Serialize method or a "
                  "FieldCodec specialisation");
  }
}

// Plain structs to and from JSON outside any scene (records, settings). References cannot
// be expressed there and are reported as errors.
nlohmann::json WriteFieldsJson(const std::function<void(Archive&)>& serialize);
// Returns false when something was reported as an error; messages start with `source`.
bool ReadFieldsJson(const nlohmann::json& in, const std::function<void(Archive&)>& serialize,
                    std::string_view source, std::vector<std::string>* errors = nullptr,
                    std::vector<std::string>* warnings = nullptr);

template <class T>
nlohmann::json FieldsToJson(T& value) {
  return WriteFieldsJson([&](Archive& ar) { value.Serialize(ar); });
}
template <class T>
bool FieldsFromJson(const nlohmann::json& in, T& value, std::string_view source = "json",
                    std::vector<std::string>* errors = nullptr) {
  return ReadFieldsJson(
      in, [&](Archive& ar) { value.Serialize(ar); }, source, errors);
}

}  // namespace engine
