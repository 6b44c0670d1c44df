/*
 * Takes the remote configuration in Setup, starts it once in Initialize, ticks it from Update and
 * passes its ready signal on as the service layer's own.
 */
#include "services/orca_manager.h"

#include "engine/core/log.h"

namespace dusk {

void OrcaManager::Setup(std::unique_ptr<OrcaRemoteConfig> remoteConfig) {
  _remoteConfig = std::move(remoteConfig);
}

void OrcaManager::Initialize() {
  if (_started) return;
  if (!_remoteConfig) {
    engine::Log::Error("[OrcaManager] Initialize before Setup: no remote configuration to start");
    return;
  }
  _started = true;
  // Subscribed before the start: without a fetcher the configuration settles inside
  // InitRemoteConfigValue, and its ready signal would already be gone.
  _subscriptions.Add(_remoteConfig->OnReady().First().Subscribe(
      [this](const engine::rx::Unit&) { OnConfigReady(); }));
  _remoteConfig->InitRemoteConfigValue();
}

void OrcaManager::Update() {
  if (_remoteConfig) _remoteConfig->Tick();
}

int OrcaManager::GetIntValue(std::string_view key) const {
  return _remoteConfig ? _remoteConfig->GetIntValue(key) : 0;
}

void OrcaManager::OnConfigReady() {
  if (_isInitialized) return;
  _isInitialized = true;
  engine::Log::Info("[OrcaManager] Service layer initialised");
  _onInitialized.OnNext();
}

}  // namespace dusk
