/*
 * Turns four kinds of bus event into text lines for one callback. A wave's end can arrive as
 * either of two clear events, and both give the same "clear" mark.
 */
#include "flow/replay/wave_marks.h"

#include "flow/replay/replay_file.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk::replay {

WaveMarks::WaveMarks(std::function<void(const std::string&)> onMark) : _onMark(std::move(onMark)) {
  _subscriptions.Add(EventBus::GetSubject<LevelStart>().Subscribe(
      [this](const LevelStart& e) { _onMark(WaveMarkLine(e.house, e.wave, "start", 0)); }));
  _subscriptions.Add(EventBus::GetSubject<WaveClear>().Subscribe(
      [this](const WaveClear& e) { _onMark(WaveMarkLine(e.house, e.wave, "clear", e.lifeLost)); }));
  // The last wave of a house is cleared with the house.
  _subscriptions.Add(EventBus::GetSubject<HouseClear>().Subscribe([this](const HouseClear& e) {
    _onMark(WaveMarkLine(e.house, e.wave, "clear", e.lifeLost));
  }));
  // Only clear marks carry the event's lifeLost; start and fail marks put 0 in that place.
  _subscriptions.Add(EventBus::GetSubject<WaveFail>().Subscribe(
      [this](const WaveFail& e) { _onMark(WaveMarkLine(e.house, e.wave, "fail", 0)); }));
}

// The handlers capture `this` and call _onMark, so they are dropped before the members go.
WaveMarks::~WaveMarks() { _subscriptions.Clear(); }

}  // namespace dusk::replay
