/*
 * Holds the steps of the balance report that need no running game. Command words become options, a
 * saved progress is written for each game, a finished game's output is read back into a
 * BalanceRun, and the runs of a house are averaged and printed as a table or JSON. The functions
 * share no state, and only PrepareProgress touches the disk. Parsing failures come back as an
 * empty optional with the reason in `error`, while a game's failure is kept inside its run.
 */
#include "app/tool/balance.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "cards/collection/deck_data_saver.h"
#include "cards/collection/monster_card_system.h"
#include "cards/info/monster_info_provider.h"
#include "data/stored_keys.h"
#include "engine/store/store_database.h"

namespace dusk::tool {

namespace {

// The whole text must be consumed: "12x" stops before the end, " 7" and "+7" do not parse, and a
// number too big for an int reports an error. "-3" does pass, so callers check the lower limit
// themselves.
std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> Number(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

// The last few lines of what a game complained of, for a failed run's message.
std::string Tail(const std::string& text, size_t lines) {
  // Walks backwards from the end, skipping trailing newlines first so that they don't count as
  // lines. For "a\nb\nc\nd\n" and 3 lines it stops on the newline after "a" and returns "b\nc\nd".
  size_t at = text.size();
  while (at > 0 && text[at - 1] == '\n') --at;
  const size_t end = at;
  size_t found = 0;
  while (at > 0 && found < lines) {
    --at;
    if (text[at] == '\n') ++found;
  }
  // Steps past the newline it stopped on; at 0 the text had too few lines to cut and is returned
  // from its start.
  if (at > 0) ++at;
  return text.substr(at, end - at);
}

}  // namespace

std::optional<HouseRange> ParseHouseRange(std::string_view text, std::string& error) {
  // Splits at the first dash. "7" has none, so the whole text is the first house and also the
  // last. "-3" leaves nothing before the dash and is refused as malformed, while "1--5" reads as 1
  // to -5 and is refused as backwards.
  const size_t dash = text.find('-');
  std::optional<int> first = WholeNumber(text.substr(0, dash));
  std::optional<int> last = dash == std::string_view::npos ? first
                                                           : WholeNumber(text.substr(dash + 1));
  if (!first || !last) {
    error = "the houses are one number or a range like 1-15, not \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  if (*first < 1) {
    error = "houses count from 1, not " + std::to_string(*first);
    return std::nullopt;
  }
  if (*last < *first) {
    error = "the range " + std::string(text) + " runs backwards";
    return std::nullopt;
  }
  return HouseRange{*first, *last};
}

std::optional<BalanceOptions> ParseBalanceArgs(const std::vector<std::string>& args,
                                               std::string& error) {
  BalanceOptions o;
  // The default range is already a valid 1 to 1, so only this flag can tell that --houses was left
  // out.
  bool housesGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word and moves `i` onto it, so the loop does not read the value as an option
    // afterwards.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    // Writes `into` only on success; on false, `error` is already set, here or by `value`.
    auto count = [&](int lowest, int& into) {
      std::optional<std::string> v = value();
      if (!v) return false;
      std::optional<int> n = WholeNumber(*v);
      if (!n || *n < lowest) {
        error = a + " takes a whole number of at least " + std::to_string(lowest) + ", not \"" +
                *v + "\"";
        return false;
      }
      into = *n;
      return true;
    };
    if (a == "--houses") {
      std::optional<std::string> v = value();
      if (!v) return std::nullopt;
      std::optional<HouseRange> range = ParseHouseRange(*v, error);
      if (!range) return std::nullopt;
      o.houses = *range;
      housesGiven = true;
    } else if (a == "--seeds") {
      if (!count(1, o.seeds)) return std::nullopt;
    } else if (a == "--jobs") {
      // The lowest accepted value is 1, so the 0 that means "choose for me" can only come from
      // leaving the option out. The same holds for --card-level.
      if (!count(1, o.jobs)) return std::nullopt;
    } else if (a == "--card-level") {
      if (!count(1, o.cardLevel)) return std::nullopt;
      if (o.cardLevel > MonsterCardSystem::LEVEL_MAX) {
        error = "--card-level goes up to " + std::to_string(MonsterCardSystem::LEVEL_MAX);
        return std::nullopt;
      }
    } else if (a == "--timeout") {
      std::optional<std::string> v = value();
      if (!v) return std::nullopt;
      std::optional<double> t = Number(*v);
      // Written as a negated comparison so that "nan", which parses as a number, is refused too.
      if (!t || !(*t > 0)) {
        error = "--timeout takes a number of seconds above 0, not \"" + *v + "\"";
        return std::nullopt;
      }
      o.timeoutSeconds = *t;
    } else if (a == "--game") {
      std::optional<std::string> v = value();
      if (!v) return std::nullopt;
      o.game = *v;
    } else if (a == "--resources") {
      std::optional<std::string> v = value();
      if (!v) return std::nullopt;
      o.resources = *v;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--keep") {
      o.keep = true;
    } else {
      error = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  if (!housesGiven) {
    error = "--houses is needed (a house or a range like 1-15)";
    return std::nullopt;
  }
  return o;
}

int CardLevelAt(int house, int unlockHouse) {
  // An unlock house below 1 counts as house 1. At house 10, a kind unlocked at house 2 has been
  // played for 8 houses, giving 1 + 8 / 4 = level 3, if the highest level allows it. A kind not
  // yet unlocked counts 0 houses and gets level 1.
  const int played = std::max(0, house - std::max(1, unlockHouse));
  return std::clamp(1 + played / 4, 1, MonsterCardSystem::LEVEL_MAX);
}

bool PrepareProgress(const std::filesystem::path& dataDir, int house, int cardLevel,
                     const MonsterInfoProvider& info, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    error = "cannot make " + dataDir.string() + ": " + ec.message();
    return false;
  }
  // The store lives only inside this call, so it is destroyed before the caller starts a game on
  // the folder.
  engine::StoreDatabase store(dataDir);
  // The game is a separate process and can only find progress that is on disk, so a store in
  // memory is of no use here.
  if (store.InMemory()) {
    error = "cannot open the saved data in " + dataDir.string();
    return false;
  }
  store.SaveFiles().Save(std::string(savefile::STAGE.name), house);
  DeckDataSaver saver(store.SaveFiles());
  MonsterCardSystem cards(info, saver);
  cards.Initialize();
  for (const MonsterInfo& kind : info.GetEveryMonsterInfo()) {
    // The first kind is owned from the start; the house's own kind it unlocks itself.
    if (kind.unlockHouse >= house && kind.unlockHouse > 1) continue;
    // At house 5, a kind unlocked at house 4 gets here and one unlocked at 5 does not.
    cards.UnlockMonster(kind.id);
    const int level = cardLevel > 0 ? cardLevel : CardLevelAt(house, kind.unlockHouse);
    while (cards.GetLevel(kind.id) < level) {
      const int before = cards.GetLevel(kind.id);
      cards.IncreaseLevel(kind.id);
      // Ends the loop when a raise has no effect, which would otherwise repeat forever.
      if (cards.GetLevel(kind.id) == before) break;
    }
  }
  return true;
}

// The evidence is tried in order: a result line for the house wins whatever the exit code was,
// then the game's own time limit message, and whatever is left is Failed.
BalanceRun ReadRun(int house, int seed, int exitCode, const std::string& out,
                   const std::string& err) {
  BalanceRun run{.house = house, .seed = seed};
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.front() != '{') continue;
    // Parsing with exceptions off yields a discarded value for broken text, so a stray line
    // starting with a brace is skipped.
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    // The object check must come before `value`, which throws on other types. A line without
    // "house" reads as 0 and never matches, as houses count from 1.
    if (j.is_discarded() || !j.is_object() || j.value("house", 0) != house) continue;
    run.outcome = BalanceRun::Outcome::Ended;
    run.cleared = j.value("end", std::string()) == "Clear";
    run.stars = j.value("stars", 0);
    run.attempts = j.value("attempts", 0);
    run.escaped = j.value("escaped", 0);
    run.kills = j.value("kills", 0);
    run.simSeconds = j.value("sim_seconds", 0.0);
    return run;
  }
  if (exitCode == 1 && err.find("did not end within") != std::string::npos) {
    run.outcome = BalanceRun::Outcome::OutOfTime;
    return run;
  }
  run.outcome = BalanceRun::Outcome::Failed;
  std::ostringstream why;
  // Play passes -1 for a game that did not exit by itself.
  if (exitCode < 0)
    why << "the game was stopped";
  else
    why << "the game exited with " << exitCode << " without a line for house " << house;
  const std::string said = Tail(err, 3);
  if (!said.empty()) why << ": " << said;
  run.failure = why.str();
  return run;
}

// The mean fields first hold sums and are divided at the end, by different counts. With 10 runs, 1
// failed and 6 cleared, `escaped` is divided by 9 and the others by 6.
HouseBalance Summarise(int house, const std::vector<BalanceRun>& runs) {
  HouseBalance b{.house = house};
  int played = 0;
  for (const BalanceRun& r : runs) {
    if (r.house != house) continue;
    ++b.runs;
    if (r.outcome == BalanceRun::Outcome::Failed) {
      ++b.failed;
      continue;
    }
    ++played;
    b.escaped += r.escaped;
    // A run that ran out of time stops here: it counts as played, which lowers the share of
    // clears, but stays out of the means over cleared runs.
    if (!r.cleared) continue;
    ++b.cleared;
    if (r.attempts == 1) ++b.firstTry;
    b.stars += r.stars;
    // Each star short of 3 is a life lost, so 1 star means 2 lives.
    b.livesLost += 3 - r.stars;
    b.attempts += r.attempts;
    b.simSeconds += r.simSeconds;
  }
  // With nothing to divide by, the means stay 0.
  if (played > 0) b.escaped /= played;
  if (b.cleared > 0) {
    b.stars /= b.cleared;
    b.livesLost /= b.cleared;
    b.attempts /= b.cleared;
    b.simSeconds /= b.cleared;
  }
  return b;
}

std::string FormatTable(const std::vector<HouseBalance>& houses, int seeds) {
  std::ostringstream out;
  out << "Built-in player, " << seeds << (seeds == 1 ? " seed" : " seeds") << " per house\n";
  out << "house  cleared  first try  stars  lives lost  escaped  attempts  game s  failed\n";
  // Builds the text in a stream of its own, so that the column width set by the caller applies to
  // "67%" as a whole. 2 of 3 gives 67%, and no played runs give 0%.
  auto share = [](int part, int whole) {
    std::ostringstream s;
    s << (whole > 0 ? static_cast<int>(std::lround(100.0 * part / whole)) : 0) << "%";
    return s.str();
  };
  for (const HouseBalance& h : houses) {
    const int played = h.runs - h.failed;
    // A width lasts for one value only, so each column sets its own, matching the heading above.
    // Precision persists, so each row sets it back to 2 after the whole seconds of the row before.
    out << std::setw(5) << h.house << std::setw(9) << share(h.cleared, played) << std::setw(11)
        << share(h.firstTry, played) << std::fixed << std::setprecision(2) << std::setw(7)
        << h.stars << std::setw(12) << h.livesLost << std::setw(9) << h.escaped
        << std::setw(10) << h.attempts << std::setprecision(0) << std::setw(8) << h.simSeconds
        << std::setw(8) << h.failed << "\n";
  }
  out << "cleared: within the game's hour, after any number of attempts; first try: at the first\n"
         "attempt; stars, lives lost (by the clearing attempt), attempts and game seconds are\n"
         "means over cleared runs; escaped: visitors out over every attempt, per run.\n";
  return out.str();
}

// The means go out unrounded, unlike in the table. A mean of 0 may just mean that no run cleared,
// so it should be read beside "cleared".
nlohmann::json ToJson(const std::vector<HouseBalance>& houses, int seeds) {
  nlohmann::json list = nlohmann::json::array();
  for (const HouseBalance& h : houses)
    list.push_back({{"house", h.house},
                    {"runs", h.runs},
                    {"cleared", h.cleared},
                    {"first_try", h.firstTry},
                    {"failed", h.failed},
                    {"mean_stars", h.stars},
                    {"mean_lives_lost", h.livesLost},
                    {"mean_escaped", h.escaped},
                    {"mean_attempts", h.attempts},
                    {"mean_sim_seconds", h.simSeconds}});
  return {{"seeds", seeds}, {"houses", std::move(list)}};
}

}  // namespace dusk::tool
