/*
 * Converts between PNG files and pixels in memory: writePng turns a palette screen into an RGB
 * file, and readPng returns an RGB image of whatever size the file has. Both collect the first
 * failure in a string and go on to the clean-up, so the libpng state and the stream are released
 * on every path once the file is open.
 */
#include "pc/png.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/backend.h"

// libpng's simplified API keeps its error handling (a longjmp) inside the library, so no longjmp
// ever crosses our frames.

namespace pc {

// `pixels` holds kScreenBytes palette indices and `dac` three components per colour, so pixel
// value 10 takes its colour from dac[30] to dac[32]. The picture is written to a ".part" file and
// renamed at the end, so a failed write leaves an existing file at `path` as it was.
base::Status writePng(const std::string& path, const uint8_t* pixels, const uint8_t* dac) {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(kScreenBytes) * 3);
  for (int i = 0; i < kScreenBytes; ++i) {
    const uint8_t* colour = dac + 3 * pixels[i];
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = dacTo8Bit(colour[c]);
  }
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return base::Error{"cannot write " + path + ": " + std::strerror(errno)};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.format = PNG_FORMAT_RGB;
  std::string failure;
  if (png_image_write_to_stdio(&image, file, 0, rgb.data(), kScreenWidth * 3, nullptr) == 0) {
    failure = image.message;
  }
  png_image_free(&image);
  if (std::fflush(file) != 0 && failure.empty()) failure = std::strerror(errno);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fileno(file)) != 0 && failure.empty()) failure = std::strerror(errno);
  if (std::fclose(file) != 0 && failure.empty()) failure = std::strerror(errno);
  if (failure.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    failure = std::strerror(errno);
  }
  if (!failure.empty()) {
    std::remove(temporary.c_str());
    return base::Error{"cannot write " + path + ": " + failure};
  }
  return base::okStatus();
}

base::Expected<RgbImage> readPng(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return base::Error{"cannot read " + path + ": " + std::strerror(errno)};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  RgbImage out;
  std::string failure;
  if (png_image_begin_read_from_stdio(&image, file) == 0) {
    failure = image.message;
  } else {
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. libpng then converts grey or palette files to three
    // bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) == 0) {
      failure = image.message;
    }
  }
  png_image_free(&image);
  std::fclose(file);
  if (!failure.empty()) return base::Error{"cannot read " + path + ": " + failure};
  return out;
}

}  // namespace pc
