/*
 * Makes a PIF image with fixed settings and gives access to its text fields. gameTemplate() lends
 * out one constant image, so a caller changes its own copy, writing with putText() and reading
 * back with fieldText().
 */
#include "machine/pif_format.h"

#include <cstring>

#include "base/little_endian.h"

namespace machine::pif {

namespace {

Image buildGameTemplate() {
  Image p{};
  auto text = [&p](std::size_t offset, std::string_view s) {
    std::memcpy(p.data() + offset, s.data(), s.size());
  };
  auto word = [&p](std::size_t offset, uint16_t value) {
    base::writeLe16(p.data() + offset, value);
  };

  // Basic section.
  p[0x001] = 0x78;
  text(kTitle.offset, "Tarnix                        ");
  word(0x020, 640);
  word(0x022, 0);
  word(0x063, 0x0010);
  p[0x0E5] = 0;
  p[0x0E6] = 1;
  p[0x0E7] = 0;
  p[0x0E8] = 255;
  p[0x0E9] = 25;
  p[0x0EA] = 80;
  word(0x0ED, 7);
  word(0x16F, 0);

  // Each section header is a name in 16 bytes and three words: the offset of the next header, then
  // the offset and length of the section's data. For the next header down, data at 0x19D with
  // length 0x68 ends at 0x205, where the last header begins; 0xFFFF there ends the chain.
  text(0x171, "MICROSOFT PIFEX");
  word(0x181, 0x0187);
  word(0x183, 0x0000);
  word(0x185, 0x0171);

  text(0x187, "WINDOWS 386 3.0");
  word(0x197, 0x0205);
  word(0x199, 0x019D);
  word(0x19B, 0x0068);
  word(0x19D, 640);
  word(0x19F, 0);
  word(0x1A1, 100);
  word(0x1A3, 50);
  for (std::size_t at = 0x1A5; at < 0x1AD; at += 2) word(at, 1024);
  base::writeLe32(p.data() + 0x1AD, 0x0002100A);
  word(0x1B1, 0x001F);

  text(0x205, "WINDOWS VMM 4.0");
  word(0x215, 0xFFFF);
  word(0x217, 0x021B);
  word(0x219, 0x01AC);
  word(0x2C3, 0);
  const struct {
    std::size_t offset;
    uint16_t value;
  } vmmWords[] = {{0x2C5, 0x0022}, {0x2D1, 25}, {0x2D3, 0x0101}, {0x2DF, 1},    {0x2E3, 5},
                  {0x2E5, 25},     {0x2E7, 3},  {0x2E9, 200},    {0x2EB, 1000}, {0x2ED, 2},
                  {0x2EF, 10},     {0x2F1, 1},  {0x2F9, 28},     {0x347, 3},    {0x357, 22}};
  for (const auto& w : vmmWords) word(w.offset, w.value);
  text(0x305, "Terminal");
  text(0x325, "Courier New");
  base::writeLe32(p.data() + 0x3C2, 0x014E2010);
  return p;
}

}  // namespace

const Image& gameTemplate() {
  // Built on first use: the installer fills its copy of the image while other files are still
  // being initialised.
  static const Image image = buildGameTemplate();
  return image;
}

bool putText(Image& image, const Field& field, std::string_view text) {
  if (!fits(field, text)) return false;
  // Clearing the whole field first keeps the tail of a longer old text from showing after a
  // shorter new one. A text that does not fit leaves the image unchanged.
  std::memset(image.data() + field.offset, 0, field.bytes);
  std::memcpy(image.data() + field.offset, text.data(), text.size());
  return true;
}

std::string_view fieldText(std::span<const uint8_t> bytes, const Field& field) {
  // The span must reach to the end of the field. A text that fills the field has no zero byte and
  // is returned whole.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()) + field.offset,
                              field.bytes);
  return text.substr(0, text.find('\0'));
}

}  // namespace machine::pif
