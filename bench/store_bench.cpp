// What one saved counter costs: a key-value write through the store, committed on its own,
// against the same upsert done with bare SQLite on an identically set-up database in the
// same run. The game writes like this on every merge, shuffle and coin change, so the
// median and the tail both matter; the ratio shows what the store's bookkeeping adds.
#include <sqlite3.h>
#include <sys/vfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/store/store_database.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr long kTmpfsMagic = 0x01021994;

// Beside the benchmark program, i.e. in the build folder: the data must sit on the real disk
// that saved games use, not on a memory file system where a commit costs nothing.
fs::path BenchDataDir(const std::string& name) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  fs::path base = ec ? fs::current_path() : exe.parent_path();
  fs::path dir = base / "bench-data" / (name + "-" + std::to_string(getpid()));
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return dir;
}

bool OnTmpfs(const fs::path& dir) {
  struct statfs info {};
  return statfs(dir.c_str(), &info) == 0 && static_cast<long>(info.f_type) == kTmpfsMagic;
}

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  size_t index = static_cast<size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
  std::nth_element(samples.begin(), samples.begin() + static_cast<long>(index), samples.end());
  return samples[index];
}

// The baseline: nothing but the prepared upsert, with the pragmas the store uses.
class BareUpsert {
 public:
  explicit BareUpsert(const fs::path& file) {
    sqlite3_open_v2(file.c_str(), &_db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(_db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value) "
                 "WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v3(_db,
                       "INSERT INTO kv (key, value) VALUES (?1, ?2) "
                       "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &_upsert, nullptr);
  }
  ~BareUpsert() {
    sqlite3_finalize(_upsert);
    sqlite3_close(_db);
  }
  bool Ok() const { return _upsert != nullptr; }

  bool Write(const std::string& key, int value) {
    sqlite3_bind_text(_upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(_upsert, 2, value);
    int rc = sqlite3_step(_upsert);
    sqlite3_reset(_upsert);
    return rc == SQLITE_DONE;
  }

 private:
  sqlite3* _db = nullptr;
  sqlite3_stmt* _upsert = nullptr;
};

template <class Fn>
double MicrosecondsOf(Fn&& fn) {
  Clock::time_point start = Clock::now();
  fn();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_KeyValueIntWritePerTransaction(benchmark::State& state) {
  fs::path dir = BenchDataDir("store");
  if (OnTmpfs(dir)) state.SetLabel("WARNING: data on tmpfs, figures mean nothing");
  {
    engine::StoreDatabase database(dir / "store");
    BareUpsert bare(dir / "bare.db");
    if (database.InMemory() || !bare.Ok()) {
      state.SkipWithError("could not open the databases on disk");
      return;
    }
    engine::KeyValueStore& kv = database.KeyValues();
    const std::string key = "tracker_shuffle_count";
    kv.SetInt(key, 0);
    bare.Write(key, 0);

    std::vector<double> storeUs, bareUs;
    storeUs.reserve(static_cast<size_t>(state.max_iterations));
    bareUs.reserve(static_cast<size_t>(state.max_iterations));
    int value = 0;
    bool bareFailed = false;
    for (auto _ : state) {
      ++value;
      // Alternate who goes first so neither always meets the other's checkpoint.
      double s = 0, b = 0;
      if (value & 1) {
        s = MicrosecondsOf([&] { kv.SetInt(key, value); });
        b = MicrosecondsOf([&] { bareFailed |= !bare.Write(key, value); });
      } else {
        b = MicrosecondsOf([&] { bareFailed |= !bare.Write(key, value); });
        s = MicrosecondsOf([&] { kv.SetInt(key, value); });
      }
      storeUs.push_back(s);
      bareUs.push_back(b);
      state.SetIterationTime(s * 1e-6);
    }
    if (bareFailed || kv.GetInt(key) != value) state.SkipWithError("a write failed");

    double storeP50 = Percentile(storeUs, 0.50);
    double bareP50 = Percentile(bareUs, 0.50);
    state.counters["store_p50_us"] = storeP50;
    state.counters["store_p99_us"] = Percentile(storeUs, 0.99);
    state.counters["bare_p50_us"] = bareP50;
    state.counters["bare_p99_us"] = Percentile(bareUs, 0.99);
    state.counters["p50_ratio"] = bareP50 > 0 ? storeP50 / bareP50 : 0;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_KeyValueIntWritePerTransaction)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
