#include "flow/launch/privacy_policy_pop_up.h"

#include "data/stored_keys.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace dusk {

// The prompt may be gone already (a scene object going down with the scene), so it is not
// told; an answer it still gives reaches nothing.
PrivacyPolicyPopUp::~PrivacyPolicyPopUp() { *_alive = false; }

bool PrivacyPolicyPopUp::WasNotAccepted() const {
  return _store.GetInt(kv::PP_ACCEPTED.name, kv::PP_ACCEPTED.defaultValue) == 0;
}

engine::AsyncResult<void> PrivacyPolicyPopUp::Show() {
  if (_showing) return _accepted;
  if (!WasNotAccepted()) return engine::AsyncResult<void>::Completed();
  _showing = true;
  _accepted = engine::AsyncResult<void>();
  engine::Log::Info("[PrivacyPolicyPopUp] Asking the player to accept the privacy policy");
  std::weak_ptr<bool> alive = _alive;
  _prompt.Open([this, alive] {
    if (auto a = alive.lock(); a && *a) Accept();
  });
  return _accepted;
}

void PrivacyPolicyPopUp::Accept() {
  if (!_showing) return;
  _showing = false;
  _store.SetInt(kv::PP_ACCEPTED.name, 1);
  _prompt.Close();
  engine::Log::Info("[PrivacyPolicyPopUp] The privacy policy was accepted");
  engine::AsyncResult<void> accepted = _accepted;
  accepted.Complete();
}

void BuiltInPrivacyPolicyPlayer::Open(std::function<void()> accept) {
  _accept = std::move(accept);
  _acceptFrame = gameObject().GetEngine().Time().frameCount + 1;
}

void BuiltInPrivacyPolicyPlayer::Update() {
  if (!_accept || gameObject().GetEngine().Time().frameCount < _acceptFrame) return;
  engine::Log::Info("[PrivacyPolicyPopUp] The built-in player accepts the privacy policy");
  // Taken out first: accepting closes the prompt, which clears it.
  std::function<void()> accept = std::move(_accept);
  _accept = nullptr;
  accept();
}

}  // namespace dusk
