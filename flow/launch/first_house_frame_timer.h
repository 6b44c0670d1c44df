#pragma once
// The launch as a player feels it: from the process starting to the first frame that shows
// the first house. Logged once, as "[Launch] First frame of house H on screen after T ms
// (U ms of it before the game's own code ran)". Only a window run has frames to show; a run
// without one never logs it.
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/render/renderer.h"
#include "engine/rx/rx.h"
#include "flow/flow_interfaces.h"

namespace dusk {

class FirstHouseFrameTimer {
 public:
  using Clock = std::function<double()>;  // seconds since the process started

  // `house` says which house a load is (read when the house is announced); `mainEntered`
  // is the clock's reading as the game's own code started. Everything must outlive the timer.
  FirstHouseFrameTimer(engine::render::Renderer& renderer,
                       engine::rx::Observable<HouseSceneObjects> houseLoaded,
                       std::function<int()> house, double mainEntered, Clock clock);
  ~FirstHouseFrameTimer();
  FirstHouseFrameTimer(const FirstHouseFrameTimer&) = delete;
  FirstHouseFrameTimer& operator=(const FirstHouseFrameTimer&) = delete;

  // After every frame: the first frame drawn after the first house was announced ends the
  // measure.
  void AfterFrame();
  // Milliseconds to the first frame of the first house, once it has been drawn.
  std::optional<double> Milliseconds() const { return _milliseconds; }

 private:
  engine::render::Renderer& _renderer;
  std::function<int()> _house;
  double _mainEntered;
  Clock _clock;
  engine::rx::CompositeDisposable _subscription;
  int _loadedHouse = 0;
  int64_t _framesAtLoad = -1;
  std::optional<double> _milliseconds;
};

}  // namespace dusk
