#pragma once
// The player's coins: one balance per currency, kept in the save file and written after every
// change, earned and spent with a reason code, and announced on the event bus for analytics.
//
// A spend that the balance cannot cover is refused and changes nothing: no balance ever goes
// below zero, so amounts must not be negative either (a negative gain would be a hidden spend,
// a negative spend a hidden gain).
#include <array>
#include <map>

#include "engine/rx/disposable.h"
#include "engine/rx/reactive_property.h"
#include "engine/store/save_file_store.h"
#include "framework/shared_types.h"

namespace dusk {

// Why a balance changed, as analytics name it.
namespace currency_action {
inline constexpr int HOUSE_END = 10001;   // a cleared house pays its coin box
inline constexpr int GACHA = 20001;       // a gacha run
inline constexpr int RV_COIN_X2 = 30001;  // the rewarded boost of a house payout
// Monster level-ups: 2000000 + monster kind id x 100 + the new level.
inline constexpr int UPGRADE_FIRST = 2000000;
inline constexpr int UPGRADE_LAST = 2999999;
}  // namespace currency_action

// What is saved under "currency_balance".
using CurrencyBalanceRecord = std::map<CurrencyType, int>;

class ICurrencySystem {
 public:
  virtual ~ICurrencySystem() = default;
  // Follows the balance: hears the current value at once, then every change.
  virtual engine::rx::ReadOnlyReactiveProperty<int> GetReactiveBalance(CurrencyType type) const = 0;
  virtual int GetBalance(CurrencyType type) const = 0;
  virtual bool HaveEnough(CurrencyType type, int amount) const = 0;
  virtual void Gain(CurrencyType type, int amount, int actionId) = 0;
  // False, with nothing changed and nothing published, when the balance is short.
  virtual bool TrySpend(CurrencyType type, int amount, int actionId, int itemId) = 0;
  // For developer tools: no event.
  virtual void SetBalance(CurrencyType type, int amount) = 0;
};

class CurrencySystem final : public ICurrencySystem {
 public:
  static constexpr std::array EVERY_CURRENCY_TYPE{CurrencyType::Coin};

  // `saveFiles` must outlive this object.
  explicit CurrencySystem(engine::SaveFileStore& saveFiles);
  ~CurrencySystem() override;
  CurrencySystem(const CurrencySystem&) = delete;
  CurrencySystem& operator=(const CurrencySystem&) = delete;

  // Loads the saved balances. Every other call does this first when it has not been done, so
  // an early caller can never save over balances it has not read.
  void Initialize();

  engine::rx::ReadOnlyReactiveProperty<int> GetReactiveBalance(CurrencyType type) const override;
  int GetBalance(CurrencyType type) const override;
  bool HaveEnough(CurrencyType type, int amount) const override;
  void Gain(CurrencyType type, int amount, int actionId) override;
  bool TrySpend(CurrencyType type, int amount, int actionId, int itemId) override;
  void SetBalance(CurrencyType type, int amount) override;

  static bool IsKnown(CurrencyType type);

 private:
  using Balance = engine::rx::ReactiveProperty<int>;

  void EnsureInitialized() const;
  // The balance of a currency the game has; null, with an error, for any other value.
  Balance* Find(CurrencyType type, const char* operation) const;
  void Save();

  engine::SaveFileStore& _saveFiles;
  // Lazily filled from const readers too, hence mutable.
  mutable std::map<CurrencyType, Balance> _balances;
  // Saved entries of currencies this version does not know: written back untouched.
  mutable CurrencyBalanceRecord _unknownSaved;
  mutable engine::rx::CompositeDisposable _freshCurrencyReports;
  mutable bool _initialized = false;
};

}  // namespace dusk
