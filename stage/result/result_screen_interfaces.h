#pragma once
// The result screens as the result rules see them. The screens belong to the persistent
// interface and serve every house; the rules belong to each house scene.
#include "engine/rx/rx.h"
#include "stage/result/result_records.h"

namespace dusk {

// The panel between waves.
class IWaveClearUI {
 public:
  virtual ~IWaveClearUI() = default;
  virtual void Show(const WaveClearData& data) = 0;
  virtual engine::rx::Observable<engine::rx::Unit> OnClosed() const = 0;
};

// The house-clear screen.
class IHouseClearUI {
 public:
  virtual ~IHouseClearUI() = default;
  virtual void Show(const HouseClearData& data) = 0;
  // After the player chose a payout: counts the coins into the balance.
  virtual void PlayCoinEarn(const CoinEarnData& data) = 0;
  virtual void Close() = 0;
  virtual void LockInteractions() = 0;
  virtual void UnlockInteractions() = 0;
};

// What the house-clear screen's buttons ask of the house that was cleared.
class IHouseClearChoices {
 public:
  virtual ~IHouseClearChoices() = default;
  virtual void GoToNextStage() = 0;
  virtual void RetryThisStage() = 0;
  virtual void TryEarnCoinBoost(int multiplier) = 0;
  virtual void JustEarnCoin() = 0;
};

// A persistent handle for the screen's buttons: each house's controller plugs itself in when
// it is made and out when it goes, so a button pressed with no house behind it does nothing.
class HouseClearControllerAdapter final : public IHouseClearChoices {
 public:
  void PlugIn(IHouseClearChoices* controller) { _controller = controller; }
  // Only the controller that is plugged in may pull itself out.
  void Unplug(IHouseClearChoices* controller) {
    if (_controller == controller) _controller = nullptr;
  }
  bool IsPlugged() const { return _controller != nullptr; }

  void GoToNextStage() override {
    if (_controller) _controller->GoToNextStage();
  }
  void RetryThisStage() override {
    if (_controller) _controller->RetryThisStage();
  }
  void TryEarnCoinBoost(int multiplier) override {
    if (_controller) _controller->TryEarnCoinBoost(multiplier);
  }
  void JustEarnCoin() override {
    if (_controller) _controller->JustEarnCoin();
  }

 private:
  IHouseClearChoices* _controller = nullptr;
};

}  // namespace dusk
