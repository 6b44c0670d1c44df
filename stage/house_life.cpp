#include "stage/house_life.h"

namespace dusk {

HouseLife::HouseLife(const IHouseWaveController& waveController, IHouseLifeObject& display)
    : _waveController(waveController), _display(display) {}

void HouseLife::Initialize() { ResetLife(); }

bool HouseLife::TakeDamage() {
  if (_waveController.GetCurrent().isBonusStage) return false;
  // Several visitors may reach the exit before the hunting phase has left; once the lives
  // are gone the later ones cost nothing more and must not fail the house a second time.
  if (_life <= 0) return false;
  --_life;
  Show();
  return _life == 0;
}

void HouseLife::ResetLife() {
  _life = LIFE_MAX;
  _recordedLife = LIFE_MAX;
  Show();
}

void HouseLife::RecordCurrentLife() { _recordedLife = _life; }

void HouseLife::ResetLifeToRecorded() {
  _life = _recordedLife;
  Show();
}

void HouseLife::Show() { _display.SetLife(_life); }

}  // namespace dusk
