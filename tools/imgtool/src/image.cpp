/*
 * Converts between the installer's image bytes, PNG pictures and Windows bitmaps, with Image as
 * the form in the middle. Reading goes through loadImg to decodeImg, and the result can go on to
 * toPng or encodeBmp8; making an image goes from fromPng to encodeImg. The pixels are bare palette
 * indices, so the conversions to and from pictures need a palette beside the image. The functions
 * keep no state between calls, and the writers rely on pixels holding exactly width x height
 * bytes.
 */
#include "imgtool/image.h"

#include <array>
#include <unordered_map>

#include "base/little_endian.h"
#include "tools/file_io.h"

namespace imgtool {

base::Expected<Image> decodeImg(std::span<const uint8_t> bytes, const std::string& path) {
  if (bytes.size() < kHeaderBytes) {
    return base::Error{path + ": " + std::to_string(bytes.size()) +
                       " bytes is too short for an image (the header alone is 12 bytes)"};
  }
  Image img;
  img.width = base::readLe16(bytes.data() + 4);
  img.height = base::readLe16(bytes.data() + 6);
  // Widened before multiplying, because 65535 x 65535 does not fit in an int. If either side is 0,
  // need is 0 and a bare header is accepted, so callers that cannot use an empty image must check
  // for it.
  const std::size_t need = static_cast<std::size_t>(img.width) * img.height;
  // The subtraction cannot wrap, since the check above ensures at least a full header.
  if (bytes.size() - kHeaderBytes < need) {
    return base::Error{path + ": a " + std::to_string(img.width) + " x " +
                       std::to_string(img.height) + " image needs " + std::to_string(need) +
                       " pixel bytes but the file holds " +
                       std::to_string(bytes.size() - kHeaderBytes)};
  }
  img.pixels.assign(bytes.begin() + kHeaderBytes, bytes.begin() + kHeaderBytes + need);
  return img;
}

base::Expected<Image> loadImg(const std::string& path) {
  auto bytes = tools::readFile(path);
  if (!bytes) return bytes.error();
  return decodeImg(*bytes, path);
}

std::vector<uint8_t> encodeImg(const Image& image) {
  std::vector<uint8_t> out(kHeaderBytes + image.pixels.size(), 0);
  // The casts keep only the low 16 bits, so both sides must be at most kMaxSide; fromPng refuses
  // anything larger.
  base::writeLe16(out.data() + 4, static_cast<uint16_t>(image.width));
  base::writeLe16(out.data() + 6, static_cast<uint16_t>(image.height));
  std::copy(image.pixels.begin(), image.pixels.end(), out.begin() + kHeaderBytes);
  return out;
}

namespace {

// Compares colours at the 6 bits a component that reach the screen: 252 and 255 both reduce to 63
// and count as the same, while 251 reduces to 62 and does not.
bool sameShown(paltool::Rgb a, paltool::Rgb b) {
  return paltool::reduce8(a.r) == paltool::reduce8(b.r) &&
         paltool::reduce8(a.g) == paltool::reduce8(b.g) &&
         paltool::reduce8(a.b) == paltool::reduce8(b.b);
}

bool paletteMatches(const tools::PngImage& png, const paltool::Palette& palette, bool transparent) {
  // A longer palette cannot match, and the loop below would read past the 256 target entries. A
  // shorter one can match, since only the entries it has are compared.
  if (png.palette.size() > static_cast<std::size_t>(paltool::kPaletteEntries)) return false;
  for (std::size_t i = 0; i < png.palette.size(); ++i) {
    const tools::Rgba& c = png.palette[i];
    // A fully transparent entry has no colour to compare when it will become index 0.
    if (transparent && c.a == 0) continue;
    if (!sameShown(paltool::Rgb{c.r, c.g, c.b}, palette.colours[i])) return false;
  }
  return true;
}

}  // namespace

base::Expected<Image> fromPng(const tools::PngImage& png, const paltool::Palette& palette,
                              const EncodeOptions& options, EncodeReport* report,
                              const std::string& path) {
  if (png.width > kMaxSide || png.height > kMaxSide) {
    return base::Error{path + ": " + std::to_string(png.width) + " x " +
                       std::to_string(png.height) +
                       " is too large; an image is at most 65535 pixels each way"};
  }
  EncodeReport local;
  EncodeReport& r = report ? *report : local;
  // Clears counts left from an earlier call, so a caller may use the same report again.
  r = EncodeReport{};
  Image img;
  img.width = png.width;
  img.height = png.height;
  img.pixels.resize(static_cast<std::size_t>(png.width) * png.height);

  if (png.indexed && paletteMatches(png, palette, options.transparent)) {
    r.indexForIndex = true;
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
      const uint8_t index = png.pixels[i];
      // Several source entries may have alpha 0; with the transparent option their pixels all end
      // up at index 0, whatever their own index was.
      const bool clear = options.transparent && png.palette[index].a == 0;
      img.pixels[i] = clear ? 0 : index;
    }
    return img;
  }

  // Keeps index 0 out of the nearest-colour search in both modes. Index 0 is then given only by
  // the two explicit cases in the loop: a clear pixel, or an exact match when the image is not
  // transparent.
  std::array<bool, paltool::kPaletteEntries> noZero{};
  noZero[0] = true;
  const paltool::Rgb zero = palette.colours[0];
  std::unordered_map<uint32_t, uint8_t> cache;
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      const tools::Rgba c = png.rgbaAt(x, y);
      uint8_t& out = img.pixels[static_cast<std::size_t>(y) * png.width + x];
      if (options.transparent && c.a == 0) {
        out = 0;
        continue;
      }
      // The key leaves alpha out, which works because clear pixels were handled above and the
      // choice of index depends on red, green and blue alone. A cached colour skips the counting
      // below, so the report counts distinct colours and not pixels.
      const uint32_t key = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
      if (const auto it = cache.find(key); it != cache.end()) {
        out = it->second;
        continue;
      }
      const paltool::Rgb colour{c.r, c.g, c.b};
      int index;
      // With entry 0 black, (3, 3, 3) also reduces to 0 and takes index 0, while (4, 0, 0) reduces
      // to (1, 0, 0) and goes to the nearest other entry.
      if (!options.transparent && sameShown(colour, zero)) {
        index = 0;
      } else {
        index = paltool::nearestIndex(palette, colour, noZero);
      }
      ++r.colours;
      if (!sameShown(colour, palette.colours[index])) ++r.inexactColours;
      cache.emplace(key, static_cast<uint8_t>(index));
      out = static_cast<uint8_t>(index);
    }
  }
  return img;
}

tools::PngImage toPng(const Image& image, const paltool::Palette& palette, bool transparent) {
  tools::PngImage png;
  png.width = image.width;
  png.height = image.height;
  png.indexed = true;
  // All 256 entries are written, used or not, so that any pixel byte has a colour in the PNG.
  for (int i = 0; i < paltool::kPaletteEntries; ++i) {
    const paltool::Rgb c = palette.shown(i);
    png.palette.push_back(tools::Rgba{c.r, c.g, c.b, 255});
  }
  if (transparent) png.palette[0].a = 0;
  png.pixels = image.pixels;
  return png;
}

std::vector<uint8_t> encodeBmp8(const Image& image, const paltool::Palette& palette) {
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 gives 8, and a width of 8 stays
  // 8. The padding keeps the zeros the buffer starts with.
  const uint32_t stride = (static_cast<uint32_t>(image.width) + 3u) & ~3u;
  const uint32_t tableBytes = 256 * 4;
  // File header, info header and colour table come to 14 + 40 + 1024, so the pixels start at byte
  // 1078.
  const uint32_t dataOffset = 14 + 40 + tableBytes;
  const uint32_t dataBytes = stride * static_cast<uint32_t>(image.height);
  std::vector<uint8_t> out(dataOffset + dataBytes, 0);
  uint8_t* p = out.data();
  p[0] = 'B';
  p[1] = 'M';
  base::writeLe32(p + 2, dataOffset + dataBytes);
  base::writeLe32(p + 10, dataOffset);
  uint8_t* info = p + 14;
  base::writeLe32(info + 0, 40);
  base::writeLe32(info + 4, static_cast<uint32_t>(image.width));
  base::writeLe32(info + 8, static_cast<uint32_t>(image.height));  // positive: bottom-up rows
  base::writeLe16(info + 12, 1);
  base::writeLe16(info + 14, 8);
  base::writeLe32(info + 16, 0);  // no compression
  base::writeLe32(info + 20, dataBytes);
  base::writeLe32(info + 24, 2835);  // 72 dots per inch
  base::writeLe32(info + 28, 2835);
  base::writeLe32(info + 32, 256);
  base::writeLe32(info + 36, 0);
  uint8_t* table = info + 40;
  for (int i = 0; i < 256; ++i) {
    const paltool::Rgb& c = palette.colours[i];
    // Table entries are stored blue first, and the fourth byte stays zero.
    table[4 * i + 0] = c.b;
    table[4 * i + 1] = c.g;
    table[4 * i + 2] = c.r;
  }
  uint8_t* rows = p + dataOffset;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    // Flips the picture for the bottom-up layout: with a height of 3, row 0 is copied to the third
    // stored row and row 2 to the first.
    std::copy(src, src + image.width,
              rows + static_cast<std::size_t>(image.height - 1 - y) * stride);
  }
  return out;
}

}  // namespace imgtool
