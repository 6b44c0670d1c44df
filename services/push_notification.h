#pragma once
// Registration with the push-message service once the service layer has initialised. The
// local service of this build has no sender: it hands out a registration token and never
// delivers a message, so the two log lines are all a run shows of it.
#include <string>

#include "engine/rx/rx.h"
#include "services/service_layer.h"

namespace dusk {

class IPushNotification {
 public:
  virtual ~IPushNotification() = default;
  // `services` must outlive the registration.
  virtual void Initialize(IServiceLayer& services) = 0;
};

class OrcaPushNotification final : public IPushNotification {
 public:
  void Initialize(IServiceLayer& services) override;
  bool IsRegistered() const { return _registered; }

  // What the push-message service calls.
  void OnTokenReceived(const std::string& token);
  void OnMessageReceived(const std::string& sender);

 private:
  void Register();

  engine::rx::CompositeDisposable _subscriptions;
  bool _initializing = false;
  bool _registered = false;
};

}  // namespace dusk
