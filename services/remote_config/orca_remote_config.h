#pragma once
// The remote configuration: the pacing values and ad units the advertisement manager runs
// on, and the few switches the game reads on demand ("INTERSTITIAL_FIRST_SHOW_HOUSE").
//
// Where the values come from, best first: a fresh fetch from the configured address; the last
// good answer, cached in the data folder; the bundled defaults shipped with the game (the
// resource "remote_config_defaults", which also gives every field its value before the first
// fetch). A fetch that fails, or an answer that is malformed or too large, is reported and the
// next source is used, so the configuration is always settled once the fetch has ended: a run
// without network still launches. `OnFetchCompleted` is kept for a fresh fetch only; `OnReady`
// tells when the values are settled, whichever source gave them.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/rx/rx.h"
#include "services/remote_config/remote_config_fetcher.h"
#include "services/remote_config/remote_config_values.h"

namespace dusk {

class OrcaRemoteConfig {
 public:
  static constexpr const char* BUNDLED_DEFAULTS_PATH = "remote_config_defaults";
  static constexpr const char* CACHE_FILE_NAME = "remote_config.json";

  enum class Source { None, Bundled, Cached, Fetched };

  struct Sources {
    std::unique_ptr<IRemoteConfigFetcher> fetcher;  // null: no address is configured
    std::filesystem::path cacheFile;                // empty: nothing is cached
    nlohmann::json bundledDefaults = nlohmann::json::object();
    std::string appVersion;
    // Runs on a virtual clock finish thousands of frames before any answer could arrive;
    // they wait for the fetch on their first tick instead, so a run with the same answer
    // always launches on the same frame.
    bool waitForFetch = false;
  };

  explicit OrcaRemoteConfig(Sources sources);

  // The bundled defaults from the resources; an empty object, reported, when they are missing
  // or malformed.
  static nlohmann::json LoadBundledDefaults();

  // Registers the service's defaults and fetches. Once.
  void InitRemoteConfigValue();
  // Takes up the end of a fetch (waiting for it when the sources say so). On the main thread,
  // once per frame.
  void Tick();

  // On-demand reads: the settled values, then the registered defaults, then false, 0, empty.
  int GetIntValue(std::string_view key) const { return _values.GetInt(key); }
  bool GetBooleanValue(std::string_view key) const { return _values.GetBoolean(key); }
  std::string GetStringValue(std::string_view key) const { return _values.GetString(key); }

  // One field per key; the bundled values until the configuration is settled.
  const RemoteConfigFields& Fields() const { return _fields; }

  bool IsFetchCompleted() const { return _isFetchCompleted; }
  engine::rx::Observable<engine::rx::Unit> OnFetchCompleted() const {
    return _onFetchCompleted.AsObservable();
  }
  bool IsReady() const { return _isReady; }
  engine::rx::Observable<engine::rx::Unit> OnReady() const { return _onReady.AsObservable(); }
  Source ActiveSource() const { return _source; }

 private:
  void Settle(Source source, nlohmann::json values);
  void FallBack();
  void WriteCache(const nlohmann::json& values) const;
  std::optional<nlohmann::json> ReadCache() const;

  Sources _sources;
  RemoteConfigValues _values;
  RemoteConfigFields _fields;
  bool _initialized = false;
  bool _fetching = false;
  bool _isFetchCompleted = false;
  bool _isReady = false;
  Source _source = Source::None;
  engine::rx::Subject<engine::rx::Unit> _onFetchCompleted;
  engine::rx::Subject<engine::rx::Unit> _onReady;
};

}  // namespace dusk
