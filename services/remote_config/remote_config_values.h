#pragma once
// The values of the remote configuration as the game reads them. An answer is a JSON object
// of keys; like the configuration services the game has shipped on, a value may come as its
// own JSON type or as text ("true", "12", "[\"a\"]"), and both read the same.
//
// A value of the wrong shape is reported once per read with its key. It falls back to the
// game's own value for the key (the bundled one) when there is one of the right shape, so a
// typo on the server cannot turn a pacing interval into 0; otherwise it reads as the default
// of its type (false, 0, empty), exactly as a key that was never delivered.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace dusk {

// The ad unit ids (the value of "AD_UNIT"): banner (BA), interstitial (IS) and rewarded (RV)
// units for Android (AOS) and iOS (IOS), test units marked _TEST.
struct AdUnitData {
  std::string AOS_BA_TEST, AOS_IS_TEST, AOS_RV_TEST, AOS_BA, AOS_IS, AOS_RV;
  std::string IOS_BA_TEST, IOS_IS_TEST, IOS_RV_TEST, IOS_BA, IOS_IS, IOS_RV;
  bool operator==(const AdUnitData&) const = default;
};

// One field per delivered key, as the advertisement manager uses them.
struct RemoteConfigFields {
  bool testAdMode = false;
  bool isShowBaOnStart = false;
  int32_t interstitialAdTimeInterval = 0;        // seconds after the last interstitial
  int32_t interstitialFirstShowAtPlacement = 0;  // request count at which interstitials begin
  int32_t interstitialAdFrequencyInterval = 0;   // every n-th request
  std::string interstitialAdIntervalDependency;  // "AND", or anything else for or
  bool rvResetIntQueue = false;
  std::string reviewMode;
  int32_t interstitialFirstShowTime = 60;    // session timer of the first session, seconds
  int32_t interstitialSessionShowTime = 30;  // session timer of later sessions, seconds
  std::vector<std::string> testDevicesIdfa;
  AdUnitData adUnit;
  // Derived: "REVIEW_MODE" names this build's version.
  bool isReviewMode = false;
  bool operator==(const RemoteConfigFields&) const = default;
};

// Larger answers are refused unread: the whole configuration is a few hundred bytes.
inline constexpr size_t MAX_REMOTE_CONFIG_BYTES = 64 * 1024;

// The answer as a JSON object of keys, or nothing with the reason in `problem`.
std::optional<nlohmann::json> ParseRemoteConfigAnswer(std::string_view body, std::string& problem);

class RemoteConfigValues {
 public:
  // The service's registered defaults: what a key reads as when no fetched value has it.
  void SetDefaults(nlohmann::json defaults);
  // The values a delivered value of the wrong shape falls back to: the bundled ones.
  void SetFallbacks(nlohmann::json fallbacks);
  // Replaces the fetched values as a whole; `values` must be an object.
  void Activate(nlohmann::json values);
  bool HasActivatedValues() const { return !_values.is_null(); }

  bool Has(std::string_view key) const { return Find(key) != nullptr; }
  bool GetBoolean(std::string_view key) const;
  double GetDouble(std::string_view key) const;
  // A number truncated towards zero and held inside the range of int32.
  int32_t GetInt(std::string_view key) const;
  std::string GetString(std::string_view key) const;
  // A JSON array (or a text holding one); each element taken as a text.
  std::vector<std::string> GetStringList(std::string_view key) const;
  // A JSON object (or a text holding one) whose members are the fields' names.
  AdUnitData GetAdUnit(std::string_view key) const;

 private:
  const nlohmann::json* Find(std::string_view key) const;
  // The value under `key` read by `parse`; when it has the wrong shape, the fallback's value
  // read the same way, else `empty`. Reported either way.
  template <class T, class Parse>
  T Read(std::string_view key, Parse parse, const char* wanted, T empty,
         const char* emptyText) const;

  nlohmann::json _defaults = nlohmann::json::object();
  nlohmann::json _fallbacks = nlohmann::json::object();
  nlohmann::json _values;  // null until a set of values was activated
};

// Every key into its field; `appVersion` decides the review mode.
RemoteConfigFields ReadRemoteConfigFields(const RemoteConfigValues& values,
                                          std::string_view appVersion);

}  // namespace dusk
