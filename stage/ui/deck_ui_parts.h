#pragma once
// Small parts of the hand's panel.
#include <functional>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/ui/button.h"

namespace dusk {

// The hand is laid out for a 9:16 phone; on a squatter screen it would cover the house, so
// it shrinks by how much squatter the screen is.
class MonsterDeckUIParentSizeModifier final : public engine::Component {
 public:
  static constexpr float REFERENCE_ASPECT = 16.0f / 9.0f;  // height over width

  // 1 on a 9:16 screen or a taller one.
  static float ScaleFor(float width, float height);

  void Start() override;
  void Serialize(engine::Archive&) {}
};

// Asks the house's deck for a fresh hand.
class ShuffleButton final : public engine::Component {
 public:
  // By the house scene's composition root; the deck must outlive the button.
  void Bind(std::function<void()> shuffle);

  engine::ui::Button* Button() const { return _button.Get(); }

  void Awake() override;
  void Serialize(engine::Archive& ar) { ar.Field("button", _button); }

 private:
  engine::Handle<engine::ui::Button> _button;
  std::function<void()> _shuffle;
  bool _subscribed = false;
};

}  // namespace dusk
