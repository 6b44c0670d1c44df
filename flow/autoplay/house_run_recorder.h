#pragma once
// Follows the houses of a run and writes one line per house that ends: how it ended, with
// how many stars, after how many attempts, the visitors killed and let out, the coins it paid
// and the balance after it, and the game seconds it took. The headless runner prints these
// lines; a run with the same seed and saved progress gives the same lines.
#include <functional>
#include <string>

#include "engine/core/engine.h"
#include "engine/rx/rx.h"
#include "flow/game_state_manager.h"
#include "stage/currency/currency_system.h"

namespace dusk {

struct HouseRunLine {
  int house = 0;
  std::string end;   // "Clear", "Retry" or "Cancel"
  int stars = 0;     // of a clear; 0 otherwise
  int attempts = 0;  // the house started once, then again after each failure
  int waves = 0;     // the last wave reached
  int kills = 0;     // over every attempt
  int escaped = 0;   // visitors that got out, over every attempt
  int coinsPaid = 0;
  int balance = 0;
  double simSeconds = 0;  // game time from the house's first wave to its end

  // {"house":H,"end":"Clear","stars":S,...} in that order, on one line.
  std::string ToJson() const;
  bool operator==(const HouseRunLine&) const = default;
};

class HouseRunRecorder {
 public:
  using LineHandler = std::function<void(const HouseRunLine&)>;

  // Everything must outlive the recorder; `houseEnds` is the flow's stream of house ends
  // (game_states::Playing::OnHouseEnded).
  HouseRunRecorder(engine::Engine& engine, engine::rx::Observable<HouseEnded> houseEnds,
                   const ICurrencySystem& currency, LineHandler onLine);
  ~HouseRunRecorder();
  HouseRunRecorder(const HouseRunRecorder&) = delete;
  HouseRunRecorder& operator=(const HouseRunRecorder&) = delete;

  int HousesEnded() const { return _housesEnded; }

 private:
  void Begin(int house);
  void OnHouseEnded(const HouseEnded& ended);

  engine::Engine& _engine;
  const ICurrencySystem& _currency;
  LineHandler _onLine;
  engine::rx::CompositeDisposable _subscriptions;
  bool _underWay = false;
  HouseRunLine _line;
  double _startTime = 0;
  // Lives lost in the current attempt, so a failure knows how many got out in its wave.
  int _lostThisAttempt = 0;
  int _housesEnded = 0;
};

}  // namespace dusk
