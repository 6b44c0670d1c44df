#pragma once
// The tap that picks a placed monster: an interface element over the house view that takes
// the taps nothing else took. A tap casts a ray from the main camera through the finger onto
// the "MonsterSelector" layer; a monster's target there is selected, a tap on nothing drops
// the selection.
#include "engine/core/object.h"
#include "engine/physics/layers.h"
#include "engine/resources/archive.h"
#include "engine/ui/pointer_events.h"

namespace dusk {

class MonsterSelection;

class MonsterSelector final : public engine::Component, public engine::ui::IPointerClickHandler {
 public:
  void Bind(MonsterSelection& selection) { _bound = &selection; }

  void OnPointerClick(engine::ui::PointerEventData& data) override;

  void Serialize(engine::Archive&) {}

 private:
  MonsterSelection* Selection() const;

  MonsterSelection* _bound = nullptr;
};

}  // namespace dusk
