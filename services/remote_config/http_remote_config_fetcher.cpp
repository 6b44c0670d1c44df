/*
 * Fetches a configuration over HTTP or HTTPS on a worker thread and hands the outcome back through
 * a future. The constructor splits the address once; Start then launches the request or, for a bad
 * address, prepares a failed result, and Poll delivers either one in the same way. The worker gets
 * its own copies of origin, target and limits, so the future is all that the two threads share.
 */
#include <httplib.h>

#include <chrono>

#include "engine/core/format.h"
#include "services/remote_config/remote_config_fetcher.h"
#include "services/remote_config/remote_config_values.h"

namespace dusk {

namespace {

RemoteConfigFetchResult Fetch(const std::string& origin, const std::string& target,
                              HttpRemoteConfigFetcher::Limits limits) {
  RemoteConfigFetchResult result;
  httplib::Client client(origin);
  client.set_connection_timeout(limits.connectTimeout);
  client.set_read_timeout(limits.readTimeout);
  client.set_write_timeout(limits.readTimeout);
  client.set_follow_location(false);
  std::string body;
  bool tooLarge = false;
  bool tooSlow = false;
  const auto deadline = std::chrono::steady_clock::now() + limits.totalTimeout;
  httplib::Result response =
      client.Get(target.c_str(), httplib::Headers{{"Accept", "application/json"}},
                 [&](const char* data, size_t length) {
                   // Stop reading as soon as the answer cannot be a configuration any more.
                   if (body.size() + length > MAX_REMOTE_CONFIG_BYTES) {
                     tooLarge = true;
                     return false;
                   }
                   if (std::chrono::steady_clock::now() > deadline) {
                     tooSlow = true;
                     return false;
                   }
                   body.append(data, length);
                   return true;
                 });
  // The flags are looked at before the response, because stopping the receiver also makes the
  // request fail and the library's own error would hide the real reason.
  if (tooLarge) {
    result.error = engine::Format("the answer is larger than {0} bytes", MAX_REMOTE_CONFIG_BYTES);
    return result;
  }
  if (tooSlow) {
    result.error = engine::Format("the answer took longer than {0} ms",
                                  static_cast<long long>(limits.totalTimeout.count()));
    return result;
  }
  if (!response) {
    result.error = httplib::to_string(response.error());
    return result;
  }
  if (response->status != 200) {
    result.error = engine::Format("the server answered with status {0}", response->status);
    return result;
  }
  result.status = RemoteConfigFetchResult::Status::Success;
  result.body = std::move(body);
  return result;
}

}  // namespace

HttpRemoteConfigFetcher::HttpRemoteConfigFetcher(std::string url)
    : HttpRemoteConfigFetcher(std::move(url), Limits{}) {}

HttpRemoteConfigFetcher::HttpRemoteConfigFetcher(std::string url, Limits limits)
    : _url(std::move(url)), _limits(limits) {
  // A failed split leaves its reason in _urlProblem, which Start turns into the result; the
  // placeholder gives Origin() something to print.
  if (!SplitUrl(_url, _origin, _target, _urlProblem)) _origin = "(no valid address)";
}

HttpRemoteConfigFetcher::~HttpRemoteConfigFetcher() {
  if (_pending.valid()) _pending.wait();
}

bool HttpRemoteConfigFetcher::SplitUrl(const std::string& url, std::string& origin,
                                       std::string& target, std::string& problem) {
  size_t schemeEnd = url.find("://");
  const std::string scheme = schemeEnd == std::string::npos ? "" : url.substr(0, schemeEnd);
  if (scheme != "http" && scheme != "https") {
    problem = "the address must start with http:// or https://";
    return false;
  }
  const size_t hostBegin = schemeEnd + 3;
  size_t pathBegin = url.find_first_of("/?#", hostBegin);
  if (pathBegin == std::string::npos) pathBegin = url.size();
  const std::string host = url.substr(hostBegin, pathBegin - hostBegin);
  // An '@' would carry a user name or password into the origin, which ends up in the log.
  if (host.empty() || host.find_first_of("@ \t\r\n") != std::string::npos) {
    problem = "the address names no plain host";
    return false;
  }
  origin = scheme + "://" + host;
  // The fragment is cut and the target must begin with a slash: "?a=1#top" becomes "/?a=1", and an
  // address that ends after the host gives "/".
  std::string rest = url.substr(pathBegin);
  if (size_t fragment = rest.find('#'); fragment != std::string::npos) rest.resize(fragment);
  if (rest.empty() || rest.front() != '/') rest.insert(rest.begin(), '/');
  target = rest;
  return true;
}

void HttpRemoteConfigFetcher::Start() {
  // A finished result that has not been polled also keeps the future valid, so a new fetch starts
  // only after Poll has taken the old one.
  if (_pending.valid()) return;
  if (!_urlProblem.empty()) {
    std::promise<RemoteConfigFetchResult> failed;
    failed.set_value(
        RemoteConfigFetchResult{RemoteConfigFetchResult::Status::Failure, {}, _urlProblem});
    _pending = failed.get_future();
    return;
  }
  // The async policy forces a thread of its own; a deferred task would never show as ready to the
  // zero wait in Poll.
  _pending = std::async(std::launch::async, Fetch, _origin, _target, _limits);
}

std::optional<RemoteConfigFetchResult> HttpRemoteConfigFetcher::Poll() {
  if (!_pending.valid()) return std::nullopt;
  if (_pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
  // get() leaves the future invalid, so the result comes out once and Start may run again.
  return _pending.get();
}

}  // namespace dusk
