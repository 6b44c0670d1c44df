/*
 * Turns 1-based wave numbers into the state of a row of slots: SetWaveMax decides which slots are
 * active, and SetCurrentWave gives each existing slot one of four looks. SetBossWave only stores
 * an index and repaints nothing, so it has to come before the SetCurrentWave call that should show
 * the boss.
 */
#include "stage/ui/wave_ui.h"

#include "engine/core/log.h"

namespace dusk {

const char* ToString(WaveSlotLook look) {
  switch (look) {
    case WaveSlotLook::Cleared:
      return "Cleared";
    case WaveSlotLook::Current:
      return "Current";
    case WaveSlotLook::Upcoming:
      return "Upcoming";
    case WaveSlotLook::UpcomingBoss:
      return "UpcomingBoss";
  }
  return "?";
}

void WaveUISlot::SetLook(WaveSlotLook look) {
  _look = look;
  auto show = [](engine::Handle<engine::GameObject>& obj, bool on) {
    if (engine::GameObject* o = obj.Get()) o->SetActive(on);
  };
  show(_cleared, look == WaveSlotLook::Cleared);
  show(_current, look == WaveSlotLook::Current);
  show(_upcoming, look == WaveSlotLook::Upcoming);
  show(_upcomingBoss, look == WaveSlotLook::UpcomingBoss);
}

// An index in range can still give null, when the slot's handle no longer resolves, so callers
// test the result.
WaveUISlot* WaveUI::Slot(int index) const {
  if (index < 0 || index >= SlotCount()) return nullptr;
  return _waveUISlots[static_cast<size_t>(index)].Get();
}

void WaveUI::SetWaveMax(int waveMax) {
  if (waveMax > SlotCount())
    engine::Log::Warning(engine::Format(
        "[WaveUI] {0} has {1} wave slots for a house of {2} waves; the bar shows the first {1}.",
        gameObject().Name(), SlotCount(), waveMax));
  for (int i = 0; i < SlotCount(); ++i)
    if (WaveUISlot* slot = Slot(i)) slot->gameObject().SetActive(i < waveMax);
  // The bar is centred by its layout: close the gaps of the hidden slots now, not next frame.
  if (engine::ui::LayoutGroup* layout = _layout.Get()) layout->ForceRebuild();
}

// Stored 0-based to compare with slot indices: wave 5 becomes 4, and 0 becomes -1, which matches
// no slot.
void WaveUI::SetBossWave(int bossWave) { _bossWaveIndex = bossWave >= 1 ? bossWave - 1 : -1; }

// For wave 3, slots 0 and 1 are cleared and slot 2 is current, even if it holds the boss. Wave 0
// leaves every slot upcoming.
void WaveUI::SetCurrentWave(int wave) {
  const int current = wave - 1;
  for (int i = 0; i < SlotCount(); ++i) {
    WaveUISlot* slot = Slot(i);
    if (!slot) continue;
    if (i < current)
      slot->SetLook(WaveSlotLook::Cleared);
    else if (i == current)
      slot->SetLook(WaveSlotLook::Current);
    else
      slot->SetLook(i == _bossWaveIndex ? WaveSlotLook::UpcomingBoss : WaveSlotLook::Upcoming);
  }
}

}  // namespace dusk
