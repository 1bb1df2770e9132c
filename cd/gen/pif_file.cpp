#include "pif_file.h"

#include <cstring>
#include <string_view>

#include "base/little_endian.h"

namespace cdgen {

namespace {

struct Field {
  const char* name;
  std::size_t offset;
  std::size_t bytes;
};
constexpr Field kProgram{"program file", 0x024, 63};
constexpr Field kStartDirectory{"start-up directory", 0x065, 64};
constexpr Field kIcon{"icon file", 0x273, 80};

std::vector<uint8_t> templateImage() {
  std::vector<uint8_t> p(kPifBytes, 0);
  auto text = [&p](std::size_t offset, std::string_view s) {
    std::memcpy(p.data() + offset, s.data(), s.size());
  };
  auto word = [&p](std::size_t offset, uint16_t v) { base::writeLe16(p.data() + offset, v); };

  // Basic section. The checksum is the one Windows wrote for the game's own image and stays
  // as it is: Windows 95 does not insist on it, and the installer does not recompute it either.
  p[0x001] = 0x78;
  text(0x002, "Tarnix                        ");
  word(0x020, 640);
  word(0x063, 0x0010);  // close the window when the program ends
  p[0x0E6] = 1;
  p[0x0E8] = 255;
  p[0x0E9] = 25;
  p[0x0EA] = 80;
  word(0x0ED, 7);

  text(0x171, "MICROSOFT PIFEX");
  word(0x181, 0x0187);
  word(0x185, 0x0171);

  text(0x187, "WINDOWS 386 3.0");
  word(0x197, 0x0205);
  word(0x199, 0x019D);
  word(0x19B, 0x0068);
  word(0x19D, 640);
  word(0x1A1, 100);
  word(0x1A3, 50);
  for (std::size_t at = 0x1A5; at < 0x1AD; at += 2) word(at, 1024);
  base::writeLe32(p.data() + 0x1AD, 0x0002100A);
  word(0x1B1, 0x001F);

  text(0x205, "WINDOWS VMM 4.0");
  word(0x215, 0xFFFF);
  word(0x217, 0x021B);
  word(0x219, 0x01AC);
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

base::Expected<std::vector<uint8_t>> makePif(const PifFields& fields) {
  std::vector<uint8_t> image = templateImage();
  const std::pair<const Field*, const std::string*> filled[] = {
      {&kProgram, &fields.program},
      {&kStartDirectory, &fields.startDirectory},
      {&kIcon, &fields.icon}};
  for (const auto& [field, value] : filled) {
    if (value->size() >= field->bytes) {
      return base::Error{"the " + std::string(field->name) + " \"" + *value + "\" has " +
                         std::to_string(value->size()) + " characters; the PIF holds at most " +
                         std::to_string(field->bytes - 1)};
    }
    std::memcpy(image.data() + field->offset, value->data(), value->size());
  }
  return image;
}

}  // namespace cdgen
