#pragma once
// The keys the remote configuration delivers, and the record one of them holds.
#include <string>

namespace dusk::remote_config_keys {

inline constexpr const char* TEST_AD_MODE = "TEST_AD_MODE";
inline constexpr const char* IS_SHOW_BA_ON_START = "IS_SHOW_BA_ON_START";
inline constexpr const char* INTERSTITIAL_AD_TIME_INTERVAL = "INTERSTITIAL_AD_TIME_INTERVAL";
inline constexpr const char* INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT =
    "INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT";
inline constexpr const char* INTERSTITIAL_AD_FREQUENCY_INTERVAL =
    "INTERSTITIAL_AD_FREQUENCY_INTERVAL";
inline constexpr const char* INTERSTITIAL_AD_INTERVAL_DEPENDENCY =
    "INTERSTITIAL_AD_INTERVAL_DEPENDENCY";
inline constexpr const char* RV_RESET_INT_QUEUE = "RV_RESET_INT_QUEUE";
inline constexpr const char* REVIEW_MODE = "REVIEW_MODE";
inline constexpr const char* INTERSTITIAL_FIRST_SHOW_TIME = "INTERSTITIAL_FIRST_SHOW_TIME";
inline constexpr const char* INTERSTITIAL_SESSION_SHOW_TIME = "INTERSTITIAL_SESSION_SHOW_TIME";
inline constexpr const char* TEST_DEVICES_IDFA = "TEST_DEVICES_IDFA";
inline constexpr const char* AD_UNIT = "AD_UNIT";
// Read on demand only: the first house after whose clear an interstitial may be shown.
inline constexpr const char* INTERSTITIAL_FIRST_SHOW_HOUSE = "INTERSTITIAL_FIRST_SHOW_HOUSE";

}  // namespace dusk::remote_config_keys
