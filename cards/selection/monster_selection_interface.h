#pragma once
// Selecting (and removing) placed monsters, offered during deployment from house 5 on.

namespace dusk {

class IMonsterSelection {
 public:
  virtual ~IMonsterSelection() = default;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
};

}  // namespace dusk
