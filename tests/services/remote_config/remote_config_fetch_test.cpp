// The remote configuration over a loopback server of the test's own: a fresh answer is used
// and cached; a failed fetch, or an answer that is malformed or too large, is reported and the
// last good copy or the bundled defaults serve; the configuration always settles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "services/orca_manager.h"
#include "services/remote_config/orca_remote_config.h"
#include "services/remote_config/remote_config_keys.h"

namespace fs = std::filesystem;

namespace dusk {
namespace {

using namespace std::chrono_literals;

// One answer per test, changeable between fetches. The server listens on a free loopback
// port and stops with the fixture, or by itself after a while should a test hang.
class LoopbackServer {
 public:
  LoopbackServer() {
    _server.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = status.load();
      std::string body;
      {
        std::lock_guard<std::mutex> lock(_mutex);
        body = _body;
      }
      res.set_content(body, "application/json");
    });
    // A configuration that never finishes: one byte every 20 ms, for as long as anyone reads.
    _server.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json",
                                       [](size_t offset, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(20ms);
                                         return offset < 100000 && sink.write(" ", 1);
                                       });
    });
    _port = _server.bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server.listen_after_bind(); });
    _watchdog = std::thread([this] {
      std::unique_lock<std::mutex> lock(_stopMutex);
      _stopped.wait_for(lock, 20s, [this] { return _stopping; });
      _server.stop();
    });
    for (int i = 0; i < 500 && !_server.is_running(); ++i) std::this_thread::sleep_for(2ms);
  }
  ~LoopbackServer() {
    {
      std::lock_guard<std::mutex> lock(_stopMutex);
      _stopping = true;
    }
    _stopped.notify_all();
    _watchdog.join();
    _thread.join();
  }
  void Answer(std::string body, int code = 200) {
    std::lock_guard<std::mutex> lock(_mutex);
    _body = std::move(body);
    status = code;
  }
  std::string Url(const char* path = "/config") const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
  }
  int Port() const { return _port; }

  std::atomic<int> requests{0};
  std::atomic<int> status{200};

 private:
  httplib::Server _server;
  int _port = 0;
  std::mutex _mutex;
  std::string _body = "{}";
  std::thread _thread;
  std::thread _watchdog;
  std::mutex _stopMutex;
  std::condition_variable _stopped;
  bool _stopping = false;
};

class RemoteConfigFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("dusk_remote_config_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_dir);
    fs::create_directories(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }

  fs::path CacheFile() const { return _dir / OrcaRemoteConfig::CACHE_FILE_NAME; }

  std::unique_ptr<OrcaRemoteConfig> Make(const std::string& url) {
    OrcaRemoteConfig::Sources sources;
    if (!url.empty())
      sources.fetcher = std::make_unique<HttpRemoteConfigFetcher>(
          url, HttpRemoteConfigFetcher::Limits{1000ms, 1000ms, 5000ms});
    sources.cacheFile = CacheFile();
    sources.bundledDefaults = {{"INTERSTITIAL_FIRST_SHOW_HOUSE", 4},
                               {"INTERSTITIAL_AD_TIME_INTERVAL", 30}};
    sources.appVersion = "1.0";
    return std::make_unique<OrcaRemoteConfig>(std::move(sources));
  }
  // Ticks as the frames would until the configuration settles; false when it never does.
  static bool Settle(OrcaRemoteConfig& config) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!config.IsReady() && std::chrono::steady_clock::now() < deadline) {
      config.Tick();
      std::this_thread::sleep_for(2ms);
    }
    return config.IsReady();
  }

  fs::path _dir;
  LoopbackServer _server;
  engine::LogCapture _log;
};

TEST_F(RemoteConfigFetch, AFreshAnswerIsUsedCachedAndAnnounced) {
  _server.Answer(R"({"INTERSTITIAL_FIRST_SHOW_HOUSE": 6, "INTERSTITIAL_AD_TIME_INTERVAL": "90"})");
  auto config = Make(_server.Url());
  // Before the fetch the fields hold the bundled values.
  EXPECT_EQ(config->Fields().interstitialAdTimeInterval, 30);
  int fetched = 0, ready = 0;
  config->OnFetchCompleted().Subscribe([&](const engine::rx::Unit&) { ++fetched; });
  config->OnReady().Subscribe([&](const engine::rx::Unit&) { ++ready; });
  config->InitRemoteConfigValue();
  EXPECT_FALSE(config->IsReady());  // the answer is taken up on a later tick
  ASSERT_TRUE(Settle(*config));
  EXPECT_EQ(config->ActiveSource(), OrcaRemoteConfig::Source::Fetched);
  EXPECT_TRUE(config->IsFetchCompleted());
  EXPECT_EQ(fetched, 1);
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(config->GetIntValue(remote_config_keys::INTERSTITIAL_FIRST_SHOW_HOUSE), 6);
  EXPECT_EQ(config->Fields().interstitialAdTimeInterval, 90);
  // Keys the answer leaves out read as the type's default, not as the bundled value.
  EXPECT_EQ(config->Fields().interstitialFirstShowTime, 0);
  EXPECT_TRUE(_log.Contains("Fetch completed successfully!"));
  // The log names the server, never the path or query, which may carry keys.
  EXPECT_TRUE(_log.Contains("127.0.0.1"));
  EXPECT_FALSE(_log.Contains("/config"));

  std::ifstream cached(CacheFile());
  nlohmann::json copy = nlohmann::json::parse(cached, nullptr, false);
  EXPECT_EQ(copy["INTERSTITIAL_FIRST_SHOW_HOUSE"], 6);
  EXPECT_EQ(_server.requests.load(), 1);
}

struct BadAnswerCase {
  const char* name;
  std::string body;
  int status;
  const char* logged;
};

TEST_F(RemoteConfigFetch, BadAnswersAreRejectedAndTheLastGoodCopyServes) {
  const BadAnswerCase cases[] = {
      {"malformed", "{\"INTERSTITIAL_FIRST_SHOW_HOUSE\": ", 200,
       "was rejected: it is not valid JSON"},
      {"not an object", "[6]", 200, "was rejected: it is a JSON array"},
      {"oversized", std::string(MAX_REMOTE_CONFIG_BYTES + 1, ' '), 200, "larger than"},
      {"server error", "{\"INTERSTITIAL_FIRST_SHOW_HOUSE\": 9}", 503, "status 503"},
  };
  for (const BadAnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A good fetch first leaves its copy behind.
    _server.Answer(R"({"INTERSTITIAL_FIRST_SHOW_HOUSE": 6})");
    auto first = Make(_server.Url());
    first->InitRemoteConfigValue();
    ASSERT_TRUE(Settle(*first));

    _server.Answer(c.body, c.status);
    _log.Clear();
    auto config = Make(_server.Url());
    config->InitRemoteConfigValue();
    ASSERT_TRUE(Settle(*config));
    EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, c.logged));
    EXPECT_EQ(config->ActiveSource(), OrcaRemoteConfig::Source::Cached);
    EXPECT_FALSE(config->IsFetchCompleted());
    EXPECT_EQ(config->GetIntValue(remote_config_keys::INTERSTITIAL_FIRST_SHOW_HOUSE), 6);
  }
}

TEST_F(RemoteConfigFetch, WithoutAnyGoodCopyTheBundledDefaultsServe) {
  _server.Answer("not json at all");
  auto config = Make(_server.Url());
  config->InitRemoteConfigValue();
  ASSERT_TRUE(Settle(*config));
  EXPECT_EQ(config->ActiveSource(), OrcaRemoteConfig::Source::Bundled);
  EXPECT_EQ(config->GetIntValue(remote_config_keys::INTERSTITIAL_FIRST_SHOW_HOUSE), 4);
  EXPECT_FALSE(fs::exists(CacheFile()));  // nothing bad is ever cached

  // A damaged copy is reported and passed over.
  std::ofstream(CacheFile()) << "{\"INTERSTITIAL_FIRST_SHOW_HOUSE\": ";
  _log.Clear();
  auto again = Make(_server.Url());
  again->InitRemoteConfigValue();
  ASSERT_TRUE(Settle(*again));
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Warning, "is damaged"));
  EXPECT_EQ(again->ActiveSource(), OrcaRemoteConfig::Source::Bundled);
}

TEST_F(RemoteConfigFetch, NoServerOrNoAddressStillSettles) {
  // A port nobody listens on: the connection is refused.
  const int port = _server.Port();
  auto unreachable = Make("http://127.0.0.1:1/config");
  unreachable->InitRemoteConfigValue();
  ASSERT_TRUE(Settle(*unreachable));
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "Fetch encountered an error."));
  EXPECT_EQ(unreachable->ActiveSource(), OrcaRemoteConfig::Source::Bundled);

  auto nowhere = Make("");
  nowhere->InitRemoteConfigValue();
  EXPECT_TRUE(nowhere->IsReady());  // at once: there is nothing to wait for
  EXPECT_EQ(nowhere->ActiveSource(), OrcaRemoteConfig::Source::Bundled);

  auto notHttp = Make("file:///etc/passwd");
  notHttp->InitRemoteConfigValue();
  ASSERT_TRUE(Settle(*notHttp));
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "must start with http:// or https://"));
  EXPECT_EQ(_server.requests.load(), 0);
  EXPECT_NE(port, 1);
}

TEST_F(RemoteConfigFetch, ARunOnAVirtualClockTakesTheAnswerOnItsFirstTick) {
  _server.Answer(R"({"INTERSTITIAL_FIRST_SHOW_HOUSE": 8})");
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken);
    if (broken) _server.Answer("{", 200);
    OrcaRemoteConfig::Sources sources;
    sources.fetcher = std::make_unique<HttpRemoteConfigFetcher>(_server.Url());
    sources.bundledDefaults = {{"INTERSTITIAL_FIRST_SHOW_HOUSE", 4}};
    sources.waitForFetch = true;
    OrcaRemoteConfig config(std::move(sources));
    config.InitRemoteConfigValue();
    config.Tick();
    ASSERT_TRUE(config.IsReady());
    EXPECT_EQ(config.ActiveSource(),
              broken ? OrcaRemoteConfig::Source::Bundled : OrcaRemoteConfig::Source::Fetched);
    EXPECT_EQ(config.GetIntValue(remote_config_keys::INTERSTITIAL_FIRST_SHOW_HOUSE),
              broken ? 4 : 8);
  }
}

TEST_F(RemoteConfigFetch, AnAnswerThatNeverEndsIsCutOffAndTheDefaultsServe) {
  OrcaRemoteConfig::Sources sources;
  sources.fetcher = std::make_unique<HttpRemoteConfigFetcher>(
      _server.Url("/trickle"), HttpRemoteConfigFetcher::Limits{1000ms, 1000ms, 200ms});
  sources.bundledDefaults = {{"INTERSTITIAL_FIRST_SHOW_HOUSE", 4}};
  OrcaRemoteConfig config(std::move(sources));
  config.InitRemoteConfigValue();
  ASSERT_TRUE(Settle(config));
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "took longer than 200 ms"));
  EXPECT_EQ(config.ActiveSource(), OrcaRemoteConfig::Source::Bundled);
  EXPECT_EQ(config.GetIntValue(remote_config_keys::INTERSTITIAL_FIRST_SHOW_HOUSE), 4);
}

TEST_F(RemoteConfigFetch, TheServiceHostIsInitialisedOnceTheConfigurationSettles) {
  _server.Answer(R"({"INTERSTITIAL_FIRST_SHOW_HOUSE": 2})");
  engine::Engine e;
  auto& host = e.PersistentScene().CreateObject("OrcaManager").AddComponent<OrcaManager>();
  host.Setup(Make(_server.Url()));
  int initialised = 0;
  host.OnOrcaSdkInitialized().Subscribe([&](const engine::rx::Unit&) { ++initialised; });
  host.Initialize();
  EXPECT_FALSE(host.IsInitialized());
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!host.IsInitialized() && std::chrono::steady_clock::now() < deadline) {
    e.Frame();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(host.IsInitialized());
  EXPECT_EQ(initialised, 1);
  EXPECT_EQ(host.GetIntValue(remote_config_keys::INTERSTITIAL_FIRST_SHOW_HOUSE), 2);
  e.RunFrames(3);
  EXPECT_EQ(initialised, 1);
}

struct UrlCase {
  const char* url;
  const char* origin;  // empty: refused
  const char* target;
};

TEST(HttpRemoteConfigFetcherTest, AddressesSplitIntoTheServerAndThePathOrAreRefused) {
  const UrlCase cases[] = {
      {"http://example.org/config.json", "http://example.org", "/config.json"},
      {"https://cfg.example.org:8443/a/b?key=1", "https://cfg.example.org:8443", "/a/b?key=1"},
      {"http://host", "http://host", "/"},
      {"http://host?x=1#frag", "http://host", "/?x=1"},
      {"ftp://host/x", "", ""},
      {"host/x", "", ""},
      {"http://user:secret@host/x", "", ""},
      {"http:///x", "", ""},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    std::string origin, target, problem;
    const bool ok = HttpRemoteConfigFetcher::SplitUrl(c.url, origin, target, problem);
    EXPECT_EQ(ok, *c.origin != '\0');
    if (ok) {
      EXPECT_EQ(origin, c.origin);
      EXPECT_EQ(target, c.target);
    } else {
      EXPECT_FALSE(problem.empty());
    }
  }
}

}  // namespace
}  // namespace dusk
