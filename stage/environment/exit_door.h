#pragma once
// A door at the exit of the house: it opens when the visitors start running and closes when
// the hunting ends.
#include <string>

#include "engine/core/object.h"

namespace dusk {

// Keeps the last animation trigger that was set, until the door has an animator to set it on.
struct TriggerRecorder {
  std::string lastTrigger;
  int count = 0;
  void SetTrigger(const std::string& name) {
    lastTrigger = name;
    ++count;
  }
};

class ExitDoor final : public engine::Component {
 public:
  static constexpr const char* kOpenTrigger = "open";
  static constexpr const char* kCloseTrigger = "close";

  void Awake() override;

  const TriggerRecorder& Animator() const { return _animator; }

 private:
  void SetTrigger(const char* name);

  TriggerRecorder _animator;
};

}  // namespace dusk
