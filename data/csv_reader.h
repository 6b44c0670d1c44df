#pragma once
// The reader of the game's comma-separated tables ("house_scene_data", "random_names").
// A table is a header line of column names followed by data lines; each data line becomes
// a row that maps column names to typed values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dusk {

// One cell: a whole number that fits 32 signed bits, else one that fits 64 unsigned bits,
// else a float, else the text itself.
using CSVValue = std::variant<int32_t, uint64_t, float, std::string>;

// "int", "ulong", "float" or "text": how tools and messages name the kind of a cell.
std::string_view CSVTypeName(const CSVValue& value);

// The cells of one data line, in the order their columns first appear in the header. Rows
// are a handful of columns wide, so a flat list searched by name beats a hash map here.
class CSVRow {
 public:
  using Entry = std::pair<std::string, CSVValue>;

  // A name that is already present keeps its place and takes the new value.
  void Set(std::string_view name, CSVValue value);

  const CSVValue* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  // The cell if it exists and holds a T, else null.
  template <class T>
  const T* GetIf(std::string_view name) const {
    const CSVValue* value = Find(name);
    return value ? std::get_if<T>(value) : nullptr;
  }

  size_t Size() const { return _entries.size(); }
  bool Empty() const { return _entries.empty(); }
  const Entry& At(size_t index) const { return _entries[index]; }
  std::vector<Entry>::const_iterator begin() const { return _entries.begin(); }
  std::vector<Entry>::const_iterator end() const { return _entries.end(); }

 private:
  friend class CSVReader;
  std::vector<Entry> _entries;
};

using CSVTable = std::vector<CSVRow>;

class CSVReader {
 public:
  // Lines end at CR LF, LF CR, LF or CR, tried in that order at each position.
  static constexpr std::string_view LINE_SPLIT_RE = R"(\r\n|\n\r|\n|\r)";
  // A comma separates cells only when an even number of double quotes follows it up to the
  // end of the line, so commas inside a quoted part stay in their cell.
  static constexpr std::string_view SPLIT_RE = R"(,(?=(?:[^"]*"[^"]*")*(?![^"]*")))";
  // Stripped from both ends of every cell.
  static constexpr std::string_view TRIM_CHARS = "\"";

  // Every row of `text`; empty when there is no header line followed by another line.
  static CSVTable Read(std::string_view text);
  // The rows of the text resource at `path`, or nothing when there is no such resource, so
  // that callers can tell a missing table from an empty one.
  static std::optional<CSVTable> ReadResource(std::string_view path);

  // The steps of Read, open to tools and tests. The splitters behave exactly as splitting
  // by LINE_SPLIT_RE and SPLIT_RE would: pieces between matches, empty pieces included, and
  // a text without a match is one piece. They are written by hand because table loading
  // sits on the start-up path and a backtracking regex is many times slower.
  static std::vector<std::string_view> SplitLines(std::string_view text);
  static std::vector<std::string_view> SplitCells(std::string_view line);
  // Quotes off both ends, backslashes out, "<br>" to a line feed, then "<c>" to a comma.
  static std::string CleanCell(std::string_view raw);
  // Typed value of a cleaned cell.
  static CSVValue ParseValue(std::string value);
};

}  // namespace dusk
