#pragma once
// The balance report: the built-in player plays each house of a range from a prepared progress
// (the frontier at that house, the kinds a player has unlocked by then at the card levels such
// a player would have), once per seed, each run a headless game of its own, and the results are
// summed up per house for a designer. The parts here are plain so they are tested without
// running a game; RunBalance (commands.h) drives them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace dusk {
class MonsterInfoProvider;
}

namespace dusk::tool {

struct HouseRange {
  int first = 1;
  int last = 1;
  bool operator==(const HouseRange&) const = default;
};

// "7" or "1-15"; nothing, with the reason in `error`, for anything else (a house below 1, a
// range that runs backwards, text around the numbers).
std::optional<HouseRange> ParseHouseRange(std::string_view text, std::string& error);

struct BalanceOptions {
  HouseRange houses;
  int seeds = 20;    // seeds 1 to `seeds`
  int jobs = 0;      // games at once; 0: a few, by the machine's cores
  bool json = false;
  int cardLevel = 0;  // 0: the levels a player would have reached (CardLevelAt)
  double timeoutSeconds = 600;  // wall time one game may take before it is stopped
  std::string game;       // the game executable; empty: the one beside the tool
  std::string resources;  // empty: the tool's own resources
  bool keep = false;      // leave every game's folder (saved data, lines, log) behind
};

// The words after "balance"; nothing, with a message, for a missing or malformed option.
std::optional<BalanceOptions> ParseBalanceArgs(const std::vector<std::string>& args,
                                               std::string& error);

// The card level a player has of a kind unlocked at `unlockHouse` on reaching `house`: one
// level for every four houses played with it, from level 1, up to the highest level.
int CardLevelAt(int house, int unlockHouse);

// Writes into `dataDir` the saved progress of a player who has just reached `house`: the
// frontier there, every kind that houses before it unlock, at `cardLevel` (0: CardLevelAt).
// The house's own kind is left for the house to unlock, as it does for a player.
bool PrepareProgress(const std::filesystem::path& dataDir, int house, int cardLevel,
                     const MonsterInfoProvider& info, std::string& error);

// One game of the report.
struct BalanceRun {
  int house = 0;
  int seed = 0;
  enum class Outcome { Ended, OutOfTime, Failed } outcome = Outcome::Failed;
  // Of an ended run, from the game's line for the house.
  bool cleared = false;
  int stars = 0;
  int attempts = 0;
  int escaped = 0;
  int kills = 0;
  double simSeconds = 0;
  std::string failure;  // what went wrong, for a failed run
};

// Reads a finished game: its exit code, what it printed and what it complained of. A line for
// the house makes it Ended; the game's own "did not end" complaint makes it OutOfTime (the
// player never cleared it within the game's hour); anything else is Failed, with the reason.
BalanceRun ReadRun(int house, int seed, int exitCode, const std::string& out,
                   const std::string& err);

struct HouseBalance {
  int house = 0;
  int runs = 0;
  int cleared = 0;        // runs that cleared the house, after any number of attempts
  int firstTry = 0;       // runs that cleared it at the first attempt
  int failed = 0;         // runs that did not play (crash, bad start); not in the means
  double stars = 0;       // mean over cleared runs
  double livesLost = 0;   // mean over cleared runs of the lives the clearing attempt lost
  double escaped = 0;     // mean over played runs, every attempt counted
  double attempts = 0;    // mean over cleared runs
  double simSeconds = 0;  // mean over cleared runs
};

HouseBalance Summarise(int house, const std::vector<BalanceRun>& runs);

// The table a designer reads, one row per house.
std::string FormatTable(const std::vector<HouseBalance>& houses, int seeds);
nlohmann::json ToJson(const std::vector<HouseBalance>& houses, int seeds);

}  // namespace dusk::tool
