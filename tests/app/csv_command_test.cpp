/*
 * Runs the csv command in-process on small tables written to a scratch folder, and compares its
 * exit code, its output and its error text. A test builds the arguments, calls RunTool and then
 * reads the two string streams held by the fixture. RunTool empties both streams first, so results
 * must be checked before the next call. Exit code 0 stands for a finished dump, 1 for a file that
 * cannot be read and 2 for wrong arguments.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tool/commands.h"

namespace {

namespace fs = std::filesystem;

class CsvCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() / ("dusk_csv_command_test_" + std::to_string(::getpid()));
    fs::create_directories(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }

  std::string Write(const std::string& text) {
    const fs::path path = _dir / "table.csv";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the command opens it. Binary mode keeps the \r\n line ends and the \xff byte exactly as
    // given.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  int RunTool(const dusk::tool::Args& args) {
    out.str("");
    err.str("");
    return dusk::tool::RunCsv(args, out, err);
  }

  fs::path _dir;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(CsvCommandTest, PrintsEachRowAsTypedJson) {
  struct Case {
    const char* what;
    std::string table;
    std::string output;
  };
  // In the first table 5000000000 does not fit in 32 bits and comes out as ulong, while 1 and -7
  // are int. The //note column is left out altogether, and the empty last field is kept as empty
  // text.
  const std::vector<Case> cases = {
      {"every type, in column order",
       "id,name,score,big,ratio,//note,empty\n"
       "1,\"Ghost, Jr.\",-7,5000000000,1.1,skip,\n",
       R"({"id":["int",1],"name":["text","Ghost, Jr."],"score":["int",-7],)"
       R"("big":["ulong",5000000000],"ratio":["float",1.1],"empty":["text",""]})"
       "\n"},
      {"floats in their shortest form, whole ones still floats", "a,b,c\n3.0,1e20,0.1\n",
       R"({"a":["float",3.0],"b":["float",1e+20],"c":["float",0.1]})"
       "\n"},
      {"one line per row, markers resolved", "t\r\nx<c>y<br>z\r\n\r\n\"q\"\r\n",
       R"({"t":["text","x,y\nz"]})"
       "\n"
       R"({"t":["text","q"]})"
       "\n"},
      {"a table without rows prints nothing", "house_id,scene_name\n", ""},
      // Bytes that are not UTF-8 must not stop the dump.
      {"broken text", "t\nab\xff\n", "{\"t\":[\"text\",\"ab\xEF\xBF\xBD\"]}\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunTool({Write(c.table)}), 0) << c.what;
    EXPECT_EQ(out.str(), c.output) << c.what;
    EXPECT_EQ(err.str(), "") << c.what;
  }
}

TEST_F(CsvCommandTest, FileThatCannotBeReadFailsWithAMessage) {
  const std::vector<std::string> paths = {(_dir / "missing.csv").string(), _dir.string()};
  for (const std::string& path : paths) {
    EXPECT_EQ(RunTool({path}), 1) << path;
    EXPECT_EQ(out.str(), "") << path;
    EXPECT_NE(err.str().find("cannot read " + path), std::string::npos) << err.str();
  }
}

TEST_F(CsvCommandTest, WrongArgumentsShowUsage) {
  for (const dusk::tool::Args& args : {dusk::tool::Args{}, dusk::tool::Args{"a.csv", "b.csv"}}) {
    EXPECT_EQ(RunTool(args), 2);
    EXPECT_NE(err.str().find("usage: dusk-tool csv FILE"), std::string::npos);
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
