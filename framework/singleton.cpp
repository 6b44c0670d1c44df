#include "framework/singleton.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>

namespace dusk {

namespace {

std::string Demangle(const char* mangled) {
  int status = 0;
  char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  if (status != 0 || !out) return mangled;
  std::string name(out);
  std::free(out);
  return name;
}

bool IsNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::string ShortTypeName(const std::type_info& type) {
  std::string full = Demangle(type.name());
  // Types in unnamed namespaces (tests, file-local helpers) demangle with this prefix.
  const std::string anonymous = "(anonymous namespace)::";
  for (size_t at; (at = full.find(anonymous)) != std::string::npos;)
    full.erase(at, anonymous.size());

  // Drop every qualifier: a name part followed by "::" is a namespace or enclosing class.
  std::string out;
  out.reserve(full.size());
  for (size_t i = 0; i < full.size(); ++i) {
    if (full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') {
      while (!out.empty() && IsNamePart(out.back())) out.pop_back();
      ++i;
      continue;
    }
    out += full[i];
  }
  return out;
}

}  // namespace dusk
