/*
 * Compares a PIF image with a table of expected field values and returns the names of the fields
 * that differ. The fixed rows are built once and shared; each check copies them and adds three
 * rows for the paths that depend on the install directory. While the rows are compared, the bytes
 * they cover are marked, and the unmarked bytes must then be zero. A caller therefore expects an
 * empty list, and a new field needs only a new row.
 */
#pragma once

// The fields of the game's PIF as Windows 95 lays them out, one row a field, and a check of a
// 967-byte image against them. Shared by the unit tests and the end-to-end runs.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pif_table {

// Check separates only kText from the rest; the three number kinds are read alike, with the width
// taken from the row's size.
enum class Kind { kByte, kWord, kDword, kText };

struct Field {
  std::size_t offset;
  // For numbers this is the count of bytes read, so it has to agree with the kind: 1, 2 or 4.
  std::size_t size;
  Kind kind;
  uint32_t number;   // kByte, kWord, kDword
  const char* text;  // kText: the text, the rest of the field zero
  // Returned as the problem text when the field differs, so it should identify the row by itself.
  const char* what;
};

// Every byte not covered by a row is 0, apart from the three filled paths.
inline const std::vector<Field>& Fields() {
  // The section rows form a chain that has to stay consistent. Each section header takes 22 bytes:
  // a 16-byte name and three words for the next header, the data offset and the data length. The
  // header at 0x187 puts its data at 0x19D; adding the length 0x68 gives 0x205, where the next
  // header starts. That one's data runs from 0x21B for 0x1AC bytes, which ends at 967, the size of
  // the image.
  static const std::vector<Field> fields = {
      {0x000, 1, Kind::kByte, 0, nullptr, "reserved"},
      {0x001, 1, Kind::kByte, 0x78, nullptr, "checksum"},
      {0x002, 30, Kind::kText, 0, "Tarnix                        ", "window title"},
      {0x020, 2, Kind::kWord, 640, nullptr, "maximum memory"},
      {0x022, 2, Kind::kWord, 0, nullptr, "minimum memory"},
      {0x063, 2, Kind::kWord, 0x0010, nullptr, "flags"},
      {0x0A5, 64, Kind::kText, 0, "", "program parameters"},
      {0x0E5, 1, Kind::kByte, 0, nullptr, "video mode"},
      {0x0E6, 1, Kind::kByte, 1, nullptr, "video pages"},
      {0x0E7, 1, Kind::kByte, 0, nullptr, "first interrupt"},
      {0x0E8, 1, Kind::kByte, 255, nullptr, "last interrupt"},
      {0x0E9, 1, Kind::kByte, 25, nullptr, "rows"},
      {0x0EA, 1, Kind::kByte, 80, nullptr, "columns"},
      {0x0ED, 2, Kind::kWord, 7, nullptr, "word at 0ED"},
      {0x0EF, 64, Kind::kText, 0, "", "shared program file"},
      {0x12F, 64, Kind::kText, 0, "", "shared program data"},
      {0x16F, 2, Kind::kWord, 0, nullptr, "program flags"},
      {0x171, 16, Kind::kText, 0, "MICROSOFT PIFEX", "section name 1"},
      {0x181, 2, Kind::kWord, 0x0187, nullptr, "next section 1"},
      {0x183, 2, Kind::kWord, 0, nullptr, "data offset 1"},
      {0x185, 2, Kind::kWord, 0x0171, nullptr, "data length 1"},
      {0x187, 16, Kind::kText, 0, "WINDOWS 386 3.0", "section name 2"},
      {0x197, 2, Kind::kWord, 0x0205, nullptr, "next section 2"},
      {0x199, 2, Kind::kWord, 0x019D, nullptr, "data offset 2"},
      {0x19B, 2, Kind::kWord, 0x0068, nullptr, "data length 2"},
      {0x19D, 2, Kind::kWord, 640, nullptr, "maximum conventional memory"},
      {0x19F, 2, Kind::kWord, 0, nullptr, "required conventional memory"},
      {0x1A1, 2, Kind::kWord, 100, nullptr, "foreground priority"},
      {0x1A3, 2, Kind::kWord, 50, nullptr, "background priority"},
      {0x1A5, 2, Kind::kWord, 1024, nullptr, "EMS limit"},
      {0x1A7, 2, Kind::kWord, 1024, nullptr, "EMS required"},
      {0x1A9, 2, Kind::kWord, 1024, nullptr, "XMS limit"},
      {0x1AB, 2, Kind::kWord, 1024, nullptr, "XMS required"},
      {0x1AD, 4, Kind::kDword, 0x0002100A, nullptr, "386 flags"},
      {0x1B1, 2, Kind::kWord, 0x001F, nullptr, "word at 1B1"},
      {0x205, 16, Kind::kText, 0, "WINDOWS VMM 4.0", "section name 3"},
      {0x215, 2, Kind::kWord, 0xFFFF, nullptr, "next section 3"},
      {0x217, 2, Kind::kWord, 0x021B, nullptr, "data offset 3"},
      {0x219, 2, Kind::kWord, 0x01AC, nullptr, "data length 3"},
      {0x2C3, 2, Kind::kWord, 0, nullptr, "icon index"},
      {0x2C5, 2, Kind::kWord, 0x0022, nullptr, "word at 2C5"},
      {0x2D1, 2, Kind::kWord, 25, nullptr, "word at 2D1"},
      {0x2D3, 2, Kind::kWord, 0x0101, nullptr, "word at 2D3"},
      {0x2DF, 2, Kind::kWord, 1, nullptr, "word at 2DF"},
      {0x2E3, 2, Kind::kWord, 5, nullptr, "word at 2E3"},
      {0x2E5, 2, Kind::kWord, 25, nullptr, "word at 2E5"},
      {0x2E7, 2, Kind::kWord, 3, nullptr, "word at 2E7"},
      {0x2E9, 2, Kind::kWord, 200, nullptr, "word at 2E9"},
      {0x2EB, 2, Kind::kWord, 1000, nullptr, "word at 2EB"},
      {0x2ED, 2, Kind::kWord, 2, nullptr, "word at 2ED"},
      {0x2EF, 2, Kind::kWord, 10, nullptr, "word at 2EF"},
      {0x2F1, 2, Kind::kWord, 1, nullptr, "word at 2F1"},
      {0x2F9, 2, Kind::kWord, 28, nullptr, "word at 2F9"},
      {0x305, 32, Kind::kText, 0, "Terminal", "raster font"},
      {0x325, 32, Kind::kText, 0, "Courier New", "TrueType font"},
      {0x347, 2, Kind::kWord, 3, nullptr, "word at 347"},
      {0x357, 2, Kind::kWord, 22, nullptr, "word at 357"},
      {0x3C2, 4, Kind::kDword, 0x014E2010, nullptr, "dword at 3C2"},
  };
  return fields;
}

// Problems found in `image` (967 bytes) for the given filled paths; empty when it is right.
inline std::vector<std::string> Check(const uint8_t* image, std::size_t size,
                                      const std::string& program, const std::string& startDirectory,
                                      const std::string& icon) {
  std::vector<std::string> problems;
  // Everything below indexes by table offset, so an image of another size is rejected before a
  // byte is read.
  if (size != 967) {
    problems.push_back("size " + std::to_string(size));
    return problems;
  }
  // A copy, because the path rows must not end up in the shared static table.
  std::vector<Field> fields = Fields();
  // The added rows point into the caller's strings, which outlive this local vector. An empty path
  // requires the whole field to be zero, which is how the unfilled template is checked.
  fields.push_back({0x024, 63, Kind::kText, 0, program.c_str(), "program file"});
  fields.push_back({0x065, 64, Kind::kText, 0, startDirectory.c_str(), "start-up directory"});
  fields.push_back({0x273, 80, Kind::kText, 0, icon.c_str(), "icon file"});
  std::vector<bool> covered(size, false);
  for (const Field& f : fields) {
    // Bytes are marked even when the field turns out wrong, so a bad field is reported once and
    // not again byte by byte.
    for (std::size_t i = 0; i < f.size; ++i) covered[f.offset + i] = true;
    bool right = true;
    if (f.kind == Kind::kText) {
      const std::size_t n = std::strlen(f.text);
      // The length is tested first, so the comparison cannot run past the field. A text that fills
      // its field exactly is accepted without a closing zero.
      right = n <= f.size && std::memcmp(image + f.offset, f.text, n) == 0;
      // The rest of the field must be zero, which exposes remains of a longer path: after the 4
      // characters of C:\G, 60 bytes of the 64-byte start-up directory are checked.
      for (std::size_t i = n; right && i < f.size; ++i) right = image[f.offset + i] == 0;
    } else {
      uint32_t value = 0;
      // The low byte comes first: 0x87 0x01 at 0x181 gives 0x87 | 0x01 << 8 = 0x187. Each byte is
      // widened to 32 bits before the shift.
      for (std::size_t i = 0; i < f.size; ++i) value |= uint32_t{image[f.offset + i]} << (8 * i);
      right = value == f.number;
    }
    if (!right) problems.push_back(f.what);
  }
  for (std::size_t i = 0; i < size; ++i) {
    // The position is reported in decimal while the table uses hexadecimal: byte 435 is 0x1B3.
    if (!covered[i] && image[i] != 0) problems.push_back("byte " + std::to_string(i) + " not 0");
  }
  return problems;
}

}  // namespace pif_table
