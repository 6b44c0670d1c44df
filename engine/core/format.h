#pragma once
// Placeholder formatting in the "{0} of {1}" style that authored texts and log lines use.
// Indices may repeat or come out of order; "{{" and "}}" stand for literal braces.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace detail {
template <class T>
std::string ToText(const T& v) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(v));
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? "True" : "False";
  } else {
    std::ostringstream os;
    os << v;
    return os.str();
  }
}
std::string FormatList(std::string_view pattern, const std::vector<std::string>& args);
}  // namespace detail

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
  return detail::FormatList(pattern, {detail::ToText(args)...});
}

}  // namespace engine
