/*
 * Converts pictures between packed RGBA bytes, float colours and image files. Pixel, SetPixel and
 * Filled share one addressing rule: a pixel starts at byte (y * width + x) * 4, so (1, 2) in a
 * picture 4 wide starts at byte 36. ResolveImagePath only finds a file; its result can then be
 * passed to LoadImageFile.
 */
#include "engine/render/image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/core/format.h"
#include "engine/resources/resources.h"

namespace engine::render {

namespace fs = std::filesystem;

namespace {
uint8_t ToByte(float v) {
  // Clamping first keeps the cast within a byte; rounding sends 0.5 (127.5) to 128, where
  // truncation would give 127.
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Color Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color(0, 0, 0, 0);
  const uint8_t* p =
      &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
  return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

void Image::SetPixel(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p =
      &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

Image Image::Filled(int width, int height, const Color& c) {
  Image img;
  img.width = std::max(width, 0);
  img.height = std::max(height, 0);
  img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.SetPixel(x, y, c);
  return img;
}

bool LoadImageFile(const std::string& path, Image& out, std::string* error) {
  int w = 0, h = 0, channels = 0;
  // The final 4 forces RGBA output whatever the file holds; `channels` only receives the file's
  // own count. On failure `out` is left untouched.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    if (error)
      *error = Format("{0} could not be read as an image ({1})", path, stbi_failure_reason());
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  return true;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
  // The encoder reads width * height * 4 bytes without knowing the vector's size, so a mismatch
  // must stop here.
  if (image.Empty() || image.rgba.size() != static_cast<size_t>(image.width) *
                                                static_cast<size_t>(image.height) * 4) {
    if (error) *error = Format("no picture to write to {0}", path);
    return false;
  }
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  // An error here is not reported by itself: the write below then fails and gives the message.
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                      image.width * 4)) {
    if (error) *error = Format("{0} could not be written", path);
    return false;
  }
  return true;
}

std::string ResolveImagePath(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::path given(path);
  if (given.is_absolute()) return fs::is_regular_file(given, ec) ? path : std::string();
  // Matches anywhere in a relative path, so even "a..b.png" is refused.
  if (path.find("..") != std::string::npos) return {};
  fs::path base = fs::path(Resources::Root()) / given;
  for (const char* ext : {"", ".png", ".jpg"}) {
    fs::path candidate = base;
    // Appends without a separator or replacing an extension: "cat.v2" becomes "cat.v2.png".
    candidate += ext;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  return {};
}

}  // namespace engine::render
