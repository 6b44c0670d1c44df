#pragma once
// Fetches the remote configuration's answer off the main thread. The game polls once per
// frame, so the answer is taken up on the main thread and nothing is shared meanwhile.
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace dusk {

struct RemoteConfigFetchResult {
  enum class Status { Success, Failure };
  Status status = Status::Failure;
  std::string body;   // the answer, on success
  std::string error;  // why it failed, otherwise
};

class IRemoteConfigFetcher {
 public:
  virtual ~IRemoteConfigFetcher() = default;
  // Starts one fetch; a fetch already under way is left to finish.
  virtual void Start() = 0;
  // The result once the fetch has ended (once per Start), nothing while it runs.
  virtual std::optional<RemoteConfigFetchResult> Poll() = 0;
  // Blocks until a fetch under way has ended; the fetcher's own time limits bound the wait.
  virtual void Wait() = 0;
  // The address without its path or query, which may carry keys: what the log may show.
  virtual std::string Origin() const = 0;
};

// GET over HTTP or HTTPS from a configured address, with bounded connection, read and total
// times and a bounded answer size, so a bad server can neither hang nor flood the game.
class HttpRemoteConfigFetcher final : public IRemoteConfigFetcher {
 public:
  struct Limits {
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds readTimeout{3000};
    // The whole answer: a server that trickles a byte at a time never trips the read time,
    // and the launch waits on this fetch.
    std::chrono::milliseconds totalTimeout{8000};
  };

  // `url` is http://host[:port][/path] or https://...; anything else fails every fetch with
  // the reason.
  explicit HttpRemoteConfigFetcher(std::string url);
  HttpRemoteConfigFetcher(std::string url, Limits limits);
  // Waits for a fetch under way, which the time limits bound.
  ~HttpRemoteConfigFetcher() override;

  void Start() override;
  std::optional<RemoteConfigFetchResult> Poll() override;
  void Wait() override {
    if (_pending.valid()) _pending.wait();
  }
  std::string Origin() const override { return _origin; }

  // Splits an address into origin ("http://host:port") and target ("/path?query").
  static bool SplitUrl(const std::string& url, std::string& origin, std::string& target,
                       std::string& problem);

 private:
  std::string _url;
  std::string _origin;
  std::string _target;
  std::string _urlProblem;
  Limits _limits;
  std::future<RemoteConfigFetchResult> _pending;
};

}  // namespace dusk
