/*
 * Points the process-wide resource root at an empty directory named after the running test for as
 * long as the object lives. Two living at once in one test would share that directory, and the
 * second would empty it.
 */
#pragma once
// A resource root of the test's own, with the tables it writes, restored afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/resources/resources.h"

namespace dusk::testing {

class TempResources {
 public:
  TempResources() : _previous(engine::Resources::Root()) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "test";
    // Names of parameterized tests contain slashes, which would split the path into directories.
    for (char& c : name)
      if (c == '/') c = '_';
    _root = std::filesystem::temp_directory_path() /
            ("dusk-progress-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(_root);
    std::filesystem::create_directories(_root);
    engine::Resources::SetRoot(_root.string());
  }
  ~TempResources() {
    engine::Resources::SetRoot(_previous);
    // With an error code, a failed removal does not throw, which in a destructor would end the
    // program.
    std::error_code ec;
    std::filesystem::remove_all(_root, ec);
  }
  TempResources(const TempResources&) = delete;
  TempResources& operator=(const TempResources&) = delete;

  void Write(const std::string& file, const std::string& text) const {
    std::ofstream(_root / file, std::ios::binary) << text;
  }

 private:
  std::string _previous;
  std::filesystem::path _root;
};

}  // namespace dusk::testing
