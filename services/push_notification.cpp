#include "services/push_notification.h"

#include "engine/core/log.h"

namespace dusk {

void OrcaPushNotification::Initialize(IServiceLayer& services) {
  if (_initializing) return;
  _initializing = true;
  if (services.IsInitialized()) {
    Register();
    return;
  }
  _subscriptions.Add(services.OnOrcaSdkInitialized().First().Subscribe(
      [this](const engine::rx::Unit&) { Register(); }));
}

void OrcaPushNotification::Register() {
  if (_registered) return;
  _registered = true;
  // The local service answers at once with a token for this install.
  OnTokenReceived("local");
}

void OrcaPushNotification::OnTokenReceived(const std::string&) {
  // The token identifies the device to the sender; it is never written to the log.
  engine::Log::Info("[Push] Received a registration token");
}

void OrcaPushNotification::OnMessageReceived(const std::string& sender) {
  engine::Log::Info("[Push] Received a new message from: " + sender);
}

}  // namespace dusk
