#pragma once
// Pictures in memory: 8-bit RGBA, row 0 at the top, as PNG files and textures are read and
// as screenshots are written.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine::render {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4

  bool Empty() const { return width <= 0 || height <= 0; }
  // Colour of one pixel, 0..1 per channel; (0, 0) is the top left.
  Color Pixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& c);
  static Image Filled(int width, int height, const Color& c);
};

// Reads PNG, JPEG, BMP or TGA. False with a message in `error` when it cannot.
bool LoadImageFile(const std::string& path, Image& out, std::string* error = nullptr);
// Writes a PNG, creating the folder when needed. False with a message when it cannot.
bool WritePng(const std::string& path, const Image& image, std::string* error = nullptr);

// The file an image's resource path names: an existing absolute path, else under the
// resource root as given or with ".png" or ".jpg". Empty when none exists.
std::string ResolveImagePath(const std::string& path);

}  // namespace engine::render
