/*
 * Settles the remote configuration from the best source at hand and signals when that is done.
 * InitRemoteConfigValue starts the fetch or, without a fetcher, falls back at once; Tick then
 * polls until the fetch has ended. A good answer is cached and settled, while a failed or rejected
 * one goes through FallBack to the cached copy and then to the bundled defaults. Both ways end in
 * Settle, which runs at most once per object because _initialized and _fetching let neither the
 * start nor the result through twice.
 */
#include "services/remote_config/orca_remote_config.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "services/remote_config/remote_config_keys.h"

namespace dusk {

namespace {

const char* Named(OrcaRemoteConfig::Source source) {
  switch (source) {
    case OrcaRemoteConfig::Source::Fetched:
      return "a fresh fetch";
    case OrcaRemoteConfig::Source::Cached:
      return "the last good copy";
    case OrcaRemoteConfig::Source::Bundled:
      return "the bundled defaults";
    case OrcaRemoteConfig::Source::None:
      break;
  }
  return "nothing";
}

}  // namespace

OrcaRemoteConfig::OrcaRemoteConfig(Sources sources) : _sources(std::move(sources)) {
  if (!_sources.bundledDefaults.is_object()) _sources.bundledDefaults = nlohmann::json::object();
  // The fields start as set on the component: the bundled values.
  _values.SetFallbacks(_sources.bundledDefaults);
  // A temporary set fills the fields, so _values has nothing activated yet: before Settle,
  // Fields() shows the bundled values while the on-demand getters do not see them.
  RemoteConfigValues bundled;
  bundled.Activate(_sources.bundledDefaults);
  _fields = ReadRemoteConfigFields(bundled, _sources.appVersion);
}

nlohmann::json OrcaRemoteConfig::LoadBundledDefaults() {
  std::optional<std::string> text = engine::Resources::LoadText(BUNDLED_DEFAULTS_PATH);
  if (!text) {
    engine::Log::Error(engine::Format(
        "[RemoteConfig] The bundled defaults \"{0}\" are missing; every key reads as false, 0 or "
        "empty until a fetch succeeds",
        BUNDLED_DEFAULTS_PATH));
    return nlohmann::json::object();
  }
  std::string problem;
  // Held to the same size and shape rules as a fetched answer.
  std::optional<nlohmann::json> json = ParseRemoteConfigAnswer(*text, problem);
  if (!json) {
    engine::Log::Error(
        engine::Format("[RemoteConfig] The bundled defaults \"{0}\" are unusable: {1}",
                       BUNDLED_DEFAULTS_PATH, problem));
    return nlohmann::json::object();
  }
  return *json;
}

void OrcaRemoteConfig::InitRemoteConfigValue() {
  if (_initialized) return;
  _initialized = true;
  _values.SetDefaults({{remote_config_keys::TEST_AD_MODE, false}});
  engine::Log::Info("[RemoteConfig] RemoteConfig configured and ready!");
  if (!_sources.fetcher) {
    engine::Log::Info("[RemoteConfig] No remote configuration address is set; nothing to fetch");
    // Settles within this call, so whoever needs the OnReady signal must have subscribed before.
    FallBack();
    return;
  }
  engine::Log::Info(
      engine::Format("[RemoteConfig] Fetching data... from {0}", _sources.fetcher->Origin()));
  _fetching = true;
  _sources.fetcher->Start();
}

void OrcaRemoteConfig::Tick() {
  if (!_fetching) return;
  // After this wait the poll below finds the result in the same tick.
  if (_sources.waitForFetch) _sources.fetcher->Wait();
  std::optional<RemoteConfigFetchResult> result = _sources.fetcher->Poll();
  if (!result) return;
  _fetching = false;
  const std::string origin = _sources.fetcher->Origin();
  if (result->status != RemoteConfigFetchResult::Status::Success) {
    engine::Log::Error(engine::Format("[RemoteConfig] Fetch encountered an error. {0}: {1}", origin,
                                      result->error));
    FallBack();
    return;
  }
  std::string problem;
  std::optional<nlohmann::json> values = ParseRemoteConfigAnswer(result->body, problem);
  if (!values) {
    engine::Log::Error(
        engine::Format("[RemoteConfig] The answer from {0} was rejected: {1}", origin, problem));
    FallBack();
    return;
  }
  engine::Log::Info("[RemoteConfig] Fetch completed successfully!");
  // Written first, because the next line moves the values away. Rejected answers have returned
  // above, so they cannot replace the last good copy.
  WriteCache(*values);
  Settle(Source::Fetched, std::move(*values));
}

void OrcaRemoteConfig::FallBack() {
  if (std::optional<nlohmann::json> cached = ReadCache()) {
    Settle(Source::Cached, std::move(*cached));
    return;
  }
  Settle(Source::Bundled, _sources.bundledDefaults);
}

void OrcaRemoteConfig::Settle(Source source, nlohmann::json values) {
  // The order matters: the fields are read from _values, so the activation comes first, and both
  // signals come last, so a subscriber that asks for IsReady, Fields or ActiveSource finds the
  // settled state. On a fresh fetch OnFetchCompleted fires before OnReady.
  _values.Activate(std::move(values));
  _fields = ReadRemoteConfigFields(_values, _sources.appVersion);
  _source = source;
  engine::Log::Info(engine::Format("[RemoteConfig] Values from {0}; TEST_AD_MODE: {1}",
                                   Named(source), _fields.testAdMode ? "True" : "False"));
  if (_fields.isReviewMode) engine::Log::Info("[RemoteConfig] Review Mode");
  if (source == Source::Fetched) {
    _isFetchCompleted = true;
  }
  _isReady = true;
  if (source == Source::Fetched) _onFetchCompleted.OnNext();
  _onReady.OnNext();
}

void OrcaRemoteConfig::WriteCache(const nlohmann::json& values) const {
  if (_sources.cacheFile.empty()) return;
  // Written beside and moved over, so a run that dies midway never leaves half a copy.
  std::filesystem::path temporary = _sources.cacheFile;
  // The suffix keeps the temporary file in the cache file's own folder, so the move is a rename
  // within one directory and not a copy.
  temporary += ".tmp";
  {
    // The enclosing block closes the stream, and so hands its buffered text to the file, before
    // the rename below.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << values.dump();
    if (!out) {
      engine::Log::Warning(engine::Format(
          "[RemoteConfig] The configuration could not be cached in {0}; the next run without "
          "network uses an older copy or the bundled defaults",
          _sources.cacheFile.filename().string()));
      return;
    }
  }
  std::error_code ec;
  // With an error code a failure is reported instead of thrown; it costs only the caching, and
  // Tick still settles the fetched values.
  std::filesystem::rename(temporary, _sources.cacheFile, ec);
  if (ec)
    engine::Log::Warning(
        engine::Format("[RemoteConfig] The configuration could not be cached: {0}", ec.message()));
}

std::optional<nlohmann::json> OrcaRemoteConfig::ReadCache() const {
  if (_sources.cacheFile.empty()) return std::nullopt;
  std::error_code ec;
  // Having no file is normal until a fetch has succeeded once, so this case is not logged.
  if (!std::filesystem::is_regular_file(_sources.cacheFile, ec)) return std::nullopt;
  const std::string name = _sources.cacheFile.filename().string();
  // The size is asked for before the file is opened, so an oversized one is not read into memory.
  const auto size = std::filesystem::file_size(_sources.cacheFile, ec);
  if (ec || size > MAX_REMOTE_CONFIG_BYTES) {
    engine::Log::Warning(engine::Format(
        "[RemoteConfig] The cached configuration {0} is unreadable or too large; ignored", name));
    return std::nullopt;
  }
  std::ifstream in(_sources.cacheFile, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string problem;
  std::optional<nlohmann::json> values = ParseRemoteConfigAnswer(text.str(), problem);
  if (!values)
    engine::Log::Warning(engine::Format(
        "[RemoteConfig] The cached configuration {0} is damaged ({1}); ignored", name, problem));
  // Empty after a failed parse, which sends FallBack on to the bundled defaults.
  return values;
}

}  // namespace dusk
