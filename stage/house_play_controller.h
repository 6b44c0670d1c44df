#pragma once
// The entry point of a house scene. The game flow hands it the stage to play; it starts the
// scene's composition root, keeps the current house and wave, and reports how the house
// ended. It also answers the reset and world-map buttons of the top bar.
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/rx/rx.h"
#include "flow/flow_interfaces.h"
#include "services/interstitial_ads_player.h"
#include "stage/house_interfaces.h"

namespace dusk {

class HouseFSM;
class IWaveManager;

class HousePlayController final : public engine::Component,
                                  public IHousePlayController,
                                  public IHouseWaveController,
                                  public IResetController {
 public:
  // What the composition root hands over once it has created the scene's services.
  struct Collaborators {
    HouseFSM* houseFsm = nullptr;
    IWaveManager* waveManager = nullptr;
    IInterstitialAdsPlayer* interstitialPlayer = nullptr;
  };

  // The root this controller starts. Without one, StartHouse looks for an IHouseSceneRoot on
  // this object or above it.
  void SetSceneRoot(IHouseSceneRoot* sceneRoot) { _sceneRoot = sceneRoot; }
  // Called by the composition root before Initialize. Every collaborator must live as long
  // as the house scene (the interstitial player lives in the persistent scene).
  void Setup(const Collaborators& collaborators);

  // IHousePlayController
  void StartHouse(const StageData& stage) override;
  engine::rx::Observable<HouseEndType> OnHouseEnd() const override;

  // By the composition root, from StartHouse, after the wave manager is initialised.
  void Initialize();
  void Finish(HouseEndType endType);
  // The world-map button of the top bar.
  void ReturnToWorldMap();

  // IHouseWaveController
  HouseWaveData GetCurrent() const override { return _houseWaveData; }
  void ResetWave() override;
  void IncreaseWave();

  // IResetController: the reset button of the top bar.
  void ResetStage() override;

  bool IsBonusStage() const { return _isBonusStage; }

  void Serialize(engine::Archive& ar) { ar.Field("isBonusStage", _isBonusStage); }

 private:
  void SetWave(int wave);

  engine::rx::Subject<HouseEndType> _onHouseEnd;
  IHouseSceneRoot* _sceneRoot = nullptr;
  Collaborators _collaborators;
  bool _isBonusStage = false;
  bool _started = false;
  bool _ended = false;
  HouseWaveData _houseWaveData;
};

}  // namespace dusk
