/*
 * Shrinks an image step by step with a box filter. MipChain feeds each level HalveLevel has made
 * back in as the source of the next, until both sides are 1. The source image itself is not part
 * of the result, so a 1 x 1 image gives an empty chain.
 */
#include "engine/render/mipmaps.h"

#include <algorithm>

namespace engine::render {

MipLevel HalveLevel(const uint8_t* pixels, int width, int height, int channels) {
  MipLevel out;
  out.width = std::max(1, width / 2);
  out.height = std::max(1, height / 2);
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) *
                    static_cast<size_t>(channels));
  // Rows must be packed without padding, and sizes and channels must be positive.
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  for (int y = 0; y < out.height; ++y) {
    // A source of odd height gives its last row to the last level row.
    const int y0 = std::min(2 * y, height - 1);
    const int y1 = (y == out.height - 1) ? height - 1 : std::min(2 * y + 1, height - 1);
    for (int x = 0; x < out.width; ++x) {
      const int x0 = std::min(2 * x, width - 1);
      // With width 5 the level has 2 columns: the first averages source columns 0 to 1, the second
      // 2 to 4.
      const int x1 = (x == out.width - 1) ? width - 1 : std::min(2 * x + 1, width - 1);
      for (int c = 0; c < channels; ++c) {
        unsigned sum = 0;
        unsigned count = 0;
        for (int sy = y0; sy <= y1; ++sy)
          for (int sx = x0; sx <= x1; ++sx) {
            sum += pixels[static_cast<size_t>(sy) * stride +
                          static_cast<size_t>(sx) * static_cast<size_t>(channels) +
                          static_cast<size_t>(c)];
            ++count;
          }
        // Adding half the count rounds to nearest: 10, 10, 11, 11 sum to 42, and 44 / 4 gives 11.
        out.pixels[(static_cast<size_t>(y) * static_cast<size_t>(out.width) +
                    static_cast<size_t>(x)) *
                       static_cast<size_t>(channels) +
                   static_cast<size_t>(c)] = static_cast<uint8_t>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

std::vector<MipLevel> MipChain(const uint8_t* pixels, int width, int height, int channels) {
  std::vector<MipLevel> chain;
  if (width <= 0 || height <= 0 || channels <= 0) return chain;
  int levels = 0;
  // Counts halvings of the longer side, which matches the loop below: 5 x 3 gives 2 x 1, then 1 x
  // 1.
  for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
  chain.reserve(static_cast<size_t>(levels));
  const uint8_t* source = pixels;
  int w = width;
  int h = height;
  while (w > 1 || h > 1) {
    chain.push_back(HalveLevel(source, w, h, channels));
    // Points into the level just stored, so its pixels must stay in place while the next one is
    // made.
    source = chain.back().pixels.data();
    w = chain.back().width;
    h = chain.back().height;
  }
  return chain;
}

}  // namespace engine::render
