/*
 * Turns loosely typed JSON into the typed settings the game runs on. ParseRemoteConfigAnswer
 * admits a body only if it is a JSON object of bounded size; the result is then activated in
 * RemoteConfigValues. The getters look a key up through Find, delivered values before registered
 * defaults, and most of them convert it through Read, which turns to the fallbacks when a value is
 * present but does not fit. ReadRemoteConfigFields calls the getters once per key to build the
 * whole record.
 */
#include "services/remote_config/remote_config_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "services/remote_config/remote_config_keys.h"

namespace dusk {

namespace {

// Enough of a bad value to recognise it in the log, never a whole answer.
std::string Shown(const nlohmann::json& value) {
  // A dump of 61 characters or more is cut to 57 and three dots, 60 in all.
  std::string text = value.dump();
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Accepts numbers, booleans as 1 or 0, and texts that are a number from end to end: " 12 " gives
// 12, while "12s" is refused because the conversion stops before the end of the text.
std::optional<double> NumberOf(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (!value.is_string()) return std::nullopt;
  const std::string text = Trim(value.get<std::string>());
  double number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// A text holding JSON is read as that JSON; anything else stands as it is.
nlohmann::json Unwrapped(const nlohmann::json& value) {
  if (!value.is_string()) return value;
  // With exceptions turned off a failed parse gives a discarded value, and the text itself is
  // returned. Only one layer is opened, and the result may be of any JSON type, so callers check
  // it.
  nlohmann::json inner = nlohmann::json::parse(value.get<std::string>(), nullptr, false);
  return inner.is_discarded() ? value : inner;
}

std::string TextOf(const nlohmann::json& value) {
  // A text comes without its quotes; other values come as their JSON form, so 7 gives "7".
  return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

std::optional<nlohmann::json> ParseRemoteConfigAnswer(std::string_view body, std::string& problem) {
  // The size is checked before parsing, so an oversized body costs no parsing work.
  if (body.size() > MAX_REMOTE_CONFIG_BYTES) {
    problem = engine::Format("it holds {0} bytes, more than the {1} a configuration may have",
                             body.size(), MAX_REMOTE_CONFIG_BYTES);
    return std::nullopt;
  }
  nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) {
    problem = "it is not valid JSON";
    return std::nullopt;
  }
  if (!json.is_object()) {
    problem = engine::Format("it is a JSON {0}, not an object of keys", json.type_name());
    return std::nullopt;
  }
  return json;
}

void RemoteConfigValues::SetDefaults(nlohmann::json defaults) {
  _defaults = defaults.is_object() ? std::move(defaults) : nlohmann::json::object();
}

void RemoteConfigValues::Activate(nlohmann::json values) {
  // Replaces the whole set instead of merging: a key that the new values lack is gone, even if the
  // earlier ones had it.
  _values = values.is_object() ? std::move(values) : nlohmann::json::object();
}

// A null counts as not delivered, so the search goes on to the registered default. The pointer
// leads into this object's own data and must not be kept across SetDefaults or Activate.
const nlohmann::json* RemoteConfigValues::Find(std::string_view key) const {
  for (const nlohmann::json* source : {&_values, &_defaults}) {
    if (!source->is_object()) continue;
    auto it = source->find(key);
    if (it != source->end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

// A key found nowhere gives `empty` without a log line, and the fallbacks are not asked. A value
// that fits is returned as parsed. One that does not fit is replaced, with a warning, by the
// fallback if that passes the same parse, else by `empty`: a delivered "soon" for a number whose
// fallback is 30 reads as 30.
template <class T, class Parse>
T RemoteConfigValues::Read(std::string_view key, Parse parse, const char* wanted, T empty,
                           const char* emptyText) const {
  const nlohmann::json* value = Find(key);
  if (!value) return empty;
  if (std::optional<T> read = parse(*value)) return std::move(*read);
  if (auto it = _fallbacks.find(key); it != _fallbacks.end() && !it->is_null())
    if (std::optional<T> kept = parse(*it)) {
      engine::Log::Warning(
          engine::Format("[RemoteConfig] \"{0}\" is {1}, not {2}; the game's own value {3} is kept",
                         key, Shown(*value), wanted, Shown(*it)));
      return std::move(*kept);
    }
  engine::Log::Warning(engine::Format("[RemoteConfig] \"{0}\" is {1}, not {2}; read as {3}", key,
                                      Shown(*value), wanted, emptyText));
  return empty;
}

void RemoteConfigValues::SetFallbacks(nlohmann::json fallbacks) {
  _fallbacks = fallbacks.is_object() ? std::move(fallbacks) : nlohmann::json::object();
}

bool RemoteConfigValues::GetBoolean(std::string_view key) const {
  const auto parse = [](const nlohmann::json& value) -> std::optional<bool> {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) {
      // Case and outer spaces do not count, so " Yes " is true. An empty text is false, but an
      // unknown word such as "maybe" is handed to Read as a misfit.
      const std::string text = Lower(Trim(value.get<std::string>()));
      if (text == "true" || text == "1" || text == "yes" || text == "on") return true;
      if (text == "false" || text == "0" || text == "no" || text == "off" || text.empty())
        return false;
    }
    return std::nullopt;
  };
  return Read<bool>(key, parse, "true or false", false, "false");
}

double RemoteConfigValues::GetDouble(std::string_view key) const {
  const auto parse = [](const nlohmann::json& value) -> std::optional<double> {
    std::optional<double> number = NumberOf(value);
    // A text such as "inf" or "nan" converts to a double; it is refused here, which also keeps NaN
    // away from the clamp and cast in GetInt.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
  };
  return Read<double>(key, parse, "a number", 0.0, "0");
}

int32_t RemoteConfigValues::GetInt(std::string_view key) const {
  const double number = GetDouble(key);
  // A cast of a double outside int32 is undefined; a huge interval means "as long as can be".
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2; 3000000000 is held at
  // 2147483647.
  return static_cast<int32_t>(std::clamp(std::trunc(number), kMin, kMax));
}

// Any value has a text form, so nothing can misfit here and the fallbacks are not used.
std::string RemoteConfigValues::GetString(std::string_view key) const {
  const nlohmann::json* value = Find(key);
  return value ? TextOf(*value) : std::string();
}

std::vector<std::string> RemoteConfigValues::GetStringList(std::string_view key) const {
  const auto parse = [](const nlohmann::json& value) -> std::optional<std::vector<std::string>> {
    // The list may come as a JSON array or as a text holding one. A text such as "a,b" is not
    // JSON, stays a text and is refused.
    const nlohmann::json list = Unwrapped(value);
    if (!list.is_array()) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(list.size());
    for (const nlohmann::json& element : list) texts.push_back(TextOf(element));
    return texts;
  };
  return Read<std::vector<std::string>>(key, parse, "a list of texts", {}, "an empty list");
}

AdUnitData RemoteConfigValues::GetAdUnit(std::string_view key) const {
  const auto parse = [](const nlohmann::json& value) -> std::optional<AdUnitData> {
    const nlohmann::json object = Unwrapped(value);
    if (!object.is_object()) return std::nullopt;
    AdUnitData units;
    // A missing or null entry leaves the member as AdUnitData initialises it. An object with none
    // of these names still counts as read, so the fallback is not used for it.
    const auto field = [&](const char* name, std::string& out) {
      auto it = object.find(name);
      if (it != object.end() && !it->is_null()) out = TextOf(*it);
    };
    field("AOS_BA_TEST", units.AOS_BA_TEST);
    field("AOS_IS_TEST", units.AOS_IS_TEST);
    field("AOS_RV_TEST", units.AOS_RV_TEST);
    field("AOS_BA", units.AOS_BA);
    field("AOS_IS", units.AOS_IS);
    field("AOS_RV", units.AOS_RV);
    field("IOS_BA_TEST", units.IOS_BA_TEST);
    field("IOS_IS_TEST", units.IOS_IS_TEST);
    field("IOS_RV_TEST", units.IOS_RV_TEST);
    field("IOS_BA", units.IOS_BA);
    field("IOS_IS", units.IOS_IS);
    field("IOS_RV", units.IOS_RV);
    return units;
  };
  return Read<AdUnitData>(key, parse, "an object of ad unit ids", {}, "no units");
}

RemoteConfigFields ReadRemoteConfigFields(const RemoteConfigValues& values,
                                          std::string_view appVersion) {
  namespace k = remote_config_keys;
  // Starts from a fresh record, so nothing carries over from an earlier set of values.
  RemoteConfigFields f;
  f.testAdMode = values.GetBoolean(k::TEST_AD_MODE);
  f.isShowBaOnStart = values.GetBoolean(k::IS_SHOW_BA_ON_START);
  f.interstitialAdTimeInterval = values.GetInt(k::INTERSTITIAL_AD_TIME_INTERVAL);
  f.interstitialFirstShowAtPlacement = values.GetInt(k::INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT);
  f.interstitialAdFrequencyInterval = values.GetInt(k::INTERSTITIAL_AD_FREQUENCY_INTERVAL);
  f.interstitialAdIntervalDependency = values.GetString(k::INTERSTITIAL_AD_INTERVAL_DEPENDENCY);
  f.rvResetIntQueue = values.GetBoolean(k::RV_RESET_INT_QUEUE);
  f.reviewMode = values.GetString(k::REVIEW_MODE);
  f.interstitialFirstShowTime = values.GetInt(k::INTERSTITIAL_FIRST_SHOW_TIME);
  f.interstitialSessionShowTime = values.GetInt(k::INTERSTITIAL_SESSION_SHOW_TIME);
  f.testDevicesIdfa = values.GetStringList(k::TEST_DEVICES_IDFA);
  f.adUnit = values.GetAdUnit(k::AD_UNIT);
  // Review mode is on only when the delivered text equals this build's version: " 1.4.0 " matches
  // version "1.4.0". A "0" means off, even for a build whose version is "0".
  const std::string review = Trim(f.reviewMode);
  // An undelivered key must not switch a build without a version into review mode.
  f.isReviewMode = !review.empty() && review != "0" && review == Trim(appVersion);
  return f;
}

}  // namespace dusk
