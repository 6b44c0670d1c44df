/*
 * Converts typed fields to and from JSON values and sends complaints to an ArchiveContext. When
 * reading, Take finds a field's key and remembers it, and a reader for the value's kind checks it
 * before assigning the output. ReportUnknownFields later compares the remembered keys with the
 * object, so it has to run after the last field was asked for. The Write functions go the other
 * way and choose forms the readers accept. A bad value becomes a message with its path and does
 * not stop the fields after it. The two functions at the end run all this for plain structs, with
 * a context that logs.
 */
#include "engine/resources/archive.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"

namespace engine {

using nlohmann::json;

// Parents are linked from the inside out, so the chain is collected first and then walked
// backwards. For count inside waves[2] the chain is count, 2, waves, and the text grows as
// "waves", "waves[2]", "waves[2].count". Every parent must still be alive here, since only
// pointers to them are kept.
std::string FieldPath::ToString() const {
  std::vector<const FieldPath*> chain;
  for (const FieldPath* p = this; p; p = p->parent) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const FieldPath* p = *it;
    if (p->index >= 0) {
      out += '[';
      out += std::to_string(p->index);
      out += ']';
    } else {
      // The dot goes only between parts, so a path never starts with one and an index follows its
      // list directly.
      if (!out.empty()) out += '.';
      out += p->name;
    }
  }
  return out;
}

namespace detail {
std::string DisplayTypeName(const std::type_info& type) {
  if (const auto* e = ComponentRegistry::Global().Find(std::type_index(type))) return e->name;
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && demangled ? demangled : type.name();
  // __cxa_demangle allocates its result with malloc, so it is released with free after the copy.
  // On failure the pointer is null, which free accepts.
  std::free(demangled);
  return out;
}
}  // namespace detail

namespace {
// Supplies the "got ..." half of a type message. Lists and objects are only summarised, so a large
// value cannot flood the log.
std::string Describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case json::value_t::string:
      return Format("the string \"{0}\"", v.get_ref<const std::string&>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return Format("the number {0}", v.dump());
    case json::value_t::array:
      return Format("a list of {0}", v.size());
    case json::value_t::object:
      return "an object";
    default:
      return v.type_name();
  }
}
}  // namespace

// The three defaults below serve contexts without objects to refer to. A lookup reports an error
// and leaves the target alone, so the handle being read keeps its value.
bool ArchiveContext::LookupId(std::string_view id, const FieldPath& path, Target&) {
  Report(true, &path, Format("references are not available here (id \"{0}\")", id));
  return false;
}

bool ArchiveContext::LookupExternal(size_t, const FieldPath& path, Target&) {
  Report(true, &path, "an external reference is only valid inside a clone");
  return false;
}

// Reported as a warning, not an error: the rest of the output is still written, with null in this
// place.
json ArchiveContext::WriteReference(const Target&, const FieldPath& path) {
  Report(false, &path, "a reference cannot be written here and was saved as null");
  return nullptr;
}

// Only pointers and a reference are stored, so the context, the JSON and the path must outlive the
// archive. Reading needs `in`, and Field writes through `out` without a null check.
Archive::Archive(ArchiveContext& context, Mode mode, const json* in, json* out,
                 const FieldPath* path)
    : _context(context), _mode(mode), _in(in), _out(out), _path(path) {}

// Returns null when the key is absent, which Field treats as "leave the value as it is". The
// result points into the input object and is not a copy.
const json* Archive::Take(std::string_view name) {
  if (!_in || !_in->is_object()) return nullptr;
  const json::object_t& obj = _in->get_ref<const json::object_t&>();
  const std::pair<const std::string, json>* found = nullptr;
  if (obj.size() <= 12) {
    // A length check rejects most keys before any compare: faster than the tree for the
    // small objects content is made of.
    for (const auto& kv : obj) {
      if (kv.first.size() == name.size() && kv.first == name) {
        found = &kv;
        break;
      }
    }
  } else if (auto it = obj.find(name); it != obj.end()) {
    found = &*it;
  }
  if (!found) return nullptr;
  const std::string* key = &found->first;
  bool already = false;
  // Keys are compared by address, which is enough because each key of the object exists once.
  // Asking twice for a key must not record it twice, or the count check in ReportUnknownFields
  // would be wrong.
  for (size_t i = 0; i < _takenCount && !already; ++i) already = _takenInline[i] == key;
  for (const std::string* t : _takenOverflow) already = already || t == key;
  if (!already) {
    if (_takenCount < kInlineTaken) {
      _takenInline[_takenCount++] = key;
    } else {
      _takenOverflow.push_back(key);
    }
  }
  return &found->second;
}

// Unknown fields are warnings, so they do not make a read fail.
void Archive::ReportUnknownFields() {
  if (!_in || !_in->is_object()) return;
  const json::object_t& obj = _in->get_ref<const json::object_t&>();
  // Taken keys are distinct and all come from this object, so equal counts mean equal sets. With 5
  // keys and 5 taken the search below is skipped.
  if (_takenCount + _takenOverflow.size() == obj.size()) return;  // every key was asked for
  for (const auto& kv : obj) {
    const std::string* key = &kv.first;
    bool known = false;
    for (size_t i = 0; i < _takenCount && !known; ++i) known = _takenInline[i] == key;
    for (const std::string* t : _takenOverflow) known = known || t == key;
    if (!known) {
      FieldPath path{_path, *key};
      _context.Report(false, &path, "unknown field");
    }
  }
}

void Archive::Error(const FieldPath& path, std::string_view message) {
  _context.Report(true, &path, message);
}

void Archive::TypeError(const FieldPath& path, std::string_view expected, const json& got) {
  Error(path, Format("expected {0}, got {1}", expected, Describe(got)));
}

void Archive::UnknownEnumName(const FieldPath& path, std::string_view name,
                              std::string_view known) {
  Error(path, Format("unknown value \"{0}\" (known: {1})", name, known));
}

// Accepts the three strings that WriteFloat and WriteDouble produce, spelled exactly so. Any other
// string, even "1.5", is a type error.
bool Archive::ReadDouble(const json& v, double& out, const FieldPath& path) {
  if (v.is_number()) {
    out = v.get<double>();
    return true;
  }
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s == "Infinity") {
      out = std::numeric_limits<double>::infinity();
      return true;
    }
    if (s == "-Infinity") {
      out = -std::numeric_limits<double>::infinity();
      return true;
    }
    if (s == "NaN") {
      out = std::numeric_limits<double>::quiet_NaN();
      return true;
    }
  }
  TypeError(path, "a number", v);
  return false;
}

// `out` must point at `count` floats in a row, and `count` may be at most 4, the size of the
// buffer below.
bool Archive::ReadFloats(const json& v, float* out, int count, const FieldPath& path) {
  if (!v.is_array() || v.size() != static_cast<size_t>(count)) {
    TypeError(path, Format("a list of {0} numbers", count), v);
    return false;
  }
  // Values are gathered here first, so a bad third element does not leave the output with two new
  // numbers and one old.
  float values[4];
  for (int i = 0; i < count; ++i) {
    double d = 0;
    if (!ReadDouble(v[static_cast<size_t>(i)], d, FieldPath{&path, {}, i})) return false;
    values[i] = static_cast<float>(d);
  }
  for (int i = 0; i < count; ++i) out[i] = values[i];
  return true;
}

// The length of the list picks the meaning: four numbers are a raw quaternion, three are Euler
// degrees.
void Archive::ReadQuat(const json& v, Quat& out, const FieldPath& path) {
  if (v.is_array() && v.size() == 4) {
    Vec4 raw(0);
    if (!ReadFloats(v, &raw.x, 4, path)) return;
    float len = std::sqrt(raw.x * raw.x + raw.y * raw.y + raw.z * raw.z + raw.w * raw.w);
    // The finite check matters because ReadDouble lets "Infinity" and "NaN" through, and dividing
    // by such a length would spoil the rotation.
    if (len < 1e-6f || !std::isfinite(len)) {
      Error(path, "a quaternion of length zero");
      return;
    }
    // JSON order is x, y, z, w, but this constructor takes w first. The input is normalised, so
    // [0, 0, 0, 2] gives the identity.
    out = Quat(raw.w / len, raw.x / len, raw.y / len, raw.z / len);
    return;
  }
  if (!v.is_array() || v.size() != 3) {
    TypeError(path, "Euler degrees [x, y, z]", v);
    return;
  }
  Vec3 euler(0);
  bool ok = true;
  // Stops at the first bad angle, so one list yields at most one message and `out` stays
  // untouched.
  for (int i = 0; i < 3 && ok; ++i) {
    double d = 0;
    ok = ReadDouble(v[static_cast<size_t>(i)], d, FieldPath{&path, {}, i});
    euler[i] = static_cast<float>(d);
  }
  if (ok) out = QuatFromEuler(euler);
}

void Archive::ReadColor(const json& v, Color& out, const FieldPath& path) {
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    unsigned value = 0;
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
    if (ok) {
      auto r = std::from_chars(s.data() + 1, s.data() + s.size(), value, 16);
      // The parse must reach the end of the text. "#12345G" stops at the G and is refused,
      // although from_chars itself succeeded.
      ok = r.ec == std::errc() && r.ptr == s.data() + s.size();
    }
    if (!ok) {
      Error(path, Format("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"{0}\"", s));
      return;
    }
    // Six digits get an opaque alpha, so both lengths unpack the same way. "#FF8000" becomes
    // 0xFF8000FF, which gives 1, about 0.502, 0 and 1.
    if (s.size() == 7) value = (value << 8) | 0xFFu;
    out = Color(static_cast<float>((value >> 24) & 0xFF) / 255.0f,
                static_cast<float>((value >> 16) & 0xFF) / 255.0f,
                static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                static_cast<float>(value & 0xFF) / 255.0f);
    return;
  }
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
    TypeError(path, "a colour [r, g, b], [r, g, b, a] or \"#RRGGBB\"", v);
    return;
  }
  // Alpha stays 1 when the list has only three numbers. List values are taken as given, without
  // clamping to 0..1.
  float c[4] = {1, 1, 1, 1};
  if (ReadFloats(v, c, static_cast<int>(v.size()), path)) out = Color(c[0], c[1], c[2], c[3]);
}

void Archive::ReadTemplateRef(const json& v, TemplateRef& out, const FieldPath& path) {
  if (v.is_null()) {
    out = TemplateRef();
    return;
  }
  const json* p = v.is_object() ? &v : nullptr;
  auto it = p ? p->find("template") : json::const_iterator();
  // The null test must come first: without an object, `it` is a blank iterator that may not be
  // compared or read. Extra keys beside "template" are refused too.
  if (!p || it == p->end() || !it->is_string() || p->size() != 1) {
    TypeError(path, "{\"template\": \"<path>\"} or null", v);
    return;
  }
  const std::string& target = it->get_ref<const std::string&>();
  // A missing template is caught while reading, where the field's path is still known for the
  // message.
  if (!Templates::Exists(target)) {
    Error(path, Format("template \"{0}\" not found", target));
    return;
  }
  out = TemplateRef(target);
}

// Fills `u` or `s`, with `isUnsigned` telling which. ReadInteger then checks the range of the real
// field type, so 300 passes here and fails there for an 8-bit field.
bool Archive::ReadIntegerValue(const json& v, int64_t& s, uint64_t& u, bool& isUnsigned,
                               const FieldPath& path) {
  // Asked first because is_number_integer is also true for unsigned values, and those above the
  // int64_t maximum would not survive the signed branch.
  if (v.is_number_unsigned()) {
    u = v.get<uint64_t>();
    isUnsigned = true;
    return true;
  }
  if (v.is_number_integer()) {
    s = v.get<int64_t>();
    isUnsigned = false;
    return true;
  }
  if (v.is_number_float()) {
    // Tools that only know doubles write 3.0 for 3.
    double d = v.get<double>();
    // Below 2^53 a double holds every whole number exactly, so the cast loses nothing. 3.5 fails
    // the first test, NaN also fails it, and infinity fails the second.
    if (std::trunc(d) == d && std::fabs(d) < 9007199254740992.0) {
      s = static_cast<int64_t>(d);
      isUnsigned = false;
      return true;
    }
  }
  TypeError(path, "a whole number", v);
  return false;
}

void Archive::IntegerRangeError(const FieldPath& path, const json& v) {
  Error(path, Format("the number {0} is out of range", v.dump()));
}

bool Archive::ResolveReference(const json& v, const FieldPath& path, ArchiveContext::Target& out) {
  // Cleared up front, so a JSON null succeeds with an empty target and the caller empties its
  // handle.
  out = {};
  if (v.is_null()) return true;
  if (v.is_object() && v.size() == 1) {
    auto ref = v.find("ref");
    if (ref != v.end() && ref->is_string()) {
      return _context.LookupId(ref->get_ref<const std::string&>(), path, out);
    }
    auto ext = v.find("external");
    // A negative index is not an unsigned number and ends in the type error below.
    if (ext != v.end() && ext->is_number_unsigned()) {
      return _context.LookupExternal(ext->get<size_t>(), path, out);
    }
    // This shape is valid JSON for another kind of field, so it gets a message that says which
    // one.
    if (v.contains("template")) {
      Error(path, "a template reference needs a TemplateRef field");
      return false;
    }
  }
  TypeError(path, "a reference {\"ref\": \"<id>\"} or null", v);
  return false;
}

void Archive::WrongReferenceType(const FieldPath& path, const json& v,
                                 const std::type_info& wanted) {
  Error(path, Format("{0} has no {1}", v.dump(), detail::DisplayTypeName(wanted)));
}

json Archive::WriteFloat(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  // The shortest text that reads back as the same float, so 0.1f is written 0.1 and not
  // 0.10000000149011612.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0;
  // Parsed back as a double because the JSON value stores one, and its text then comes out just as
  // short.
  std::from_chars(buf, r.ptr, d);
  return d;
}

json Archive::WriteDouble(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  return d;
}

// The number of elements tells ReadQuat which form it gets back, so both forms must keep their
// lengths and their order.
json Archive::WriteQuat(const Quat& q) const {
  if (_context.ExactRotations()) {
    return json::array({WriteFloat(q.x), WriteFloat(q.y), WriteFloat(q.z), WriteFloat(q.w)});
  }
  Vec3 e = EulerFromQuat(q);
  return json::array({WriteFloat(e.x), WriteFloat(e.y), WriteFloat(e.z)});
}

namespace {
// Plain structs outside a scene: messages only, no references.
class PlainContext final : public ArchiveContext {
 public:
  PlainContext(std::string_view source, std::vector<std::string>* errors,
               std::vector<std::string>* warnings)
      : _source(source), _errors(errors), _warnings(warnings) {}

  // Only errors set the failed flag. The lists are optional, but the log gets every message.
  void Report(bool isError, const FieldPath* path, std::string_view message) override {
    std::string line = path ? Format("{0}: {1}: {2}", _source, path->ToString(), message)
                            : Format("{0}: {1}", _source, message);
    // Logging comes before the move, which leaves `line` without its text.
    if (isError) {
      _failed = true;
      Log::Error(line);
      if (_errors) _errors->push_back(std::move(line));
    } else {
      Log::Warning(line);
      if (_warnings) _warnings->push_back(std::move(line));
    }
  }
  bool Failed() const { return _failed; }

 private:
  // A view, so the caller's text must outlive the context.
  std::string_view _source;
  std::vector<std::string>* _errors;
  std::vector<std::string>* _warnings;
  bool _failed = false;
};
}  // namespace

json WriteFieldsJson(const std::function<void(Archive&)>& serialize) {
  // Starts as an object, so a struct that writes no fields gives {} and not null.
  json out = json::object();
  PlainContext context("json", nullptr, nullptr);
  Archive ar(context, Archive::Mode::Write, nullptr, &out);
  serialize(ar);
  return out;
}

bool ReadFieldsJson(const json& in, const std::function<void(Archive&)>& serialize,
                    std::string_view source, std::vector<std::string>* errors,
                    std::vector<std::string>* warnings) {
  PlainContext context(source, errors, warnings);
  // Checked before `serialize` runs: Take would treat such input as having no keys, and the read
  // would pass without a word.
  if (!in.is_object()) {
    context.Report(true, nullptr, Format("expected an object, got {0}", Describe(in)));
    return false;
  }
  Archive ar(context, Archive::Mode::Read, &in, nullptr);
  serialize(ar);
  // Covers the top object only; Archive::Read does the same for each nested struct.
  ar.ReportUnknownFields();
  // False does not mean nothing changed: fields that read correctly have already been assigned.
  return !context.Failed();
}

}  // namespace engine
