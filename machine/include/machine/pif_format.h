#pragma once

// The program-information file (PIF) of Windows 95, as the installer writes it for the game,
// the sample CD ships it for the installer and the sound set-up, and the launcher reads it to
// know what to start. One 967-byte image: a basic section and three section headers
// ("MICROSOFT PIFEX", "WINDOWS 386 3.0", "WINDOWS VMM 4.0"). Offsets are from the start of the
// file, words and double words little-endian, every byte that gameTemplate() does not set is 0.
//
// Basic section (0x000 to 0x170):
//   0x000   1  reserved
//   0x001   1  checksum, 78h: the value Windows wrote for the game's image; nobody recomputes it
//   0x002  30  window title, "Tarnix" padded with blanks
//   0x020   2  maximum memory (KB), 640          0x022  2  minimum memory (KB), 0
//   0x024  63  program file, zero-terminated
//   0x063   2  flags, 0010h: close the window when the program ends
//   0x065  64  start-up directory, zero-terminated
//   0x0A5  64  program parameters (the DOS command tail), zero-terminated
//   0x0E5-0x0EA  video mode 0, video pages 1, interrupts 0 to 255, 25 rows, 80 columns
//   0x0ED   2  7                                  0x0EF, 0x12F  64 each  shared program file, data
//   0x16F   2  program flags, 0
// Section headers: a name zero-padded to 16 bytes, then the next header's offset (FFFFh for
// the last), the section data's offset and its length:
//   0x171  "MICROSOFT PIFEX"  next 0187h, data 0000h, length 0171h
//   0x187  "WINDOWS 386 3.0"  next 0205h, data 019Dh, length 0068h; its data: memory 640/0 KB,
//          priorities 100/50, EMS and XMS limits 1024 KB each, flags 0002100Ah, 001Fh
//   0x205  "WINDOWS VMM 4.0"  next FFFFh, data 021Bh, length 01ACh; its data holds the icon
//          file (0x273, 80 bytes, zero-terminated), the icon index (0x2C3) and the console's
//          words and fonts ("Terminal", "Courier New")
//
// A filled path replaces the start of its field with the text and its terminating zero; the
// rest of the field stays zero.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace machine::pif {

inline constexpr std::size_t kFileBytes = 967;
using Image = std::array<uint8_t, kFileBytes>;

// The basic section ends where the first section header begins; it alone says what is started.
inline constexpr std::size_t kBasicSectionBytes = 0x171;

struct Field {
  std::size_t offset;
  std::size_t bytes;
  const char* name;  // for messages
};

inline constexpr Field kTitle{0x002, 30, "window title"};
inline constexpr Field kProgram{0x024, 63, "program file"};
inline constexpr Field kStartDirectory{0x065, 64, "start-up directory"};
inline constexpr Field kParameters{0x0A5, 64, "program parameters"};
inline constexpr Field kIcon{0x273, 80, "icon file"};

// The game's image with the program file, the start-up directory and the icon file empty.
const Image& gameTemplate();

// Whether `text` fits `field` with its terminating zero. A path cut to fit would start
// another program, or none, so writers refuse instead of cutting.
constexpr bool fits(const Field& field, std::string_view text) {
  return text.size() < field.bytes;
}

// Clears the field and puts `text` at its start; false, leaving the image as it was, when the
// text does not fit.
bool putText(Image& image, const Field& field, std::string_view text);

// The text of a zero-terminated field; a field filled to its end has no terminator and ends
// there. `bytes` must reach past the field's end.
std::string_view fieldText(std::span<const uint8_t> bytes, const Field& field);

}  // namespace machine::pif
