/*
 * Holds each known currency's balance in a reactive property and mirrors the whole set to the save
 * file. Public reads and changes reach a balance through one lookup, which loads the save on first
 * use and turns unknown currencies away. A gain or spend checks its amount, sets the property so
 * followers hear it, broadcasts the change with its reason code, then saves. Setting a balance
 * directly takes the same path without that broadcast.
 */
#include "stage/currency/currency_system.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "data/stored_keys.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {

namespace {

constexpr int kMaxBalance = std::numeric_limits<int>::max();

int AsInt(CurrencyType type) { return static_cast<int>(type); }

}  // namespace

CurrencySystem::CurrencySystem(engine::SaveFileStore& saveFiles) : _saveFiles(saveFiles) {}

// Ends the fresh-currency reports while the balances they follow still exist.
CurrencySystem::~CurrencySystem() { _freshCurrencyReports.Dispose(); }

bool CurrencySystem::IsKnown(CurrencyType type) {
  return std::find(EVERY_CURRENCY_TYPE.begin(), EVERY_CURRENCY_TYPE.end(), type) !=
         EVERY_CURRENCY_TYPE.end();
}

void CurrencySystem::Initialize() { EnsureInitialized(); }

void CurrencySystem::EnsureInitialized() const {
  if (_initialized) return;
  // Set before loading because a fresh currency broadcasts during the loop below. A listener that
  // asks for a balance in answer re-enters here and must return at once instead of loading again.
  _initialized = true;
  const CurrencyBalanceRecord saved =
      _saveFiles.Load<CurrencyBalanceRecord>(savefile::CURRENCY_BALANCE.name, {});
  for (const auto& [type, amount] : saved) {
    if (!IsKnown(type)) {
      engine::Log::Warning(engine::Format(
          "[Currency] Saved balance of unknown currency {0} kept as it is", AsInt(type)));
      // Set aside rather than dropped, because Save rewrites the whole record and would otherwise
      // erase the entry.
      _unknownSaved[type] = amount;
      continue;
    }
    int balance = amount;
    if (balance < 0) {
      engine::Log::Error(engine::Format(
          "[Currency] Saved balance {0} of currency {1} is below zero; starting it at 0", amount,
          AsInt(type)));
      // Only the balance in memory is corrected here; the file keeps the negative amount until the
      // next Save.
      balance = 0;
    }
    _balances.try_emplace(type, balance);
  }
  for (CurrencyType type : EVERY_CURRENCY_TYPE) {
    // A saved entry counts as known even at 0, so only a currency absent from the save is reported
    // as fresh.
    if (_balances.contains(type)) continue;
    // References into a std::map stay valid as it grows, so this one, and the pointers Find hands
    // out, can be held across later insertions.
    Balance& fresh = _balances.try_emplace(type, 0).first->second;
    // A currency that starts afresh is announced with its balance now and on every later
    // change in this run, so analytics see the opening balance of a new player.
    _freshCurrencyReports.Add(fresh.Subscribe([type](const int& balance) {
      EventBus::Broadcast(CurrencyBalanceUpdated{.currencyType = type, .balance = balance});
    }));
  }
}

CurrencySystem::Balance* CurrencySystem::Find(CurrencyType type, const char* operation) const {
  EnsureInitialized();
  auto it = _balances.find(type);
  if (it != _balances.end()) return &it->second;
  engine::Log::Error(
      engine::Format("[Currency] {0} of unknown currency {1} ignored", operation, AsInt(type)));
  return nullptr;
}

engine::rx::ReadOnlyReactiveProperty<int> CurrencySystem::GetReactiveBalance(
    CurrencyType type) const {
  if (Balance* balance = Find(type, "Following the balance")) return balance->AsReadOnly();
  // An unknown currency yields a separate property fixed at 0, so the caller always has something
  // to follow.
  return engine::rx::ReadOnlyReactiveProperty<int>(0);
}

int CurrencySystem::GetBalance(CurrencyType type) const {
  Balance* balance = Find(type, "Reading the balance");
  return balance ? balance->Value() : 0;
}

bool CurrencySystem::HaveEnough(CurrencyType type, int amount) const {
  return GetBalance(type) >= amount;
}

void CurrencySystem::Gain(CurrencyType type, int amount, int actionId) {
  Balance* balance = Find(type, "A gain");
  if (!balance) return;
  if (amount < 0) {
    engine::Log::Error(
        engine::Format("[Currency] Gain of {0} (action {1}) refused: a gain cannot be negative",
                       amount, actionId));
    return;
  }
  const int before = balance->Value();
  // Added in 64 bits so the sum cannot overflow before it is capped. With 2147483600 held, a gain
  // of 100 makes 2147483700, is capped at 2147483647, and the event reports a variance of 47, not
  // 100.
  const int64_t wanted = int64_t{before} + amount;
  const int after = static_cast<int>(std::min<int64_t>(wanted, kMaxBalance));
  if (after != wanted)
    engine::Log::Warning(
        engine::Format("[Currency] Gain of {0} (action {1}) capped: the balance is full at {2}",
                       amount, actionId, kMaxBalance));
  balance->SetValue(after);
  EventBus::Broadcast(CurrencyBalanceUpdated{
      .currencyType = type, .balance = after, .variance = after - before, .actionId = actionId});
  Save();
}

bool CurrencySystem::TrySpend(CurrencyType type, int amount, int actionId, int itemId) {
  Balance* balance = Find(type, "A spend");
  if (!balance) return false;
  if (amount < 0) {
    engine::Log::Error(
        engine::Format("[Currency] Spend of {0} (action {1}) refused: a spend cannot be negative",
                       amount, actionId));
    return false;
  }
  // Spending the exact balance is allowed: 50 out of 50 leaves 0, while 51 returns false before
  // anything is set, broadcast or saved.
  if (balance->Value() < amount) return false;
  const int after = balance->Value() - amount;
  balance->SetValue(after);
  EventBus::Broadcast(CurrencyBalanceUpdated{.currencyType = type,
                                             .balance = after,
                                             .variance = -amount,
                                             .actionId = actionId,
                                             .itemId = itemId});
  Save();
  return true;
}

void CurrencySystem::SetBalance(CurrencyType type, int amount) {
  Balance* balance = Find(type, "Setting the balance");
  if (!balance) return;
  if (amount < 0) {
    engine::Log::Error(
        engine::Format("[Currency] Balance of {0} refused: a balance cannot be negative", amount));
    return;
  }
  balance->SetValue(amount);
  Save();
}

void CurrencySystem::Save() {
  // Starts from the unknown entries and lays the known balances over them. The two never share a
  // key, since loading sorts each entry into one or the other.
  CurrencyBalanceRecord record = _unknownSaved;
  for (const auto& [type, balance] : _balances) record[type] = balance.Value();
  _saveFiles.Save(savefile::CURRENCY_BALANCE.name, record);
}

}  // namespace dusk
