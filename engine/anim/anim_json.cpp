/*
 * Reads typed fields out of JSON content and words the problems it finds. Each typed getter looks
 * its key up through Find, checks kind and range, and writes its output only on success, so a
 * caller's preset default survives an absent or bad field. Errors are logged, counted and added to
 * the report if there is one; warnings are not counted. The free functions build location texts,
 * convert floats, load files and merge reports.
 */
#include "engine/anim/anim_json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace engine::animdetail {

namespace {

// Gives "source: where: message", or "source: message" when the location is empty.
std::string Compose(const std::string& source, std::string_view where, std::string_view message) {
  std::string line = source;
  if (!where.empty()) {
    line += ": ";
    line += where;
  }
  line += ": ";
  line += message;
  return line;
}

const char* KindOf(const nlohmann::json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "true or false";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a string";
  if (v.is_array()) return "a list";
  return "an object";
}

}  // namespace

void ContentReader::Error(std::string_view where, std::string_view message) {
  std::string line = Compose(_source, where, message);
  Log::Error(line);
  if (_report) _report->errors.push_back(std::move(line));
  // Counted even without a report, so the total does not depend on one being attached.
  ++_errors;
}

void ContentReader::Warning(std::string_view where, std::string_view message) {
  std::string line = Compose(_source, where, message);
  Log::Warning(line);
  if (_report) _report->warnings.push_back(std::move(line));
}

void ContentReader::CheckKeys(const nlohmann::json& object, std::string_view where,
                              std::initializer_list<std::string_view> known) {
  // The it.key() call below throws for iterators over anything but an object, so other values are
  // passed over without a message.
  if (!object.is_object()) return;
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool found = false;
    for (std::string_view k : known) found = found || k == it.key();
    if (!found) Warning(where, Format("unknown key \"{0}\" is ignored", it.key()));
  }
}

// The pointer refers into the given object and is good only while that stays unchanged. A key
// present with the value null counts as found, so the getters reject it as the wrong kind instead
// of treating it as absent.
const nlohmann::json* ContentReader::Find(const nlohmann::json& object, std::string_view key,
                                          std::string_view where, bool required) {
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) Error(where, Format("\"{0}\" is missing", key));
    return nullptr;
  }
  return &*it;
}

bool ContentReader::String(const nlohmann::json& object, std::string_view key,
                           std::string_view where, std::string& out, bool required) {
  const nlohmann::json* v = Find(object, key, where, required);
  // An absent optional key is a success that leaves out untouched; an absent required one fails,
  // and Find has already reported it. The other getters follow the same rule.
  if (!v) return !required;
  if (!v->is_string()) {
    Error(where, Format("\"{0}\" must be a string, not {1}", key, KindOf(*v)));
    return false;
  }
  out = v->get<std::string>();
  return true;
}

bool ContentReader::Float(const nlohmann::json& object, std::string_view key,
                          std::string_view where, float& out, bool required) {
  const nlohmann::json* v = Find(object, key, where, required);
  if (!v) return !required;
  if (!ToFloat(*v, out)) {
    // ToFloat fails both for a wrong kind and for a number too large, so the message has to tell
    // the two apart.
    Error(where, Format("\"{0}\" must be a finite number, not {1}", key,
                        v->is_number() ? "one out of range" : KindOf(*v)));
    return false;
  }
  return true;
}

bool ContentReader::Int(const nlohmann::json& object, std::string_view key, std::string_view where,
                        int& out, bool required) {
  const nlohmann::json* v = Find(object, key, where, required);
  if (!v) return !required;
  if (v->is_number_integer()) {
    // Unsigned values are compared as unsigned: read as int64_t, 18446744073709551615 would become
    // -1 and pass the range test.
    if (v->is_number_unsigned() ? v->get<uint64_t>() <= uint64_t{INT32_MAX}
                                : std::in_range<int>(v->get<int64_t>())) {
      out = v->get<int>();
      return true;
    }
  } else if (v->is_number_float()) {
    double d = v->get<double>();
    // Accepts a whole number written with a fraction, so 3.0 gives 3 while 3.5 falls through to
    // the error. The range is tested before the cast because converting an out-of-range double to
    // int is undefined.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= double{INT32_MAX}) {
      out = static_cast<int>(d);
      return true;
    }
  }
  Error(where, Format("\"{0}\" must be a whole number within 32 bits, not {1}", key,
                      v->is_number() ? v->dump() : KindOf(*v)));
  return false;
}

bool ContentReader::Bool(const nlohmann::json& object, std::string_view key, std::string_view where,
                         bool& out, bool required) {
  const nlohmann::json* v = Find(object, key, where, required);
  if (!v) return !required;
  if (!v->is_boolean()) {
    Error(where, Format("\"{0}\" must be true or false, not {1}", key, KindOf(*v)));
    return false;
  }
  out = v->get<bool>();
  return true;
}

bool ContentReader::ToFloat(const nlohmann::json& v, float& out) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  // Tested while still a double, since narrowing a value beyond the float range is undefined; 1e39
  // is refused here.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

// Joins with a dot, so "a" and "b" give "a.b"; an empty parent gives the key alone.
std::string Where(std::string_view parent, std::string_view key) {
  std::string w(parent);
  if (!w.empty()) w += '.';
  w += key;
  return w;
}

// Parent "a", key "b", index 2 and name "c" give a.b[2] "c"; an empty name leaves out the quoted
// part.
std::string WhereIndex(std::string_view parent, std::string_view key, size_t index,
                       std::string_view name) {
  std::string w = Where(parent, key);
  w += Format("[{0}]", index);
  if (!name.empty()) w += Format(" \"{0}\"", name);
  return w;
}

nlohmann::json FloatJson(float f) {
  // The shortest text that reads back as the same float: 0.1f is written 0.1, and reading
  // the double back and narrowing it gives the float again.
  char buf[32];
  // to_chars writes no terminating zero, so r.ptr marks where the text ends. Widening 0.1f
  // directly would instead store about 0.10000000149.
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0;
  std::from_chars(buf, r.ptr, d);
  return d;
}

std::optional<nlohmann::json> LoadContentJson(std::string_view kind, std::string_view path,
                                              std::string& file, std::string& error) {
  // Resolved first so that a missing file gets its own message naming the kind and the resource
  // root. The resolved name stays in file even if loading then fails.
  file = Resources::Resolve(path);
  if (file.empty()) {
    error = Format("{0} not found: \"{1}\" (resources at {2})", kind, path, Resources::Root());
    Log::Error(error);
    return std::nullopt;
  }
  return Resources::LoadJson(path, &error);  // logs what is wrong
}

// Copies the messages behind those already there without logging them again; a null target drops
// them. The two reports must be different objects, because a vector cannot insert a range of its
// own elements.
void AppendReport(const ContentReport& from, ContentReport* to) {
  if (!to) return;
  to->errors.insert(to->errors.end(), from.errors.begin(), from.errors.end());
  to->warnings.insert(to->warnings.end(), from.warnings.begin(), from.warnings.end());
}

}  // namespace engine::animdetail
