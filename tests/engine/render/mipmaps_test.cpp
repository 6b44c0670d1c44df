// Mipmap chains made on the CPU: sizes as GL expects them and box-filtered pixels.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/mipmaps.h"

namespace engine::render {
namespace {

TEST(Mipmaps, EachLevelIsTheRoundedMeanOfThePixelsItCovers) {
  struct Case {
    const char* name;
    int width;
    int height;
    int channels;
    std::vector<uint8_t> pixels;
    int levelWidth;
    int levelHeight;
    std::vector<uint8_t> level;
  };
  const Case cases[] = {
      {"2x2 grey", 2, 2, 1, {0, 10, 20, 31}, 1, 1, {15}},  // 61 / 4 rounds to 15
      {"4x2 two channels", 4, 2, 2,
       {0, 255, 4, 255, 100, 0, 200, 0,  //
        0, 255, 4, 255, 100, 0, 200, 0},
       2, 1, {2, 255, 150, 0}},
      // An odd last column folds into its neighbour: 3 wide gives 1, from all three.
      {"3x1 odd width", 3, 1, 1, {0, 30, 90}, 1, 1, {40}},
      // A row of one stays one high.
      {"4x1 row", 4, 1, 1, {10, 20, 200, 100}, 2, 1, {15, 150}},
      {"3x3 all nine", 3, 3, 1, {9, 9, 9, 9, 9, 9, 9, 9, 0}, 1, 1, {8}},
  };
  for (const Case& c : cases) {
    const MipLevel level = HalveLevel(c.pixels.data(), c.width, c.height, c.channels);
    EXPECT_EQ(level.width, c.levelWidth) << c.name;
    EXPECT_EQ(level.height, c.levelHeight) << c.name;
    EXPECT_EQ(level.pixels, c.level) << c.name;
  }
}

TEST(Mipmaps, AChainGoesDownToOnePixelWithTheSizesGlExpects) {
  std::vector<uint8_t> rgba(static_cast<size_t>(10 * 3 * 4), 0);
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 200;  // red everywhere, alpha 0
  const std::vector<MipLevel> chain = MipChain(rgba.data(), 10, 3, 4);
  // GL's levels of a 10x3 texture: 5x1, 2x1, 1x1.
  ASSERT_EQ(chain.size(), 3u);
  const int sizes[][2] = {{5, 1}, {2, 1}, {1, 1}};
  for (size_t i = 0; i < chain.size(); ++i) {
    EXPECT_EQ(chain[i].width, sizes[i][0]) << "level " << i + 1;
    EXPECT_EQ(chain[i].height, sizes[i][1]) << "level " << i + 1;
    // A flat picture stays flat all the way down.
    for (size_t p = 0; p < chain[i].pixels.size(); p += 4) {
      EXPECT_EQ(chain[i].pixels[p], 200);
      EXPECT_EQ(chain[i].pixels[p + 3], 0);
    }
  }
  EXPECT_TRUE(MipChain(rgba.data(), 1, 1, 4).empty());  // a single pixel has no levels below
  EXPECT_TRUE(MipChain(nullptr, 0, 0, 4).empty());
}

}  // namespace
}  // namespace engine::render
