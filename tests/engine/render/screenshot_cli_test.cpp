// The screenshot path as a developer's shell uses it: dusk --screenshot FILE draws a scene
// offscreen after the frames and writes the PNG, or says why it cannot and exits non-zero.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/render/image.h"
#include "support/game_process.h"

namespace fs = std::filesystem;
using engine::Color;
using engine::render::Image;

namespace {

class ScreenshotCli : public dusk_test::GameProcessTest {
 protected:
  ScreenshotCli() : GameProcessTest("dusk_shot_cli") {}

  // The room stands a hundred units east of the house the game loads by itself, so its
  // camera sees only the room.
  std::string Scene() const {
    return std::string(DUSK_SOURCE_DIR) + "/tests/engine/render/data/tiny_room.json";
  }

};

TEST_F(ScreenshotCli, WritesThePictureOfTheSceneAfterTheFrames) {
  fs::path shot = _dir / "pictures" / "room.png";
  dusk_test::GameRun r = Dusk("--screenshot " + shot.string() + " --scene " + Scene() +
                   " --frames 5 --width 90 --height 160");
  if (r.exitCode == 1 && r.err.find("no screenshot can be taken") != std::string::npos)
    GTEST_SKIP() << "no GL ES context on this machine: " << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  nlohmann::json summary = nlohmann::json::parse(r.out);
  EXPECT_EQ(summary["screenshot"], shot.string());
  EXPECT_EQ(summary["frames"], 5);

  Image img;
  std::string error;
  ASSERT_TRUE(engine::render::LoadImageFile(shot.string(), img, &error)) << error;
  EXPECT_EQ(img.width, 90);
  EXPECT_EQ(img.height, 160);
  // The scene's interface, sorted above every other canvas, is drawn over the room: a bar of
  // #E0B030 across the top.
  Color bar = img.Pixel(45, 5);
  EXPECT_NEAR(bar.r, 0xE0 / 255.0f, 2 / 255.0f);
  EXPECT_NEAR(bar.g, 0xB0 / 255.0f, 2 / 255.0f);
  EXPECT_NEAR(bar.b, 0x30 / 255.0f, 2 / 255.0f);
  // The sky below it (and below the house's own top bar, which the game draws too) is the
  // camera's clear colour, #1E2A44.
  Color sky = img.Pixel(2, 40);
  EXPECT_NEAR(sky.r, 0x1E / 255.0f, 2 / 255.0f);
  EXPECT_NEAR(sky.g, 0x2A / 255.0f, 2 / 255.0f);
  EXPECT_NEAR(sky.b, 0x44 / 255.0f, 2 / 255.0f);
  // Lower down the floor fills the picture: brown, not sky.
  Color floor = img.Pixel(45, 130);
  EXPECT_GT(floor.r, floor.b);
}

TEST_F(ScreenshotCli, WhatCannotBeDoneIsSaidAndExitsNonZero) {
  struct Case {
    std::string args;
    int exitCode;
    std::string fragment;
  };
  const Case cases[] = {
      {"--screenshot", 2, "needs a value"},
      {"--screenshot x.png --width 0", 2, "--width"},
      {"--screenshot x.png --height tall", 2, "--height"},
      {"--screenshot " + (_dir / "a.png").string() + " --scene " + (_dir / "none.json").string(), 1,
       "could not be loaded"},
  };
  for (const Case& c : cases) {
    dusk_test::GameRun r = Dusk(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << c.args << "\n" << r.err;
  }
  EXPECT_FALSE(fs::exists(_dir / "a.png"));
}

TEST_F(ScreenshotCli, APictureThatCannotBeWrittenIsAFailure) {
  dusk_test::GameRun r = Dusk("--screenshot /proc/dusk/shot.png --frames 1");
  if (r.exitCode == 1 && r.err.find("no screenshot can be taken") != std::string::npos)
    GTEST_SKIP() << "no GL ES context on this machine: " << r.err;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("could not be written"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No camera"), std::string::npos) << r.err;  // and why it is black
}

}  // namespace
