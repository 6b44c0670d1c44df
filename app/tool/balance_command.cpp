// dusk-tool balance --houses 1-15 [--seeds 20] [--jobs N] [--json] ...: the balance report.
// Each run is a headless game of its own (`dusk --headless --autoplay --houses 1`), played
// through the same built-in player and pointer events as any headless run, from a data folder
// prepared for its house; several run at once.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/tool/balance.h"
#include "app/tool/commands.h"
#include "cards/info/monster_info_provider.h"
#include "engine/resources/resources.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace dusk::tool {

namespace {

namespace fs = std::filesystem;

// The defaults of 20 seeds and 600 seconds are repeated here by hand and must follow
// BalanceOptions.
const char* const kBalanceUsage =
    "usage: dusk-tool balance --houses A-B [--seeds N] [--jobs N] [--json]\n"
    "                         [--card-level L] [--timeout SECONDS] [--game PATH]\n"
    "                         [--resources DIR] [--keep]\n"
    "  plays each house from A to B once per seed (1 to N, default 20) with the built-in\n"
    "  player, from the progress of a player who has just reached it, and prints per house\n"
    "  the share of clears, the stars, the lives lost and escapes, and the attempts.\n"
    "  --card-level L puts every owned kind at card level L instead of the levels a player\n"
    "  would have reached; --timeout stops a game after that many wall seconds (default 600);\n"
    "  --keep leaves each game's folder (saved data, out.txt, err.txt) and says where.\n";

// A file that can't be opened reads as empty, which ReadRun then treats as a game that printed
// nothing.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Looks from the tool's real location, not the working directory. For a tool in build/tool it
// tries build/tool/dusk, then build/dusk/dusk. An empty path means not found, which RunBalance
// reports.
fs::path GameBesideTool() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const fs::path& candidate :
       {self.parent_path() / "dusk", self.parent_path().parent_path() / "dusk" / "dusk"})
    if (fs::is_regular_file(candidate, ec)) return candidate;
  return {};
}

struct Job {
  int house = 0;
  int seed = 0;
  fs::path dir;
};

// Plays one game to its end (or until the wall clock runs out) and reads what it printed.
BalanceRun Play(const Job& job, const BalanceOptions& o, const std::string& game,
                const std::string& resources) {
  // The job's folder already exists, because PrepareProgress created the data folder inside it.
  const fs::path outPath = job.dir / "out.txt";
  const fs::path errPath = job.dir / "err.txt";
  std::vector<std::string> argv = {game,
                                   "--headless",
                                   "--autoplay",
                                   "--houses",
                                   "1",
                                   "--seed",
                                   std::to_string(job.seed),
                                   "--data-dir",
                                   (job.dir / "data").string()};
  // These pointers lead into the strings of `argv`, which must stay unchanged until the spawn. The
  // list has to end with a null.
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  // The game's environment is the tool's, with the resources it is to read.
  std::vector<std::string> env;
  // An inherited DUSK_RESOURCES is left out, so the game sees exactly one value for it, the one
  // added below.
  for (char** e = environ; e && *e; ++e)
    if (std::string_view(*e).rfind("DUSK_RESOURCES=", 0) != 0) env.emplace_back(*e);
  env.push_back("DUSK_RESOURCES=" + resources);
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Output goes to files and not pipes, so a talkative game can't block on a full pipe while this
  // thread only waits for it.
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn returns the error number itself and does not report through errno, hence strerror
  // on the result.
  const int spawned = posix_spawn(&pid, game.c_str(), &files, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    // The outcome needs no setting, as a new BalanceRun starts as Failed.
    BalanceRun run{.house = job.house, .seed = job.seed};
    run.failure = "the game " + game + " could not be started: " + std::strerror(spawned);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(o.timeoutSeconds);
  int status = 0;
  bool stopped = false;
  for (;;) {
    // Returns 0 at once while the game is running. After a kill the loop goes on until this call
    // has collected the process, so no zombie is left and the output files are final.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) {
      // Status 0 reads as a normal exit with code 0, so the run is then judged by what the game
      // printed.
      status = 0;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline && !stopped) {
      // A game that runs past its time is stopped; its own hour of game time should have
      // ended it long before.
      kill(pid, SIGKILL);
      // Keeps the kill to a single time while the loop waits for the process to go.
      stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A game ended by a signal has no exit code; -1 makes ReadRun say it was stopped.
  const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  BalanceRun run = ReadRun(job.house, job.seed, exitCode, ReadFile(outPath), ReadFile(errPath));
  // A game that printed its result before it was killed still counts as Ended; only a Failed run
  // gets the clearer reason.
  if (stopped && run.outcome == BalanceRun::Outcome::Failed)
    run.failure = "the game did not finish within " + std::to_string(o.timeoutSeconds) +
                  " wall seconds and was stopped";
  return run;
}

}  // namespace

// Returns 2 when the options or the setup are unusable, 1 when progress can't be prepared or a
// game did not play, and 0 otherwise. Messages go to `err` and the report alone to `out`, so the
// JSON can be piped on.
int RunBalance(const Args& args, std::ostream& out, std::ostream& err) {
  std::string error;
  std::optional<BalanceOptions> parsed = ParseBalanceArgs(args, error);
  if (!parsed) {
    err << "balance: " << error << "\n" << kBalanceUsage;
    return 2;
  }
  BalanceOptions& o = *parsed;
  std::error_code ec;
  const std::string resources = o.resources.empty() ? engine::Resources::Root() : o.resources;
  if (!fs::is_directory(resources, ec)) {
    err << "balance: " << resources << " is not a folder of resources\n";
    return 2;
  }
  // Has to come before the monster records are loaded, so that the tool prepares progress from the
  // same resources the games are given.
  if (!o.resources.empty()) engine::Resources::SetRoot(o.resources);
  const std::string game = o.game.empty() ? GameBesideTool().string() : o.game;
  if (game.empty() || !fs::is_regular_file(game, ec) || access(game.c_str(), X_OK) != 0) {
    err << "balance: the game executable "
        << (game.empty() ? std::string("beside dusk-tool") : "\"" + game + "\"")
        << " cannot be run; name it with --game PATH\n";
    return 2;
  }
  MonsterInfoProvider info;
  info.Initialize();
  if (info.GetEveryMonsterInfo().empty()) {
    err << "balance: no monster records in " << resources << "\n";
    return 2;
  }

  // The process id keeps reports running at the same time apart; the removal below clears what an
  // earlier process with the same id may have left.
  const fs::path base =
      fs::temp_directory_path() / ("dusk_balance_" + std::to_string(::getpid()));
  fs::remove_all(base, ec);
  std::vector<Job> jobs;
  for (int house = o.houses.first; house <= o.houses.last; ++house)
    for (int seed = 1; seed <= o.seeds; ++seed) {
      Job job{house, seed, base / ("h" + std::to_string(house) + "_s" + std::to_string(seed))};
      // Prepared here, one after the other: only the games run side by side.
      if (!PrepareProgress(job.dir / "data", house, o.cardLevel, info, error)) {
        err << "balance: house " << house << ": " << error << "\n";
        fs::remove_all(base, ec);
        return 1;
      }
      jobs.push_back(job);
    }

  // hardware_concurrency may return 0 when it can't tell, so at least one core is assumed.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Without --jobs, 16 cores give 4 workers and 2 cores give 2, but never more workers than games.
  // There is at least one job, since the range can't run backwards and seeds start at 1, so the
  // limits of the clamp are in order.
  const int workers = std::clamp(o.jobs > 0 ? o.jobs : static_cast<int>(std::min(4u, cores)), 1,
                                 static_cast<int>(jobs.size()));
  // Sized before the threads start, so each worker writes to its own element without a lock and
  // nothing is reallocated under it.
  std::vector<BalanceRun> runs(jobs.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      // The atomic increment gives each index to one worker only, and a worker takes the next game
      // as soon as it is free, so a long game doesn't hold up the others.
      for (size_t i = next++; i < jobs.size(); i = next++) runs[i] = Play(jobs[i], o, game, resources);
    });
  // All games must be over before their folders are removed and `runs` is read.
  for (std::thread& t : pool) t.join();
  if (o.keep)
    err << "balance: each game's folder is kept under " << base.string() << "\n";
  else
    fs::remove_all(base, ec);

  std::vector<HouseBalance> houses;
  int failed = 0;
  // Failures are reported here and not from the workers, so `err` is written by one thread and in
  // order of house and seed.
  for (const BalanceRun& r : runs)
    if (r.outcome == BalanceRun::Outcome::Failed) {
      ++failed;
      err << "balance: house " << r.house << ", seed " << r.seed << ": " << r.failure << "\n";
    }
  for (int house = o.houses.first; house <= o.houses.last; ++house)
    houses.push_back(Summarise(house, runs));
  if (o.json)
    out << ToJson(houses, o.seeds).dump() << "\n";
  else
    out << FormatTable(houses, o.seeds);
  // The report is printed even so, but the exit code tells a script that it is incomplete. Games
  // that ran out of their own time are results and don't count here.
  if (failed > 0) {
    err << "balance: " << failed << (failed == 1 ? " game" : " games")
        << " did not play; their rows count only the games that did\n";
    return 1;
  }
  return 0;
}

}  // namespace dusk::tool
