// The test house pictured offscreen as `dusk --screenshot FILE --house N --wave W --phase P`
// takes it: a real picture of rooms and visitors, darker once the hunt has begun.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/image.h"
#include "support/game_process.h"

namespace fs = std::filesystem;
using engine::Color;
using engine::render::Image;

namespace {

// A part of a picture in fractions of its size (0, 0 the top left).
struct Region {
  float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

// Where the house stands in each phase. While deploying it keeps clear of the top bar and of
// the hand of cards at the bottom; hunting, with the hand put away, it takes the whole height.
constexpr Region kWholePicture{};
constexpr Region kDeployHouse{0.15f, 0.2f, 0.85f, 0.72f};
constexpr Region kHuntHouse{0.05f, 0.25f, 0.95f, 0.92f};

struct RegionStats {
  double meanLuminance = 0;
  int distinctColours = 0;  // after rounding each channel to 16 levels
  double litFraction = 0;   // of pixels brighter than the clear colour by a clear margin
};

RegionStats Measure(const Image& img, Region r, const Color& clear) {
  RegionStats s;
  std::set<int> colours;
  const int x0 = static_cast<int>(r.x0 * static_cast<float>(img.width));
  const int x1 = static_cast<int>(r.x1 * static_cast<float>(img.width));
  const int y0 = static_cast<int>(r.y0 * static_cast<float>(img.height));
  const int y1 = static_cast<int>(r.y1 * static_cast<float>(img.height));
  const float clearLum = 0.299f * clear.r + 0.587f * clear.g + 0.114f * clear.b;
  long count = 0, lit = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Color c = img.Pixel(x, y);
      const float lum = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
      s.meanLuminance += lum;
      if (lum > clearLum + 0.05f) ++lit;
      colours.insert(static_cast<int>(c.r * 15) << 8 | static_cast<int>(c.g * 15) << 4 |
                     static_cast<int>(c.b * 15));
      ++count;
    }
  }
  if (count > 0) {
    s.meanLuminance /= static_cast<double>(count);
    s.litFraction = static_cast<double>(lit) / static_cast<double>(count);
  }
  s.distinctColours = static_cast<int>(colours.size());
  return s;
}

class HouseScreenshot : public dusk_test::GameProcessTest {
 protected:
  HouseScreenshot() : GameProcessTest("dusk_house_shot") {}

  // The picture of a phase, or a skip where no GL ES context can be had.
  bool Shoot(const std::string& phase, const std::string& extra, Image& img) {
    const fs::path shot = _dir / (phase + ".png");
    dusk_test::GameRun r = Dusk("--screenshot " + shot.string() + " --house 1 --wave 1 --phase " + phase +
                 " --width 180 --height 320 " + extra);
    if (r.exitCode == 1 && r.err.find("no screenshot can be taken") != std::string::npos) {
      _skipped = "no GL ES context on this machine: " + r.err;
      return false;
    }
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (r.exitCode != 0) return false;
    nlohmann::json summary = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_FALSE(summary.is_discarded()) << r.out;
    EXPECT_EQ(summary.value("phase", ""), phase) << r.out;
    std::string error;
    EXPECT_TRUE(engine::render::LoadImageFile(shot.string(), img, &error)) << error;
    return !img.Empty();
  }

  std::string _skipped;
};

// The test house's clear colour, behind the house.
const Color kClear(0x0E / 255.0f, 0x0A / 255.0f, 0x14 / 255.0f);

TEST_F(HouseScreenshot, TheTestHouseIsAPictureOfRoomsAndItDimsWhenTheHuntBegins) {
  Image deploy, hunt;
  if (!Shoot("deploy", "", deploy)) {
    if (!_skipped.empty()) GTEST_SKIP() << _skipped;
    FAIL() << "no deploy picture";
  }
  ASSERT_TRUE(Shoot("hunt", "--seconds 2.5", hunt));
  EXPECT_EQ(deploy.width, 180);
  EXPECT_EQ(deploy.height, 320);

  const RegionStats d = Measure(deploy, kDeployHouse, kClear);
  const RegionStats h = Measure(hunt, kHuntHouse, kClear);
  // Not blank: the house fills its part of the screen, not the clear colour, and it has many
  // colours (floors, walls, furniture, light and shadow), not a flat fill.
  EXPECT_GT(d.litFraction, 0.6) << "mean " << d.meanLuminance;
  EXPECT_GT(d.distinctColours, 40);
  EXPECT_GT(h.distinctColours, 40);
  EXPECT_GT(Measure(deploy, kWholePicture, kClear).distinctColours, 40);
  // The night colour has faded in by 2.5 s into the hunt: the house is clearly darker.
  EXPECT_LT(h.meanLuminance, d.meanLuminance * 0.85)
      << "deploy " << d.meanLuminance << ", hunt " << h.meanLuminance;
}

// Pixels of the card portraits' pale blue ghost, which nothing in the house itself wears.
int PortraitPixels(const Image& img, Region r) {
  int n = 0;
  for (int y = static_cast<int>(r.y0 * static_cast<float>(img.height));
       y < static_cast<int>(r.y1 * static_cast<float>(img.height)); ++y)
    for (int x = static_cast<int>(r.x0 * static_cast<float>(img.width));
         x < static_cast<int>(r.x1 * static_cast<float>(img.width)); ++x) {
      const Color c = img.Pixel(x, y);
      n += (c.b > 0.6f && c.g > 0.45f && c.r < 0.5f) ? 1 : 0;
    }
  return n;
}

TEST_F(HouseScreenshot, TheDealtHandShowsItsCardsAtTheBottomOfTheScreen) {
  // Without the built-in player nobody picks a card up, so the whole hand shows as dealt.
  Image deploy;
  if (!Shoot("deploy", "--no-autoplay --seconds 1", deploy)) {
    if (!_skipped.empty()) GTEST_SKIP() << _skipped;
    FAIL() << "no deploy picture";
  }
  constexpr Region kHand{0.05f, 0.75f, 0.95f, 0.97f};
  // Three cards of the first house, each with its portrait.
  EXPECT_GT(PortraitPixels(deploy, kHand), 150);
  EXPECT_EQ(PortraitPixels(deploy, kDeployHouse), 0);
  EXPECT_GT(Measure(deploy, kHand, kClear).litFraction, 0.5);
}

TEST_F(HouseScreenshot, AskingForAHouseMomentWithoutAPictureOrWithBadValuesIsRefused) {
  struct Case {
    std::string args;
    std::string fragment;
  };
  const Case cases[] = {
      {"--house 1 --phase hunt", "go with --screenshot"},
      {"--screenshot x.png --phase dusk --house 1", "--phase is deploy or hunt"},
      {"--screenshot x.png --house 0", "--house needs a whole number"},
      {"--screenshot x.png --house 1 --seconds -2", "--seconds"},
      {"--screenshot x.png --wave 2", "need --house"},
  };
  for (const Case& c : cases) {
    dusk_test::GameRun r = Dusk(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << c.args << "\n" << r.err;
  }
}

TEST_F(HouseScreenshot, AWaveTheHouseDoesNotHaveIsSaidAndNoPictureIsWritten) {
  const fs::path shot = _dir / "none.png";
  dusk_test::GameRun r = Dusk("--screenshot " + shot.string() + " --house 1 --wave 9 --phase hunt --width 90 " +
               "--height 160");
  if (r.exitCode == 1 && r.err.find("no screenshot can be taken") != std::string::npos)
    GTEST_SKIP() << r.err;
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.err.find("house 1 has 3 waves; wave 9 cannot be pictured"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(shot));
}

}  // namespace
