#pragma once
// The service host of the persistent scene. It brings the remote configuration up and
// reports the layer initialised once the configuration is settled (fetched, cached or
// bundled). The advertisement mediation it will also initialise is not part of the game yet,
// so nothing else holds the launch back.
#include <memory>

#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "services/remote_config/orca_remote_config.h"
#include "services/service_layer.h"

namespace dusk {

class OrcaManager final : public engine::Component, public IServiceLayer {
 public:
  // Before Initialize, by the composition root.
  void Setup(std::unique_ptr<OrcaRemoteConfig> remoteConfig);
  // Starts the remote configuration. Once.
  void Initialize();

  bool IsInitialized() const override { return _isInitialized; }
  engine::rx::Observable<engine::rx::Unit> OnOrcaSdkInitialized() const override {
    return _onInitialized.AsObservable();
  }
  int GetIntValue(std::string_view key) const override;

  // Null before Setup.
  OrcaRemoteConfig* RemoteConfig() const { return _remoteConfig.get(); }

  void Update() override;

 private:
  void OnConfigReady();

  std::unique_ptr<OrcaRemoteConfig> _remoteConfig;
  engine::rx::Subject<engine::rx::Unit> _onInitialized;
  engine::rx::CompositeDisposable _subscriptions;
  bool _started = false;
  bool _isInitialized = false;
};

}  // namespace dusk
