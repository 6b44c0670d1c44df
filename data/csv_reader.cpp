#include "data/csv_reader.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "engine/resources/resources.h"

namespace dusk {

namespace {

constexpr std::string_view COMMENT_PREFIX = "//";

// The white space a number may carry around it: tab, line feed, vertical tab, form feed,
// carriage return and space. A "<br>" at the end of a numeric cell thus still reads as a
// number.
bool IsNumberSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimNumberSpace(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && IsNumberSpace(s[begin])) ++begin;
  while (end > begin && IsNumberSpace(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// Optional sign, then at least one digit and nothing else.
bool IsIntegerForm(std::string_view s) {
  size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
  }
  return true;
}

// Optional sign, digits with at most one decimal point (at least one digit in all), then an
// optional exponent with its own optional sign and at least one digit. No "inf", "nan",
// hexadecimal or digit grouping: a cell that reads like those is text.
bool IsFloatForm(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  for (; i < n && IsDigit(s[i]); ++i) ++digits;
  if (i < n && s[i] == '.') {
    for (++i; i < n && IsDigit(s[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t expStart = i;
    while (i < n && IsDigit(s[i])) ++i;
    if (i == expStart) return false;
  }
  return i == n;
}

// std::from_chars takes a minus sign but not a plus sign.
std::string_view DropPlus(std::string_view s) {
  return (!s.empty() && s[0] == '+') ? s.substr(1) : s;
}

template <class T>
bool ParseWhole(std::string_view s, T& out) {
  s = DropPlus(s);
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// Replaces every `from` with `to`, scanning left to right without rescanning the output.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  size_t pos = s.find(from);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  size_t last = 0;
  while (pos != std::string::npos) {
    out.append(s, last, pos - last);
    out.append(to);
    last = pos + from.size();
    pos = s.find(from, last);
  }
  out.append(s, last, std::string::npos);
  s = std::move(out);
}

}  // namespace

std::string_view CSVTypeName(const CSVValue& value) {
  switch (value.index()) {
    case 0:
      return "int";
    case 1:
      return "ulong";
    case 2:
      return "float";
    default:
      return "text";
  }
}

void CSVRow::Set(std::string_view name, CSVValue value) {
  for (Entry& entry : _entries) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  }
  _entries.emplace_back(std::string(name), std::move(value));
}

const CSVValue* CSVRow::Find(std::string_view name) const {
  for (const Entry& entry : _entries) {
    if (entry.first == name) return &entry.second;
  }
  return nullptr;
}

std::vector<std::string_view> CSVReader::SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    // The two-character endings come first in the alternation, so they win over a lone
    // CR or LF at the same position.
    const char pair = c == '\r' ? '\n' : '\r';
    const size_t length = (i + 1 < text.size() && text[i + 1] == pair) ? 2 : 1;
    lines.push_back(text.substr(start, i - start));
    i += length;
    start = i;
  }
  lines.push_back(text.substr(start));
  return lines;
}

namespace {

void SplitCellsInto(std::string_view line, std::vector<std::string_view>& cells) {
  cells.clear();
  size_t quotesAfter = 0;
  for (char c : line) quotesAfter += c == '"';

  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      --quotesAfter;
    } else if (line[i] == ',' && quotesAfter % 2 == 0) {
      cells.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  cells.push_back(line.substr(start));
}

}  // namespace

std::vector<std::string_view> CSVReader::SplitCells(std::string_view line) {
  std::vector<std::string_view> cells;
  SplitCellsInto(line, cells);
  return cells;
}

std::string CSVReader::CleanCell(std::string_view raw) {
  const size_t first = raw.find_first_not_of(TRIM_CHARS);
  if (first == std::string_view::npos) return {};
  raw = raw.substr(first, raw.find_last_not_of(TRIM_CHARS) - first + 1);

  std::string cell;
  cell.reserve(raw.size());
  for (char c : raw) {
    if (c != '\\') cell.push_back(c);
  }
  if (cell.find('<') != std::string::npos) {
    ReplaceAll(cell, "<br>", "\n");
    ReplaceAll(cell, "<c>", ",");
  }
  return cell;
}

CSVValue CSVReader::ParseValue(std::string value) {
  const std::string_view number = TrimNumberSpace(value);
  if (IsIntegerForm(number)) {
    int32_t asInt = 0;
    if (ParseWhole(number, asInt)) return asInt;
    uint64_t asULong = 0;
    if (number[0] != '-' && ParseWhole(number, asULong)) return asULong;
  }
  if (IsFloatForm(number)) {
    const std::string_view digits = DropPlus(number);
    float asFloat = 0;
    // Out of range (too large for a float, or so small it would vanish to zero) is not a
    // number the table can mean: the cell stays text rather than turning into infinity.
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), asFloat);
    if (ec == std::errc() && ptr == digits.data() + digits.size()) return asFloat;
  }
  return value;
}

CSVTable CSVReader::Read(std::string_view text) {
  CSVTable rows;
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.size() <= 1) return rows;

  const std::vector<std::string_view> names = SplitCells(lines[0]);
  // Each column's place in a row is that of the first column with its name, so a repeated
  // name overwrites in place without searching the row.
  std::vector<size_t> firstOfName(names.size());
  std::vector<bool> isComment(names.size());
  for (size_t c = 0; c < names.size(); ++c) {
    isComment[c] = names[c].substr(0, COMMENT_PREFIX.size()) == COMMENT_PREFIX;
    firstOfName[c] = c;
    for (size_t earlier = 0; earlier < c; ++earlier) {
      if (names[earlier] == names[c]) {
        firstOfName[c] = earlier;
        break;
      }
    }
  }

  std::vector<size_t> slot(names.size());
  std::vector<std::string_view> cells;
  rows.reserve(lines.size() - 1);
  for (size_t l = 1; l < lines.size(); ++l) {
    if (lines[l].empty()) continue;
    SplitCellsInto(lines[l], cells);
    CSVRow row;
    const size_t count = std::min(names.size(), cells.size());
    row._entries.reserve(count);
    for (size_t c = 0; c < count; ++c) {
      if (isComment[c]) continue;
      CSVValue value = ParseValue(CleanCell(cells[c]));
      if (firstOfName[c] == c) {
        slot[c] = row._entries.size();
        row._entries.emplace_back(std::string(names[c]), std::move(value));
      } else {
        row._entries[slot[firstOfName[c]]].second = std::move(value);
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<CSVTable> CSVReader::ReadResource(std::string_view path) {
  std::optional<std::string> text = engine::Resources::LoadText(path);
  if (!text) return std::nullopt;
  return Read(*text);
}

}  // namespace dusk
