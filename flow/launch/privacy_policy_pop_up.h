#pragma once
// The privacy-policy consent asked for once, before the first launch completes. There is no
// way to decline: the launch waits until the player accepts, and the acceptance is stored at
// once so that no later launch asks again.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/object.h"
#include "engine/routine/async_result.h"
#include "engine/store/key_value_store.h"

namespace dusk {

// What puts the pop-up in front of the player: a screen, or the built-in player of headless
// runs. It calls `accept` when the player accepts.
class IPrivacyPolicyPrompt {
 public:
  virtual ~IPrivacyPolicyPrompt() = default;
  virtual void Open(std::function<void()> accept) = 0;
  virtual void Close() = 0;
};

class PrivacyPolicyPopUp {
 public:
  // Both must outlive the pop-up.
  PrivacyPolicyPopUp(engine::KeyValueStore& store, IPrivacyPolicyPrompt& prompt)
      : _store(store), _prompt(prompt) {}
  ~PrivacyPolicyPopUp();

  // "pp_accepted" is absent or 0.
  bool WasNotAccepted() const;
  // Opens the pop-up and completes when the player has accepted. While it is open, a second
  // call gives the same wait; once accepted, a completed one.
  engine::AsyncResult<void> Show();
  bool IsShowing() const { return _showing; }

 private:
  void Accept();

  engine::KeyValueStore& _store;
  IPrivacyPolicyPrompt& _prompt;
  engine::AsyncResult<void> _accepted;
  bool _showing = false;
  // Cleared when the pop-up goes, so a prompt that answers late reaches nothing.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The built-in player's answer: it reads nothing and accepts on the frame after the pop-up
// opens, as a player tapping "accept" at once would.
class BuiltInPrivacyPolicyPlayer final : public engine::Component, public IPrivacyPolicyPrompt {
 public:
  void Open(std::function<void()> accept) override;
  void Close() override { _accept = nullptr; }
  bool IsOpen() const { return static_cast<bool>(_accept); }

  void Update() override;

 private:
  std::function<void()> _accept;
  int64_t _acceptFrame = -1;
};

}  // namespace dusk
