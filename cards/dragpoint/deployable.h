#pragma once
// What a placement slot holds. Monsters are the only deployables; slots need nothing of them
// but their kind, so slots and the cards that count free slots never depend on monsters.

namespace dusk {

class IDeployable {
 public:
  virtual ~IDeployable() = default;
  // The monster kind.
  virtual int Id() const = 0;
};

}  // namespace dusk
