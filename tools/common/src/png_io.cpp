/*
 * Converts between PNG bytes and PngImage through libpng's simplified interface. Reading goes from
 * readPng through readFile to decodePng, and writing from writePng through encodePng to
 * writeFileAtomic. Both directions choose a libpng format first, and the buffers have to match it:
 * one byte a pixel plus a colour map for indexed pictures, four bytes a pixel for others.
 */
#include "tools/png_io.h"

#include <png.h>

#include <cstring>

#include "tools/file_io.h"

namespace tools {

namespace {

// libpng's simplified interface reports errors through the image structure instead of a
// long jump, which keeps the C++ side free of setjmp.
struct ImageGuard {
  png_image image;
  // libpng needs the structure zeroed and its version set before the first call. The destructor
  // frees what an unfinished read still holds, so early returns need no cleanup of their own.
  ImageGuard() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~ImageGuard() { png_image_free(&image); }
};

}  // namespace

// x and y must lie inside the picture. An index past the end of the palette reads as opaque black.
Rgba PngImage::rgbaAt(int x, int y) const {
  // In a picture 10 wide, (3, 2) is pixel 23, and its RGBA bytes start at 92.
  const std::size_t i = static_cast<std::size_t>(y) * width + x;
  if (indexed) {
    const uint8_t index = pixels[i];
    return index < palette.size() ? palette[index] : Rgba{0, 0, 0, 255};
  }
  return Rgba{pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2], pixels[4 * i + 3]};
}

base::Expected<PngImage> decodePng(const std::vector<uint8_t>& bytes, const std::string& path) {
  ImageGuard g;
  if (!png_image_begin_read_from_memory(&g.image, bytes.data(), bytes.size())) {
    return base::Error{path + ": not a readable PNG file (" + g.image.message + ")"};
  }
  // The CD's pictures are screen-sized; a header that claims more is refused before any
  // memory is taken for it.
  constexpr png_uint_32 kMaxPixels = 1u << 24;
  // A picture of 4096 x 4096 is exactly 2^24 pixels and still passes.
  if (g.image.width > 65535 || g.image.height > 65535 ||
      static_cast<uint64_t>(g.image.width) * g.image.height > kMaxPixels) {
    return base::Error{path + ": " + std::to_string(g.image.width) + " x " +
                       std::to_string(g.image.height) +
                       " pixels is more than the tools take (16 million pixels)"};
  }
  PngImage out;
  out.width = static_cast<int>(g.image.width);
  out.height = static_cast<int>(g.image.height);
  const std::size_t count = static_cast<std::size_t>(out.width) * out.height;
  if (g.image.format & PNG_FORMAT_FLAG_COLORMAP) {
    // Reading a palette file into an RGBA colour map keeps the file's own order, so
    // index n of the picture stays index n.
    out.indexed = true;
    g.image.format = PNG_FORMAT_RGBA_COLORMAP;
    const unsigned entries = g.image.colormap_entries;
    // Has room for 256 RGBA entries whatever the file holds; only the first ones, up to its own
    // count, go into the palette.
    std::vector<uint8_t> map(4 * 256, 0);
    out.pixels.resize(count);
    // A row stride of 0 means rows packed without padding, which the index sum in rgbaAt relies
    // on.
    if (!png_image_finish_read(&g.image, nullptr, out.pixels.data(), 0, map.data())) {
      return base::Error{path + ": damaged PNG file (" + g.image.message + ")"};
    }
    out.palette.resize(entries);
    for (unsigned i = 0; i < entries; ++i) {
      out.palette[i] = Rgba{map[4 * i], map[4 * i + 1], map[4 * i + 2], map[4 * i + 3]};
    }
  } else {
    g.image.format = PNG_FORMAT_RGBA;
    out.pixels.resize(count * 4);
    if (!png_image_finish_read(&g.image, nullptr, out.pixels.data(), 0, nullptr)) {
      return base::Error{path + ": damaged PNG file (" + g.image.message + ")"};
    }
  }
  return out;
}

base::Expected<PngImage> readPng(const std::string& path) {
  auto bytes = readFile(path);
  if (!bytes) return bytes.error();
  return decodePng(*bytes, path);
}

// pixels must hold width x height bytes for an indexed picture and four times as many for any
// other.
base::Expected<std::vector<uint8_t>> encodePng(const PngImage& image) {
  if (image.width <= 0 || image.height <= 0) return base::Error{"empty picture"};
  ImageGuard g;
  g.image.width = static_cast<png_uint_32>(image.width);
  g.image.height = static_cast<png_uint_32>(image.height);
  std::vector<uint8_t> map;
  if (image.indexed) {
    if (image.palette.empty() || image.palette.size() > 256) {
      return base::Error{"an indexed picture needs 1 to 256 palette entries"};
    }
    bool opaque = true;
    for (const Rgba& c : image.palette) opaque = opaque && c.a == 255;
    // The map filled below must match this choice: three bytes an entry when all are opaque,
    // otherwise four.
    g.image.format = opaque ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGBA_COLORMAP;
    g.image.colormap_entries = static_cast<png_uint_32>(image.palette.size());
    for (const Rgba& c : image.palette) {
      map.insert(map.end(), {c.r, c.g, c.b});
      if (!opaque) map.push_back(c.a);
    }
  } else {
    g.image.format = PNG_FORMAT_RGBA;
  }
  png_alloc_size_t size = 0;
  // This first pass only asks for the size; the second one writes into a buffer of that size.
  if (!png_image_write_get_memory_size(g.image, size, 0, image.pixels.data(), 0,
                                       map.empty() ? nullptr : map.data())) {
    return base::Error{std::string("cannot encode PNG (") + g.image.message + ")"};
  }
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&g.image, out.data(), &size, 0, image.pixels.data(), 0,
                                 map.empty() ? nullptr : map.data())) {
    return base::Error{std::string("cannot encode PNG (") + g.image.message + ")"};
  }
  out.resize(size);
  return out;
}

base::Status writePng(const std::string& path, const PngImage& image) {
  auto bytes = encodePng(image);
  // encodePng does not know the path, so it is added here, while writeFileAtomic puts it in its
  // own messages.
  if (!bytes) return base::Error{path + ": " + bytes.error().message};
  return writeFileAtomic(path, *bytes);
}

}  // namespace tools
