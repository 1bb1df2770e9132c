#include "engine/pif.h"

#include <cstring>

#include "base/little_endian.h"
#include "engine/destination_path.h"

namespace {

PifImage buildTemplate() {
  PifImage p{};
  auto bytes = [&p](std::size_t offset, std::string_view text) {
    std::memcpy(p.data() + offset, text.data(), text.size());
  };
  auto word = [&p](std::size_t offset, uint16_t value) {
    base::writeLe16(p.data() + offset, value);
  };

  // Basic section.
  p[0x001] = 0x78;  // the checksum as Windows wrote it for this image; not recomputed
  bytes(0x002, "Tarnix                        ");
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

  // Section headers: name zero-padded to 16 bytes, next header, data offset, data length.
  bytes(0x171, "MICROSOFT PIFEX");
  word(0x181, 0x0187);
  word(0x183, 0x0000);
  word(0x185, 0x0171);

  bytes(0x187, "WINDOWS 386 3.0");
  word(0x197, 0x0205);
  word(0x199, 0x019D);
  word(0x19B, 0x0068);
  word(0x19D, 640);
  word(0x19F, 0);
  word(0x1A1, 100);
  word(0x1A3, 50);
  word(0x1A5, 1024);
  word(0x1A7, 1024);
  word(0x1A9, 1024);
  word(0x1AB, 1024);
  base::writeLe32(p.data() + 0x1AD, 0x0002100A);
  word(0x1B1, 0x001F);

  bytes(0x205, "WINDOWS VMM 4.0");
  word(0x215, 0xFFFF);
  word(0x217, 0x021B);
  word(0x219, 0x01AC);
  word(0x2C3, 0);
  word(0x2C5, 0x0022);
  word(0x2D1, 25);
  word(0x2D3, 0x0101);
  word(0x2DF, 1);
  word(0x2E3, 5);
  word(0x2E5, 25);
  word(0x2E7, 3);
  word(0x2E9, 200);
  word(0x2EB, 1000);
  word(0x2ED, 2);
  word(0x2EF, 10);
  word(0x2F1, 1);
  word(0x2F9, 28);
  bytes(0x305, "Terminal");
  bytes(0x325, "Courier New");
  word(0x347, 3);
  word(0x357, 22);
  base::writeLe32(p.data() + 0x3C2, 0x014E2010);
  return p;
}

const PifImage templateImage = buildTemplate();

void putField(PifImage& image, std::size_t offset, std::size_t field, std::string_view text) {
  std::memset(image.data() + offset, 0, field);
  std::memcpy(image.data() + offset, text.data(), text.size());
}

}  // namespace

PifImage pifImage = templateImage;

const PifImage& pifTemplate() {
  return templateImage;
}

bool fillPif(std::string_view installDirectory) {
  DosPathText program, icon;
  const bool whole = joinDosPath(program, installDirectory, "tarnix.exe") &&
                     joinDosPath(icon, installDirectory, "tarnix.ico");
  // A cut path would start something else, or nothing at all.
  if (!whole || program.size() >= kPifProgramField ||
      installDirectory.size() >= kPifStartDirectoryField || icon.size() >= kPifIconField) {
    return false;
  }
  putField(pifImage, kPifProgramOffset, kPifProgramField, program.view());
  putField(pifImage, kPifStartDirectoryOffset, kPifStartDirectoryField, installDirectory);
  putField(pifImage, kPifIconOffset, kPifIconField, icon.view());
  return true;
}
