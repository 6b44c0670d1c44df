/*
 * Reduces the stored progress to a 16-digit hex text, so that two states can be compared by
 * comparing strings. The store's keys, records and set-aside entries are sorted and fed to one
 * running hash, followed by the cached remote config. The order of the fields is part of the
 * result: changing it changes every fingerprint.
 */
#include "flow/replay/progress_fingerprint.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <variant>

#include "services/remote_config/orca_remote_config.h"

namespace dusk::replay {

namespace {

// FNV-1a over 64 bits: small, stable across machines and builds, and plenty to tell two
// saved progresses apart (it guards against mistakes, not against forgery).
class Hash {
 public:
  // Every field ends with a byte no text holds, so "ab"+"c" never hashes as "a"+"bc".
  void Field(std::string_view text) {
    for (unsigned char c : text) Byte(c);
    Byte(0xff);
  }
  std::string Hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Takes four bits at a time from the low end and fills from the right, so leading zeros are
    // kept and the length is fixed.
    for (int i = 0; i < 16; ++i) out[15 - i] = kDigits[(_state >> (4 * i)) & 0xf];
    return out;
  }

 private:
  void Byte(unsigned char c) {
    // FNV-1a mixes the byte in before it multiplies; the product wraps modulo 2^64, as unsigned
    // arithmetic does.
    _state ^= c;
    _state *= 0x100000001b3ull;
  }
  uint64_t _state = 0xcbf29ce484222325ull;
};

std::string ValueText(const engine::KeyValueData& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else {
          char buf[64];
          // Unlike stream output, to_chars ignores the locale, so a number gives the same text
          // whatever the user's settings.
          auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
          return ec == std::errc() ? std::string(buf, end) : std::string();
        }
      },
      value);
}

}  // namespace

std::string ProgressFingerprint(const engine::StoreContents& contents,
                                const std::optional<std::string>& remoteConfigCache) {
  std::vector<const engine::KeyValueEntry*> keys;
  for (const auto& k : contents.keys) keys.push_back(&k);
  // Sorting makes the result independent of the order in which the store lists its entries.
  std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return a->key < b->key; });
  std::vector<const engine::SaveFileRecord*> records;
  for (const auto& r : contents.records) records.push_back(&r);
  std::sort(records.begin(), records.end(), [](auto* a, auto* b) { return a->key < b->key; });
  std::vector<std::pair<std::string, std::string>> setAside;
  for (const auto& s : contents.setAside) setAside.emplace_back(s.key, s.json);
  // Pairs compare by key and then by json, so entries sharing a key still get a fixed order.
  std::sort(setAside.begin(), setAside.end());

  Hash h;
  h.Field("keys");
  for (const auto* k : keys) {
    h.Field(k->key);
    // With the type hashed too, the number 1 and the text "1" give different input.
    h.Field(engine::ToString(k->Type()));
    h.Field(ValueText(k->value));
  }
  h.Field("records");
  for (const auto* r : records) {
    h.Field(r->key);
    h.Field(r->json);
  }
  h.Field("set aside");
  for (const auto& [key, json] : setAside) {
    h.Field(key);
    h.Field(json);
  }
  // The marker keeps an absent cache apart from an empty one.
  h.Field(remoteConfigCache ? "remote config" : "no remote config");
  if (remoteConfigCache) h.Field(*remoteConfigCache);
  return h.Hex();
}

std::string ProgressFingerprint(const engine::StoreDatabase& store,
                                const std::filesystem::path& dataDir) {
  std::optional<std::string> cache;
  if (!dataDir.empty()) {
    // Binary mode keeps line endings as they are on disk. A file that cannot be opened counts as
    // no cache.
    std::ifstream in(dataDir / OrcaRemoteConfig::CACHE_FILE_NAME, std::ios::binary);
    if (in) cache = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return ProgressFingerprint(store.Contents(), cache);
}

}  // namespace dusk::replay
