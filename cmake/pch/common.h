// The headers nearly every file of the game parses: precompiled once per target when
// DUSK_PCH is on. Marked as a system header so that the library code inlined through it keeps
// the warning rules it has when included the ordinary way.
#pragma GCC system_header
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
