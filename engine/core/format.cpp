/*
 * Expands numbered placeholders in one left-to-right pass over the pattern, so braces inside an
 * argument's text are copied and never expanded themselves.
 */
#include "engine/core/format.h"

namespace engine::detail {

std::string FormatList(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    // Tested before placeholders, so "{{0}}" gives "{0}", not the first argument.
    if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      out += '}';
      ++i;
      continue;
    }
    if (c == '{') {
      size_t close = pattern.find('}', i);
      if (close != std::string_view::npos && close > i + 1) {
        std::string_view digits = pattern.substr(i + 1, close - i - 1);
        bool numeric = !digits.empty();
        size_t index = 0;
        for (char d : digits) {
          if (d < '0' || d > '9') {
            numeric = false;
            break;
          }
          index = index * 10 + static_cast<size_t>(d - '0');
        }
        if (numeric && index < args.size()) {
          out += args[index];
          // The loop's own increment then steps past the closing brace.
          i = close;
          continue;
        }
      }
    }
    // Braces that name no argument also land here and stay as written: "{}", "{x}", or "{2}" with
    // two arguments.
    out += c;
  }
  return out;
}

}  // namespace engine::detail
