#pragma once
// The wave bar: one slot per wave of the house, each showing whether its wave is cleared,
// being played, still to come, or still to come and holding the boss.
#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/ui/layout.h"

namespace dusk {

enum class WaveSlotLook : int32_t { Cleared = 0, Current = 1, Upcoming = 2, UpcomingBoss = 3 };

const char* ToString(WaveSlotLook look);

class WaveUISlot final : public engine::Component {
 public:
  // Shows exactly the look's object.
  void SetLook(WaveSlotLook look);
  WaveSlotLook Look() const { return _look; }

  void Serialize(engine::Archive& ar) {
    ar.Field("cleared", _cleared);
    ar.Field("current", _current);
    ar.Field("upcoming", _upcoming);
    ar.Field("upcomingBoss", _upcomingBoss);
  }

 private:
  engine::Handle<engine::GameObject> _cleared;
  engine::Handle<engine::GameObject> _current;
  engine::Handle<engine::GameObject> _upcoming;
  engine::Handle<engine::GameObject> _upcomingBoss;
  WaveSlotLook _look = WaveSlotLook::Upcoming;
};

class WaveUI final : public engine::Component {
 public:
  // Shows the first `waveMax` slots and hides the rest.
  void SetWaveMax(int waveMax);
  // 1-based; -1 (or anything below 1) when the house has no boss wave.
  void SetBossWave(int bossWave);
  // 1-based: the waves before it look cleared, it looks current, the later ones upcoming
  // (the boss wave's slot upcoming-boss).
  void SetCurrentWave(int wave);

  int BossWaveIndex() const { return _bossWaveIndex; }
  int SlotCount() const { return static_cast<int>(_waveUISlots.size()); }
  // Null past the authored slots.
  WaveUISlot* Slot(int index) const;

  void Serialize(engine::Archive& ar) {
    ar.Field("waveUISlots", _waveUISlots);
    ar.Field("layout", _layout);
  }

 private:
  std::vector<engine::Handle<WaveUISlot>> _waveUISlots;
  engine::Handle<engine::ui::LayoutGroup> _layout;
  int _bossWaveIndex = -1;
};

}  // namespace dusk
