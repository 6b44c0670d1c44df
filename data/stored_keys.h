#pragma once
// Every key the game keeps in its two stores, with the type stored under it and the value a
// reader assumes when the key was never written. Owners read key and default from here so
// that the two never drift apart between the code that writes and the code that reads.
#include <array>
#include <cstdint>
#include <string_view>

namespace dusk {

// Key-value store: one number or text per key.
struct StoredIntKey {
  std::string_view name;
  int32_t defaultValue;
};
struct StoredFloatKey {
  std::string_view name;
  float defaultValue;
};
struct StoredTextKey {
  std::string_view name;
  std::string_view defaultValue;
};
// A key with no default: its absence is itself the information (not yet written), so a
// reader must ask whether the key exists before reading it.
struct StoredOptionalIntKey {
  std::string_view name;
};

// Save-file store: records saved and loaded whole. The record types belong to their owners;
// a record key's default is the owner's empty record.
struct SavedIntKey {
  std::string_view name;
  int32_t defaultValue;
};
struct SavedRecordKey {
  std::string_view name;
};

enum class StoredType { Int, Float, Text, Record };

struct StoredKeyInfo {
  std::string_view name;
  StoredType type;
  bool hasDefault;
};

namespace kv {

// 1 until the first launch has run, then 0.
inline constexpr StoredIntKey IS_FIRST_LAUNCH{"is_first_launch", 1};
// Date of the first launch as year * 10000 + month * 100 + day; written once.
inline constexpr StoredOptionalIntKey FIRST_OPEN_DATE{"first_open_date"};
// 1 while the player has the game-speed buff switched on.
inline constexpr StoredIntKey SPEED_BUFF_ON{"speed_buff_on", 0};
// Seconds of game-speed buff left.
inline constexpr StoredFloatKey SPEED_BUFF_TIME_LEFT{"speed_buff_time_left", 120.0f};
inline constexpr StoredIntKey SOUND_ON{"sound_on", 1};
inline constexpr StoredIntKey VIBRATION_ON{"vibration_on", 1};
// Present, with the value 1, once the tutorial has been shown.
inline constexpr StoredOptionalIntKey GACHA_TUTORIAL_DONE{"gacha_tutorial_done"};
inline constexpr StoredOptionalIntKey SPEED_TUTORIAL_DONE{"speed_tutorial_done"};
inline constexpr int32_t TUTORIAL_DONE_VALUE = 1;
// Day of the month on which the cross-promotion pop-up was last shown.
inline constexpr StoredIntKey CROSS_PROMO_LAST_DAY{"cross_promo_last_day", 0};
// 1 once the player accepted the privacy policy pop-up of the launch.
inline constexpr StoredIntKey PP_ACCEPTED{"pp_accepted", 0};
// Analytics counters.
inline constexpr StoredIntKey ADS_COUNT{"ads_count", 0};
inline constexpr StoredFloatKey PLAY_TIMER{"play_timer", 0.0f};
inline constexpr StoredIntKey MONSTER_MERGED_COUNT{"monster_merged_count", 0};
inline constexpr StoredIntKey TRACKER_SHUFFLE_COUNT{"tracker_shuffle_count", 0};
inline constexpr StoredIntKey TRACKER_GACHA_COUNT{"tracker_gacha_count", 0};
inline constexpr StoredIntKey TRACKER_MONSTER_LEVEL_UP_COUNT{"tracker_monster_level_up_count", 0};
// The install's user id for the attribution service, created once.
inline constexpr StoredTextKey ADJUST_CUID{"adjust_cuid", ""};

inline constexpr std::array CATALOGUE{
    StoredKeyInfo{IS_FIRST_LAUNCH.name, StoredType::Int, true},
    StoredKeyInfo{FIRST_OPEN_DATE.name, StoredType::Int, false},
    StoredKeyInfo{SPEED_BUFF_ON.name, StoredType::Int, true},
    StoredKeyInfo{SPEED_BUFF_TIME_LEFT.name, StoredType::Float, true},
    StoredKeyInfo{SOUND_ON.name, StoredType::Int, true},
    StoredKeyInfo{VIBRATION_ON.name, StoredType::Int, true},
    StoredKeyInfo{GACHA_TUTORIAL_DONE.name, StoredType::Int, false},
    StoredKeyInfo{SPEED_TUTORIAL_DONE.name, StoredType::Int, false},
    StoredKeyInfo{CROSS_PROMO_LAST_DAY.name, StoredType::Int, true},
    StoredKeyInfo{PP_ACCEPTED.name, StoredType::Int, true},
    StoredKeyInfo{ADS_COUNT.name, StoredType::Int, true},
    StoredKeyInfo{PLAY_TIMER.name, StoredType::Float, true},
    StoredKeyInfo{MONSTER_MERGED_COUNT.name, StoredType::Int, true},
    StoredKeyInfo{TRACKER_SHUFFLE_COUNT.name, StoredType::Int, true},
    StoredKeyInfo{TRACKER_GACHA_COUNT.name, StoredType::Int, true},
    StoredKeyInfo{TRACKER_MONSTER_LEVEL_UP_COUNT.name, StoredType::Int, true},
    StoredKeyInfo{ADJUST_CUID.name, StoredType::Text, true},
};

}  // namespace kv

namespace savefile {

// The frontier house id: the furthest house reached.
inline constexpr SavedIntKey STAGE{"stage", 1};
// House id -> best starCount and casualty; empty when absent.
inline constexpr SavedRecordKey HOUSE_SCORES{"house_scores"};
// CurrencyType -> amount; empty when absent.
inline constexpr SavedRecordKey CURRENCY_BALANCE{"currency_balance"};
// The card collection: deckList, cardOpenPoint, level and unlockedIds. When absent: an empty
// deck list, no open points, no levels and only the first monster kind unlocked.
inline constexpr SavedRecordKey DECK_DATA{"deck_data"};
inline constexpr int32_t DECK_DATA_DEFAULT_CARD_OPEN_POINT = 0;
inline constexpr std::array<int32_t, 1> DECK_DATA_DEFAULT_UNLOCKED_IDS{1101};
// Gacha runs recorded so far.
inline constexpr SavedIntKey MONSTER_GACHA_TRANSACTION{"monster_gacha_transaction", 0};

inline constexpr std::array CATALOGUE{
    StoredKeyInfo{STAGE.name, StoredType::Int, true},
    StoredKeyInfo{HOUSE_SCORES.name, StoredType::Record, true},
    StoredKeyInfo{CURRENCY_BALANCE.name, StoredType::Record, true},
    StoredKeyInfo{DECK_DATA.name, StoredType::Record, true},
    StoredKeyInfo{MONSTER_GACHA_TRANSACTION.name, StoredType::Int, true},
};

}  // namespace savefile

}  // namespace dusk
