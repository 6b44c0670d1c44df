#pragma once
// The coin balance on the interface. Flying coins land on its text, which bounces as each
// one counts in.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/tween/tween.h"
#include "engine/ui/text.h"
#include "stage/coin/coin_interfaces.h"
#include "stage/currency/currency_system.h"

namespace dusk {

class CoinUI final : public engine::Component, public ICoinUI {
 public:
  // By the persistent scene's composition root: shows the balance. The balance must outlive
  // the display.
  void Initialize(const ICurrencySystem* currency);

  // ICoinUI
  void UpdateCoinText(int coins) override;
  void Refresh() override;
  engine::Transform& CoinTransform() override;

  // The number shown, or -1 before anything was shown.
  int ShownCoins() const { return _shown; }
  engine::ui::Text* CoinText() const { return _coinText.Get(); }
  bool IsBouncing() const { return _bounce.IsActive(); }

  void Serialize(engine::Archive& ar) { ar.Field("coinText", _coinText); }

 private:
  void Show(int coins);

  engine::Handle<engine::ui::Text> _coinText;
  const ICurrencySystem* _currency = nullptr;
  int _shown = -1;
  engine::Tween _bounce;
};

}  // namespace dusk
