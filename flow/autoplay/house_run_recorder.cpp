/*
 * Gathers what the event bus reports about a house into a single HouseRunLine. A LevelStart opens
 * the line or carries it on, the other events add to it while it is under way, and the end of the
 * house completes it and hands it to the line handler. Events that arrive between houses are
 * ignored.
 */
#include "flow/autoplay/house_run_recorder.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/house_life.h"

namespace dusk {

std::string HouseRunLine::ToJson() const {
  nlohmann::ordered_json j;
  // ordered_json writes keys in the order they are inserted; the plain json type would sort them
  // by name.
  j["house"] = house;
  j["end"] = end;
  j["stars"] = stars;
  j["attempts"] = attempts;
  j["waves"] = waves;
  j["kills"] = kills;
  j["escaped"] = escaped;
  j["coins_paid"] = coinsPaid;
  j["balance"] = balance;
  // Rounds to milliseconds: 12.34567 becomes 12.346.
  j["sim_seconds"] = std::round(simSeconds * 1000.0) / 1000.0;
  return j.dump();
}

HouseRunRecorder::HouseRunRecorder(engine::Engine& engine,
                                   engine::rx::Observable<HouseEnded> houseEnds,
                                   const ICurrencySystem& currency, LineHandler onLine)
    : _engine(engine), _currency(currency), _onLine(std::move(onLine)) {
  _subscriptions.Add(EventBus::GetSubject<LevelStart>().Subscribe([this](const LevelStart& e) {
    // A further wave or a new attempt at the same house carries the line on; another house number
    // starts a fresh one.
    if (!_underWay || _line.house != e.house) Begin(e.house);
    // Keeps the highest wave, so an attempt that starts again from an earlier one doesn't lower
    // it.
    _line.waves = std::max(_line.waves, e.wave);
  }));
  _subscriptions.Add(EventBus::GetSubject<WaveClear>().Subscribe([this](const WaveClear& e) {
    if (!_underWay) return;
    _line.escaped += e.lifeLost;
    _lostThisAttempt += e.lifeLost;
  }));
  _subscriptions.Add(EventBus::GetSubject<HouseClear>().Subscribe([this](const HouseClear& e) {
    if (!_underWay) return;
    _line.escaped += e.lifeLost;
    _line.waves = e.wave;
    // A clear earns at least one star, however many lives were lost.
    _line.stars = std::clamp(HouseLife::LIFE_MAX - e.totalLifeLost, 1, HouseLife::LIFE_MAX);
  }));
  _subscriptions.Add(EventBus::GetSubject<WaveFail>().Subscribe([this](const WaveFail&) {
    if (!_underWay) return;
    // The wave that was lost took every life the attempt had left.
    _line.escaped += std::max(HouseLife::LIFE_MAX - _lostThisAttempt, 0);
    _lostThisAttempt = 0;
    ++_line.attempts;
  }));
  _subscriptions.Add(EventBus::GetSubject<VisitorKilled>().Subscribe([this](const VisitorKilled&) {
    if (_underWay) ++_line.kills;
  }));
  _subscriptions.Add(EventBus::GetSubject<CurrencyBalanceUpdated>().Subscribe(
      [this](const CurrencyBalanceUpdated& e) {
        // Spending has a negative variance and is left out; of the gains, only the two house
        // payout actions count.
        if (!_underWay || e.variance <= 0) return;
        if (e.actionId == currency_action::HOUSE_END || e.actionId == currency_action::RV_COIN_X2)
          _line.coinsPaid += e.variance;
      }));
  _subscriptions.Add(houseEnds.Subscribe([this](const HouseEnded& e) { OnHouseEnded(e); }));
}

// The handlers capture `this`, so they must be gone before the members are.
HouseRunRecorder::~HouseRunRecorder() { _subscriptions.Clear(); }

void HouseRunRecorder::Begin(int house) {
  _underWay = true;
  _line = HouseRunLine{};
  _line.house = house;
  _line.attempts = 1;
  _lostThisAttempt = 0;
  _startTime = _engine.Time().time;
}

void HouseRunRecorder::OnHouseEnded(const HouseEnded& ended) {
  // An end with no start seen still gives a line, with one attempt and zero seconds.
  if (!_underWay || _line.house != ended.house) Begin(ended.house);
  _underWay = false;
  _line.end = HouseEndTypeName(ended.endType);
  // Drops stars that an earlier HouseClear may have set.
  if (ended.endType != HouseEndType::Clear) _line.stars = 0;
  _line.balance = _currency.GetBalance(CurrencyType::Coin);
  _line.simSeconds = _engine.Time().time - _startTime;
  ++_housesEnded;
  // The handler gets a reference to a member that the next Begin overwrites, so it must copy what
  // it keeps.
  if (_onLine) _onLine(_line);
}

}  // namespace dusk
