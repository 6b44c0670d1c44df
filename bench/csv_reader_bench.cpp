// Table loading cost: reading a house catalogue of 1,000 rows. The figure to watch is the
// "x_regex" counter of BM_CSVRead: how many times faster the reader is than splitting the
// same table with std::regex and the same patterns, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "data/csv_reader.h"

namespace {

// Times dusk::CSVReader on a generated table and sets it against a regex version of the same job.
// HouseCatalogue builds the text, with quoted cells and commas inside quotes; row 7, for example,
// has world 1, "House_7", repeatable 0 and bonus 1. ReadWithRegex cuts it up with RegexSplit but
// shares the reader's own cell cleaning and parsing, so the two differ mainly in how they split.
std::string HouseCatalogue(int rows) {
  std::string text = "world,house_id,scene_name,repeatable,bonus,//note\r\n";
  for (int i = 1; i <= rows; ++i) {
    text += std::to_string(1 + i / 10) + "," + std::to_string(i) + ",\"House_" + std::to_string(i) +
            "\"," + std::to_string(i % 3 == 0) + "," + std::to_string(i % 7 == 0) +
            ",\"authored, with a comma\"\r\n";
  }
  return text;
}

// Returns the text between matches, one piece more than there are matches. Splitting "a,,b" at
// commas gives "a", "" and "b"; text without a match comes back whole.
std::vector<std::string> RegexSplit(const std::string& text, const std::regex& re) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    const auto pos = static_cast<size_t>(it->position(0));
    pieces.push_back(text.substr(start, pos - start));
    start = pos + static_cast<size_t>(it->length(0));
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// The reader's algorithm with the splitting done by std::regex: the baseline.
size_t ReadWithRegex(const std::string& text, const std::regex& lineRe, const std::regex& cellRe) {
  const std::vector<std::string> lines = RegexSplit(text, lineRe);
  if (lines.size() <= 1) return 0;
  const std::vector<std::string> names = RegexSplit(lines[0], cellRe);
  size_t rows = 0;
  for (size_t l = 1; l < lines.size(); ++l) {
    if (lines[l].empty()) continue;
    const std::vector<std::string> cells = RegexSplit(lines[l], cellRe);
    dusk::CSVRow row;
    // Stops at the shorter of the two lists: a short line leaves its last columns unset, and
    // surplus cells are dropped.
    for (size_t c = 0; c < names.size() && c < cells.size(); ++c) {
      // Columns whose name starts with "//" are split but never parsed or stored, as with the note
      // column here.
      if (names[c].rfind("//", 0) == 0) continue;
      row.Set(names[c], dusk::CSVReader::ParseValue(dusk::CSVReader::CleanCell(cells[c])));
    }
    benchmark::DoNotOptimize(row);
    ++rows;
  }
  return rows;
}

// Returns the mean over `runs`, which must be above zero.
double SecondsPerRun(const std::function<void()>& run, int runs) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void BM_CSVRead(benchmark::State& state) {
  const std::string text = HouseCatalogue(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(dusk::CSVReader::Read(text));

  // Everything from here on runs after the benchmark loop, so it does not count towards the
  // reported time. The patterns are compiled outside the timed calls as well.
  const std::regex lineRe(std::string(dusk::CSVReader::LINE_SPLIT_RE));
  const std::regex cellRe(std::string(dusk::CSVReader::SPLIT_RE));
  // Fewer runs than for the reader below do not skew the ratio, since each figure is already a
  // time per run.
  const double regex = SecondsPerRun([&] { ReadWithRegex(text, lineRe, cellRe); }, 5);
  const double hand =
      SecondsPerRun([&] { benchmark::DoNotOptimize(dusk::CSVReader::Read(text)); }, 50);
  // Above 1 the reader is faster: 10 ms against 0.5 ms would give 20.
  state.counters["x_regex"] = regex / hand;
  state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CSVRead)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CSVRead_RegexBaseline(benchmark::State& state) {
  const std::string text = HouseCatalogue(static_cast<int>(state.range(0)));
  const std::regex lineRe(std::string(dusk::CSVReader::LINE_SPLIT_RE));
  const std::regex cellRe(std::string(dusk::CSVReader::SPLIT_RE));
  for (auto _ : state) benchmark::DoNotOptimize(ReadWithRegex(text, lineRe, cellRe));
}
BENCHMARK(BM_CSVRead_RegexBaseline)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
