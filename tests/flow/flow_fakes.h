#pragma once
// Small hand-written stand-ins for what the game flow talks to, driven from the tests through
// their subjects, and recording what the flow asked of them.
#include <ostream>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "flow/flow_interfaces.h"

namespace dusk {

// Readable failure messages for the records the flow passes around.
inline void PrintTo(const StageData& s, std::ostream* os) {
  *os << "{house " << s.house << ", wave " << s.wave << (s.isFrontierHouse ? ", frontier}" : "}");
}
inline void PrintTo(const OpenWorldMapParameter& p, std::ostream* os) {
  *os << "{frontier " << p.frontierHouseId << ", house " << p.houseId
      << (p.isProgress ? ", progress}" : ", no progress}");
}

}  // namespace dusk

namespace dusk::testing {

class FakeLauncher final : public ILauncher {
 public:
  void Launch() override { ++launches; }
  engine::rx::Observable<engine::rx::Unit> OnComplete() const override {
    return _complete.AsObservable();
  }
  void Complete() { _complete.OnNext(); }

  int launches = 0;

 private:
  engine::rx::Subject<engine::rx::Unit> _complete;
};

class FakeLoadingScreen final : public ILoadingScreen {
 public:
  void Show() override {
    shown = true;
    ++shows;
  }
  void Hide() override {
    shown = false;
    ++hides;
  }
  bool shown = false;
  int shows = 0;
  int hides = 0;
};

class FakeSceneLoader final : public ISceneLoader {
 public:
  void LoadHouse(int house) override { houseLoads.push_back(house); }
  engine::rx::Observable<HouseSceneObjects> OnHouseLoaded() const override {
    return _houseLoaded.AsObservable();
  }
  void LoadWorldMap() override { ++worldMapLoads; }
  engine::rx::Observable<IWorldMap*> OnWorldMapLoaded() const override {
    return _worldMapLoaded.AsObservable();
  }

  void HouseLoaded(const HouseSceneObjects& objects) { _houseLoaded.OnNext(objects); }
  void WorldMapLoaded(IWorldMap* map) { _worldMapLoaded.OnNext(map); }

  std::vector<int> houseLoads;
  int worldMapLoads = 0;

 private:
  engine::rx::Subject<HouseSceneObjects> _houseLoaded;
  engine::rx::Subject<IWorldMap*> _worldMapLoaded;
};

// Behaves as stage progress does: the current stage starts at the frontier, wave 1.
class FakeStageData final : public IStageDataProvider {
 public:
  explicit FakeStageData(int frontier = 1) : frontier(frontier), house(frontier) {}
  StageData GetCurrentStage() const override { return {house, wave, house == frontier}; }
  void OverrideStage(int h, int w) override {
    overrides.emplace_back(h, w);
    house = h;
    wave = w;
  }
  int FrontierHouseId() const override { return frontier; }
  bool IsFrontierHouse(int h) const override { return h >= frontier; }

  int frontier;
  int house;
  int wave = 1;
  std::vector<std::pair<int, int>> overrides;
};

// A component, as the real one is: the flow holds it through a weak handle.
class FakeHousePlayController final : public engine::Component, public IHousePlayController {
 public:
  void StartHouse(const StageData& stage) override { started.push_back(stage); }
  engine::rx::Observable<HouseEndType> OnHouseEnd() const override {
    return _houseEnd.AsObservable();
  }
  void End(HouseEndType endType) { _houseEnd.OnNext(endType); }

  std::vector<StageData> started;

 private:
  engine::rx::Subject<HouseEndType> _houseEnd;
};

class FakeWorldMap final : public IWorldMap {
 public:
  void Initialize(const OpenWorldMapParameter& parameter) override { opened.push_back(parameter); }
  engine::rx::Observable<int> OnEnterHouse() const override { return _enter.AsObservable(); }
  void Enter(int house) { _enter.OnNext(house); }

  std::vector<OpenWorldMapParameter> opened;

 private:
  engine::rx::Subject<int> _enter;
};

}  // namespace dusk::testing
