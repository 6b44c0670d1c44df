#pragma once
// Mipmap chains made on the CPU. Asking the driver for them (glGenerateMipmap) costs little
// on a phone's GPU, but a software driver builds and compiles a whole blit pipeline the first
// time, which took a tenth of a second of the launch; the box filter here is what drivers
// use anyway and gives the same picture on every machine.
#include <cstdint>
#include <vector>

namespace engine::render {

struct MipLevel {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * channels, rows in the order given
};

// The level below one of `width` x `height` pixels of `channels` bytes each: half the size
// on each axis (rounded down, at least 1), each pixel the rounded mean of the up to four
// it covers. An odd last row or column folds into its neighbour, as a GL driver does.
MipLevel HalveLevel(const uint8_t* pixels, int width, int height, int channels);

// Every level below the given one, down to 1 x 1, largest first.
std::vector<MipLevel> MipChain(const uint8_t* pixels, int width, int height, int channels);

}  // namespace engine::render
