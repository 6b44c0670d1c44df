#pragma once
// The placed monsters as the house phases see them.

namespace dusk {

class IMonsterManager {
 public:
  virtual ~IMonsterManager() = default;
  virtual void StartHunting() = 0;
  virtual void FinishHunting() = 0;
  // Removes every placed monster (a replayed wave starts from an empty board).
  virtual void ResetMonsters() = 0;
};

}  // namespace dusk
