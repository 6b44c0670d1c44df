#pragma once
// The three lives of a house, shown on the coin box.
#include "stage/house_interfaces.h"

namespace dusk {

class HouseLife {
 public:
  static constexpr int LIFE_MAX = 3;

  // Both collaborators must outlive this service (they live in the same house scene).
  HouseLife(const IHouseWaveController& waveController, IHouseLifeObject& display);

  // Lives left, 0 to LIFE_MAX.
  int Life() const { return _life; }

  void Initialize();
  // Costs one life, except in a bonus house. Returns true only for the call that took the
  // last life, so the hunting phase raises its failure once: two visitors can reach the exit
  // in the same frame, before the phase has changed, and the second call then finds no life
  // left to take and does nothing (the display never shows less than 0).
  bool TakeDamage();
  bool IsLifeZero() const { return _life == 0; }
  void ResetLife();
  // Remembers the lives at the start of a wave, which a reset returns to.
  void RecordCurrentLife();
  void ResetLifeToRecorded();
  int GetLifeLostAfterRecorded() const { return _recordedLife - _life; }
  int GetLifeLost() const { return LIFE_MAX - _life; }

 private:
  void Show();

  const IHouseWaveController& _waveController;
  IHouseLifeObject& _display;
  int _life = LIFE_MAX;
  int _recordedLife = LIFE_MAX;
};

}  // namespace dusk
