#pragma once
// The game's executable run as a player's shell runs it, each test in a folder of its own
// under the system's temporary folder, with its saves, its output and its error stream kept
// apart from every other test's.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dusk_test {

struct GameRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A shell command's standard output and exit code (-1 when it could not run or was killed).
struct Captured {
  int exitCode = -1;
  std::string out;
};

inline Captured Capture(const std::string& command) {
  Captured c;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return c;
  std::array<char, 4096> buf{};
  while (size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) c.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return c;
}

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The folder is named by prefix, process and test, so that parallel test programs never
// share one.
class GameProcessTest : public ::testing::Test {
 protected:
  explicit GameProcessTest(std::string prefix) : _prefix(std::move(prefix)) {}

  void SetUp() override {
    _dir = std::filesystem::temp_directory_path() /
           (_prefix + "_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
  }
  void TearDown() override { std::filesystem::remove_all(_dir); }

  // `dusk --data-dir <folder>/data ARGS`, its standard output and error read back.
  GameRun Dusk(const std::string& args) const {
    const std::string cmd = std::string(DUSK_GAME_PATH) + " --data-dir " +
                            (_dir / "data").string() + " " + args + " >" +
                            (_dir / "out").string() + " 2>" + (_dir / "err").string();
    GameRun r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadAll(_dir / "out");
    r.err = ReadAll(_dir / "err");
    return r;
  }

  std::filesystem::path _dir;  // the test's own folder

 private:
  std::string _prefix;
};

}  // namespace dusk_test
