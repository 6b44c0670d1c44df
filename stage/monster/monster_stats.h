#pragma once
// The numbers of a monster's attack, authored per template and merge level.
#include <cstdint>

namespace engine {
class Archive;
}

namespace dusk {

struct MonsterStats {
  // Hit points taken from an ordinary visitor per hit.
  int32_t damage = 1;
  // Wind-up before an attack, in seconds; the card level does not shorten it.
  float previousDelay = 0.5f;
  // Rest after an attack, in seconds; divided by the speed multiplier.
  float cooltime = 1;
  // Attack speed factor: 1 at card level 1, raised by the card level (Monster::SetLevel).
  float speedMultiplier = 1;

  void Serialize(engine::Archive& ar);
  bool operator==(const MonsterStats&) const = default;
};

}  // namespace dusk
