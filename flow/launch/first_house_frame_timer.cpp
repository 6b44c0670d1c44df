/*
 * Takes the launch measurement in two steps joined by the renderer's frame count. The first house
 * announcement stores that count, and AfterFrame then waits for it to grow before reading the
 * clock.
 */
#include "flow/launch/first_house_frame_timer.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

FirstHouseFrameTimer::FirstHouseFrameTimer(engine::render::Renderer& renderer,
                                           engine::rx::Observable<HouseSceneObjects> houseLoaded,
                                           std::function<int()> house, double mainEntered,
                                           Clock clock)
    : _renderer(renderer),
      _house(std::move(house)),
      _mainEntered(mainEntered),
      _clock(std::move(clock)) {
  // Later houses are ignored, so a reload cannot move the stored count.
  engine::rx::AddTo(houseLoaded.First().Subscribe([this](const HouseSceneObjects&) {
    _loadedHouse = _house ? _house() : 0;
    _framesAtLoad = _renderer.FramesRendered();
  }),
                    _subscription);
}

FirstHouseFrameTimer::~FirstHouseFrameTimer() = default;

void FirstHouseFrameTimer::AfterFrame() {
  // The count is -1 until a house is announced.
  if (_milliseconds || _framesAtLoad < 0) return;
  // Only a frame drawn after the house was there shows it.
  if (_renderer.FramesRendered() <= _framesAtLoad) return;
  // The clock gives seconds, so 2.5 becomes 2500; the stored value also ends every later call
  // early.
  _milliseconds = _clock() * 1000.0;
  engine::Log::Info(engine::Format(
      "[Launch] First frame of house {0} on screen after {1} ms ({2} ms of it before the "
      "game's own code ran)",
      _loadedHouse, std::lround(*_milliseconds), std::lround(_mainEntered * 1000.0)));
}

}  // namespace dusk
