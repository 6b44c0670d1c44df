#pragma once
// Stand-ins around the house play controller: a scene root that wires it as the real one
// does, a wave manager that only answers questions, an interstitial player that counts, and
// a house machine over states that do nothing.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "framework/fsm.h"
#include "services/interstitial_ads_player.h"
#include "stage/house_fsm.h"
#include "stage/house_interfaces.h"
#include "stage/house_play_controller.h"
#include "stage/wave/wave_interfaces.h"

namespace controllertest {

class AnsweringWaveManager final : public dusk::IWaveManager {
 public:
  int waveMax = 3;
  std::set<int> bossWaves;

  engine::rx::Observable<engine::rx::Unit> OnWaveAllFinished() const override { return {}; }
  engine::rx::Observable<engine::rx::Unit> OnEnemyReachEnd() const override { return {}; }
  int GetWaveMax() const override { return waveMax; }
  int GetBossWave() const override { return bossWaves.empty() ? -1 : *bossWaves.begin(); }
  void LoadWave(int) override {}
  int GetMonsterCount(int) const override { return 1; }
  void StartWave() override {}
  bool IsBossWave(int wave) const override { return bossWaves.count(wave) > 0; }
};

class CountingInterstitialPlayer final : public dusk::IInterstitialAdsPlayer {
 public:
  std::function<void()> onPlay;
  int plays = 0;
  void Play() override {
    ++plays;
    if (onPlay) onPlay();
  }
};

// Wires the controller when started, as the house scene's root does.
class WiringRoot final : public engine::Component, public dusk::IHouseSceneRoot {
 public:
  dusk::HousePlayController* controller = nullptr;
  dusk::HousePlayController::Collaborators collaborators;
  bool initialize = true;
  int starts = 0;
  void StartRoot() override {
    ++starts;
    controller->Setup(collaborators);
    if (initialize) controller->Initialize();
  }
};

class IdleState final : public dusk::State {};

// A house scene: root, controller below it, the house machine over idle states.
struct ControllerHouse {
  ControllerHouse() {
    engine::GameObject& rootObj = engine.CreateObject("HouseRoot");
    root = &rootObj.AddComponent<WiringRoot>();
    engine::GameObject& controllerObj =
        engine.CreateObject("HousePlayController", &rootObj.transform());
    controller = &controllerObj.AddComponent<dusk::HousePlayController>();
    engine::GameObject& fsmObj = engine.CreateObject("HouseFSM", &rootObj.transform());
    fsm = &fsmObj.AddComponent<dusk::HouseFSM>();
    fsm->Setup({&states[0], &states[1], &states[2], &states[3], &states[4], &states[5], &states[6],
                &states[7]});
    root->controller = controller;
    root->collaborators = {fsm, &waves, &ads};
  }

  dusk::State* HouseStart() { return &states[0]; }
  dusk::State* Setup() { return &states[1]; }
  dusk::State* Deployment() { return &states[2]; }
  dusk::State* Hunting() { return &states[3]; }
  dusk::State* ResetStage() { return &states[7]; }
  dusk::State* Current() const { return fsm->Machine()->CurrentState(); }

  // Walks the machine to the deployment of the first wave.
  void ToDeployment() {
    fsm->Machine()->Event(dusk::HouseFSM::START_HOUSE);
    engine.Frame();
    fsm->Machine()->Event(dusk::FSM::FINISHED);
    engine.Frame();
  }

  engine::Engine engine;
  IdleState states[8];
  AnsweringWaveManager waves;
  CountingInterstitialPlayer ads;
  WiringRoot* root = nullptr;
  dusk::HousePlayController* controller = nullptr;
  dusk::HouseFSM* fsm = nullptr;
};

}  // namespace controllertest
