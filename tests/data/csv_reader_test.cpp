/*
 * Checks CSVReader from the splitting of lines and cells, through the typing of single values, up
 * to whole tables and tables read as resources. The two splitters are compared with the regular
 * expressions they stand for, on every short string over a small alphabet. Value and table tests
 * run lists of cases, each naming its input in the failure message. The resource tests write real
 * files under a temporary resource root.
 */
#include "data/csv_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/resources/resources.h"

using dusk::CSVReader;
using dusk::CSVTable;
using dusk::CSVValue;

namespace {

using Cells = std::vector<std::pair<std::string, CSVValue>>;

// Copies each row into name and value pairs in the row's own order, so comparing them checks the
// order of the columns as well as their values.
std::vector<Cells> Rows(const CSVTable& table) {
  std::vector<Cells> rows;
  for (const dusk::CSVRow& row : table) rows.emplace_back(row.begin(), row.end());
  return rows;
}

// Splitting by a regular expression as a reference for the hand-written splitters: the pieces
// between matches, empty ones included; no match leaves the whole text as one piece.
std::vector<std::string> RegexSplit(const std::string& text, const std::regex& re) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // For "a,b," split at commas the matches lie at 1 and 3, which gives "a" and "b"; the iterator
  // refers to the text without copying it, so the text must outlive the loop.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    const size_t pos = static_cast<size_t>(it->position(0));
    pieces.push_back(text.substr(start, pos - start));
    start = pos + static_cast<size_t>(it->length(0));
  }
  // Added even when nothing is left: "a,b," ends in an empty piece, and an empty text gives one
  // empty piece, not none.
  pieces.push_back(text.substr(start));
  return pieces;
}

// The views point into the text that was split; copying them makes them comparable with the
// reference's strings.
std::vector<std::string> ToStrings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

// Every string of length 0..maxLength over `alphabet`.
std::vector<std::string> AllStrings(std::string_view alphabet, size_t maxLength) {
  // Builds each length from the one before by adding every letter to every string. Three letters
  // up to length 9 give 1 + 3 + 9 + ... + 19683 = 29524 strings, and each further length roughly
  // triples that.
  std::vector<std::string> all{""};
  std::vector<std::string> previous{""};
  for (size_t length = 1; length <= maxLength; ++length) {
    std::vector<std::string> next;
    for (const std::string& s : previous) {
      for (char c : alphabet) next.push_back(s + c);
    }
    // Must come before the move below, which leaves the contents of next unspecified.
    all.insert(all.end(), next.begin(), next.end());
    previous = std::move(next);
  }
  return all;
}

// Makes line breaks visible in failure messages, where they would otherwise break up the output.
std::string Printable(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

TEST(CSVSplitTest, CellSplitterMatchesTheRegexOnEveryShortLine) {
  const std::regex re(std::string(CSVReader::SPLIT_RE));
  // Every arrangement of commas, quotes and other text up to nine characters, which covers
  // even and odd quote counts on both sides of every comma.
  for (const std::string& line : AllStrings("a,\"", 9)) {
    // ASSERT stops at the first mismatch, so a broken splitter doesn't report thousands of lines.
    ASSERT_EQ(ToStrings(CSVReader::SplitCells(line)), RegexSplit(line, re)) << line;
  }
}

TEST(CSVSplitTest, LineSplitterMatchesTheRegexOnEveryShortText) {
  const std::regex re(std::string(CSVReader::LINE_SPLIT_RE));
  // These three characters produce CR, LF, CR LF and LF CR in every mix, including runs of breaks
  // and breaks at either end.
  for (const std::string& text : AllStrings("a\r\n", 9)) {
    ASSERT_EQ(ToStrings(CSVReader::SplitLines(text)), RegexSplit(text, re)) << Printable(text);
  }
}

// A comma splits when an even number of quotes follows it. In x,"y,z the first comma has one quote
// after it and stays, while the second has none and splits. The quotes themselves remain in the
// cells at this stage.
TEST(CSVSplitTest, CellSplitterOnAuthoredLines) {
  struct Case {
    std::string line;
    std::vector<std::string> cells;
  };
  const std::vector<Case> cases = {
      {"a,\"b,c\",d", {"a", "\"b,c\"", "d"}},
      {"a,,b,", {"a", "", "b", ""}},
      {"", {""}},
      // An unbalanced quote keeps every comma before it in one cell.
      {"x,\"y,z", {"x,\"y", "z"}},
      {"\"a,b\",\"c,d\"", {"\"a,b\"", "\"c,d\""}},
      // Doubled quotes are two quotes, not an escaped one: the comma between them splits.
      {"say \"\"hi, there\"\",ok", {"say \"\"hi", " there\"\"", "ok"}},
  };
  const std::regex re(std::string(CSVReader::SPLIT_RE));
  for (const Case& c : cases) {
    EXPECT_EQ(ToStrings(CSVReader::SplitCells(c.line)), c.cells) << c.line;
    // Holds the expected cells against the reference too, so a mistake in the table of cases shows
    // up as well.
    EXPECT_EQ(RegexSplit(c.line, re), c.cells) << c.line;
  }
}

// The order of preference is int, then ulong, then float, then text. 2147483648 is one too large
// for an int and becomes a ulong; -2147483649 is too small for an int and, being negative, can't
// be a ulong, so it becomes a float. White space around a number is ignored, but a cell that stays
// text keeps its spaces.
TEST(CSVValueTest, CellsBecomeTheNarrowestTypeThatHoldsThem) {
  struct Case {
    std::string cell;
    CSVValue expected;
  };
  const std::vector<Case> cases = {
      {"12", int32_t{12}},
      {"-7", int32_t{-7}},
      {"+12", int32_t{12}},
      {" 12 ", int32_t{12}},
      {"\t42\n", int32_t{42}},
      {"007", int32_t{7}},
      {"-0", int32_t{0}},
      {"2147483647", int32_t{2147483647}},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"2147483648", uint64_t{2147483648u}},
      {"+5000000000", uint64_t{5000000000u}},
      {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
      // Beyond both integer ranges a whole number still reads as a float.
      {"18446744073709551616", 18446744073709551616.0f},
      {"-2147483649", -2147483649.0f},
      {"1.5", 1.5f},
      {"-.5", -0.5f},
      {"5.", 5.0f},
      {"1e3", 1000.0f},
      {"2.5E-2", 0.025f},
      {" +1.25e+1 ", 12.5f},
      {"abc", std::string("abc")},
      {"", std::string("")},
      {"  ", std::string("  ")},
      {"12abc", std::string("12abc")},
      {"1 2", std::string("1 2")},
      {"- 7", std::string("- 7")},
      {"+-7", std::string("+-7")},
      {"+", std::string("+")},
      {".", std::string(".")},
      {"1e", std::string("1e")},
      {"e5", std::string("e5")},
      {"0x10", std::string("0x10")},
      {"1,000", std::string("1,000")},
      {"inf", std::string("inf")},
      {"NaN", std::string("NaN")},
      // Out of a float's range: kept as written rather than read as infinity or zero.
      {"1e39", std::string("1e39")},
      {"1e-50", std::string("1e-50")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSVReader::ParseValue(c.cell), c.expected) << "cell \"" << Printable(c.cell) << "\"";
  }
}

// These are the reader's own names for the types and differ from the C++ ones.
TEST(CSVValueTest, TypeNames) {
  EXPECT_EQ(dusk::CSVTypeName(CSVValue{int32_t{1}}), "int");
  EXPECT_EQ(dusk::CSVTypeName(CSVValue{uint64_t{1}}), "ulong");
  EXPECT_EQ(dusk::CSVTypeName(CSVValue{1.0f}), "float");
  EXPECT_EQ(dusk::CSVTypeName(CSVValue{std::string("x")}), "text");
}

// The cases fix the order in which a cell is cleaned: outer quotes are trimmed, then backslashes
// dropped, then markers replaced, and the value is typed last. So <b\r> first becomes <br> and
// then a line break, and 5<br> becomes a 5 followed by a line break, which still reads as the int
// 5.
TEST(CSVReadTest, Tables) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Cells> rows;
  };
  // Names and values are paired by position. With the columns a,b,a the row 1,2,3 writes 1 and
  // later 3 into a, while the row 1,2 has no third cell and so leaves the 1 alone.
  const std::vector<Case> cases = {
      {"empty text", "", {}},
      {"header only", "a,b", {}},
      {"header and a line break", "a,b\n", {}},
      {"one data line without a final line break", "a,b\n1,2", {{{"a", 1}, {"b", 2}}}},
      {"CR LF endings",
       "a,b\r\n1,x\r\n2,y\r\n",
       {{{"a", 1}, {"b", std::string("x")}}, {{"a", 2}, {"b", std::string("y")}}}},
      {"CR endings", "a\r1\r2", {{{"a", 1}}, {{"a", 2}}}},
      {"LF CR endings", "a\n\r1\n\r2", {{{"a", 1}}, {{"a", 2}}}},
      {"blank lines are skipped", "a\n1\n\n\r\n2\n\n", {{{"a", 1}}, {{"a", 2}}}},
      {"quoted comma stays in its cell",
       "x,y,z\na,\"b,c\",d",
       {{{"x", std::string("a")}, {"y", std::string("b,c")}, {"z", std::string("d")}}}},
      {"markers for comma and line break", "t\nx<c>y<br>z", {{{"t", std::string("x,y\nz")}}}},
      // The leading quote sits behind a backslash, so only the trailing one is trimmed.
      {"backslashes go after the quotes are trimmed",
       "t,u\n\\\"a\\b\\\",<b\\r>",
       {{{"t", std::string("\"ab")}, {"u", std::string("\n")}}}},
      {"quotes are trimmed only at the ends",
       "t\n\"\"say \"\"hi\"\"\"\"",
       {{{"t", std::string("say \"\"hi")}}}},
      {"unbalanced quote",
       "a,b\nx,\"y,z",
       {{{"a", std::string("x,\"y")}, {"b", std::string("z")}}}},
      {"quoted number is a number", "a\n\"42\"", {{{"a", 42}}}},
      {"number followed by a line break marker", "a\n5<br>", {{{"a", 5}}}},
      {"comment column is never stored",
       "id,//note,name\n1,skip me,a\n2,,b",
       {{{"id", 1}, {"name", std::string("a")}}, {{"id", 2}, {"name", std::string("b")}}}},
      {"a row of comment columns only is still a row", "//c\nx", {Cells{}}},
      {"repeated column keeps the later value in the first place",
       "a,b,a\n1,2,3",
       {{{"a", 3}, {"b", 2}}}},
      {"repeated column without a later value keeps the earlier",
       "a,b,a\n1,2",
       {{{"a", 1}, {"b", 2}}}},
      {"short row lacks the missing columns", "a,b,c\n1", {{{"a", 1}}}},
      {"values beyond the names are ignored", "a\n1,2,3", {{{"a", 1}}}},
      {"names stand as written", "\"q\", s\n1,2", {{{"\"q\"", 1}, {" s", 2}}}},
      {"a line of spaces is a row", "a\n  ", {{{"a", std::string("  ")}}}},
      {"typed cells",
       "i,u,f,n,t,e\n12,5000000000,1.5,-7,abc,",
       {{{"i", 12},
         {"u", uint64_t{5000000000u}},
         {"f", 1.5f},
         {"n", -7},
         {"t", std::string("abc")},
         {"e", std::string("")}}}},
  };
  for (const Case& c : cases) {
    // EXPECT lets the remaining cases run after a failure.
    EXPECT_EQ(Rows(CSVReader::Read(c.text)), c.rows) << c.what;
  }
}

// GetIf() gives null both for a missing column and for a value of another type; Contains() tells
// the two apart.
TEST(CSVRowTest, LookupByName) {
  const CSVTable table = CSVReader::Read("house_id,scene_name\n3,House_03");
  ASSERT_EQ(table.size(), 1u);
  const dusk::CSVRow& row = table[0];
  ASSERT_NE(row.GetIf<int32_t>("house_id"), nullptr);
  EXPECT_EQ(*row.GetIf<int32_t>("house_id"), 3);
  // The 3 was stored as an int, and asking for a float doesn't convert it.
  EXPECT_EQ(row.GetIf<float>("house_id"), nullptr);
  ASSERT_NE(row.GetIf<std::string>("scene_name"), nullptr);
  EXPECT_EQ(*row.GetIf<std::string>("scene_name"), "House_03");
  EXPECT_FALSE(row.Contains("world"));
  EXPECT_EQ(row.GetIf<int32_t>("world"), nullptr);
}

class CSVResourceTest : public ::testing::Test {
 protected:
  // The resource root is shared by the whole process, so the old one is kept for TearDown(). The
  // process id in the directory name keeps test runs going on at the same time out of each other's
  // files.
  void SetUp() override {
    _previousRoot = engine::Resources::Root();
    _root = std::filesystem::temp_directory_path() /
            ("dusk_csv_resource_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(_root / "tables");
    engine::Resources::SetRoot(_root.string());
  }
  void TearDown() override {
    // The root is put back before the directory goes, so it never points at a deleted one.
    engine::Resources::SetRoot(_previousRoot);
    std::filesystem::remove_all(_root);
  }
  // Binary mode keeps "\r\n" exactly as given. The stream is a temporary that closes at the end of
  // the statement, so the file is complete when the reader opens it. The path is relative to the
  // root, where only "tables" has been created.
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(_root / relative, std::ios::binary) << text;
  }

  std::string _previousRoot;
  std::filesystem::path _root;
};

// No value means that the resource wasn't found, which a caller can tell from a table without
// rows.
TEST_F(CSVResourceTest, MissingResourceIsNothingNotAnEmptyTable) {
  EXPECT_FALSE(CSVReader::ReadResource("tables/no_such_table").has_value());
}

TEST_F(CSVResourceTest, EmptyTableIsAnEmptyList) {
  Write("tables/header_only.csv", "house_id,scene_name\n");
  const std::optional<CSVTable> table = CSVReader::ReadResource("tables/header_only");
  // Stops the test here if there is no value, as the next line dereferences it.
  ASSERT_TRUE(table.has_value());
  EXPECT_TRUE(table->empty());
}

TEST_F(CSVResourceTest, ReadsTheResourceByName) {
  Write("tables/names.csv", "name\r\nAlice\r\nBob\r\n");
  // The name is given without the .csv ending that the file on disk has.
  const std::optional<CSVTable> table = CSVReader::ReadResource("tables/names");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(Rows(*table),
            (std::vector<Cells>{{{"name", std::string("Alice")}}, {{"name", std::string("Bob")}}}));
}

}  // namespace
