#include "data/auto_saver.h"

#include <algorithm>

namespace dusk {

AutoSaver& AutoSaver::Instance() {
  static AutoSaver instance;
  return instance;
}

void AutoSaver::Register(ISaveable* saveable) {
  if (saveable == nullptr || IsRegistered(saveable)) return;
  _saveables.push_back(saveable);
}

void AutoSaver::Remove(ISaveable* saveable) {
  auto it = std::find(_saveables.begin(), _saveables.end(), saveable);
  if (it != _saveables.end()) _saveables.erase(it);
}

bool AutoSaver::IsRegistered(const ISaveable* saveable) const {
  return std::find(_saveables.begin(), _saveables.end(), saveable) != _saveables.end();
}

void AutoSaver::SaveAll() {
  if (_timer > 0) return;
  // Set before saving, so a save that asks for another save does not recurse.
  _timer = SAVE_INTERVAL;
  // A Save() may register or remove objects. Walk a snapshot, and skip objects removed on
  // the way (they may already be gone); objects added on the way wait for the next save.
  const std::vector<ISaveable*> snapshot = _saveables;
  for (ISaveable* saveable : snapshot) {
    if (IsRegistered(saveable)) saveable->Save();
  }
  if (_flushTarget) _flushTarget->Flush();
}

void AutoSaver::Tick(float deltaTime) {
  // Stops once below zero, so a long idle stretch leaves the timer just under 0.
  if (_timer >= 0) _timer -= deltaTime;
}

void AutoSaver::Reset() {
  _saveables.clear();
  _flushTarget = nullptr;
  _timer = 0;
}

}  // namespace dusk
