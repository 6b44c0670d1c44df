/*
 * Shows a coin count on a text, either read from the currency system by Refresh or pushed in by
 * UpdateCoinText as coins land.
 */
#include "stage/ui/coin_ui.h"

#include <string>

#include "engine/core/log.h"
#include "stage/ui/ui_bounce.h"

namespace dusk {

void CoinUI::Initialize(const ICurrencySystem* currency) {
  _currency = currency;
  if (!_currency) engine::Log::Warning("[CoinUI] No coin balance to show.");
  Refresh();
}

void CoinUI::Show(int coins) {
  _shown = coins;
  if (engine::ui::Text* text = _coinText.Get()) text->SetText(std::to_string(coins));
}

void CoinUI::UpdateCoinText(int coins) {
  Show(coins);
  // Only a pushed value bounces; Refresh changes the number quietly.
  if (engine::ui::Text* text = _coinText.Get()) BounceCounter(_bounce, text->transform());
}

void CoinUI::Refresh() {
  if (_currency) Show(_currency->GetBalance(CurrencyType::Coin));
}

engine::Transform& CoinUI::CoinTransform() {
  // Without a text, coins fly to the display object itself.
  if (engine::ui::Text* text = _coinText.Get()) return text->transform();
  return transform();
}

}  // namespace dusk
