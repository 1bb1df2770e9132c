/*
 * Builds ISO images through xorriso, rewraps their 2048-byte sectors as a CUE/BIN pair, and edits
 * directory records in an image held in memory. To damage an image, a test loads it with
 * fileBytes, locates a record with findRecord, changes a field with patchBothEndian and stores the
 * result with writeBytes.
 */
#include "cd_image_maker.h"

#include <fstream>
#include <sstream>

#include "child_process.h"

namespace testsupport {

namespace {

constexpr std::size_t kSectorBytes = 2048;
constexpr std::size_t kRawSectorBytes = 2352;

// Packs two decimal digits into one byte, so 42 becomes 0x42; values must stay below 100.
uint8_t bcd(unsigned value) {
  return static_cast<uint8_t>((value / 10) << 4 | (value % 10));
}

}  // namespace

std::string makeIso(const std::filesystem::path& tree, const std::filesystem::path& iso,
                    const std::vector<std::string>& extraOptions) {
  ChildRun run;
  run.program = "xorriso";
  run.args = {"-as", "mkisofs", "-iso-level", "1", "-quiet", "-V", "TEST"};
  run.args.insert(run.args.end(), extraOptions.begin(), extraOptions.end());
  run.args.insert(run.args.end(), {"-o", iso.string(), tree.string()});
  // Puts xorriso's diagnostics into r.out, which the failure message below returns.
  run.stderrToStdout = true;
  run.timeout = std::chrono::seconds(60);
  const ChildResult r = runChild(run);
  if (!r.started) return "xorriso cannot be started: " + r.startError;
  if (r.shellStatus() != 0)
    return "xorriso ended with " + std::to_string(r.shellStatus()) + ": " + r.out;
  return {};
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeCueBin(const std::filesystem::path& iso, const std::filesystem::path& cue,
                 const std::string& binName, BinKind kind) {
  const std::string sectors = fileBytes(iso);
  std::string bin;
  if (kind == BinKind::kMode1Plain) {
    bin = sectors;
  } else {
    // Each sector as a CD drive reads it raw: the sync pattern, the header with its address
    // (two seconds of lead-in before sector 0) and mode 1, the user data, then EDC and ECC,
    // which readers of image files do not check and which stay zero here.
    const std::size_t count = sectors.size() / kSectorBytes;
    // The zero fill also supplies sync bytes 0 and 11, which the loop below leaves alone.
    bin.assign(count * kRawSectorBytes, '\0');
    for (std::size_t s = 0; s < count; ++s) {
      char* raw = bin.data() + s * kRawSectorBytes;
      for (int i = 1; i <= 10; ++i) raw[i] = static_cast<char>(0xFF);
      // At 75 sectors a second, the lead-in is 150 sectors. Sector 4500 thus has address 4650,
      // stored as minute 01, second 02, frame 00.
      const unsigned address = static_cast<unsigned>(s) + 150;
      raw[12] = static_cast<char>(bcd(address / 75 / 60));
      raw[13] = static_cast<char>(bcd(address / 75 % 60));
      raw[14] = static_cast<char>(bcd(address % 75));
      raw[15] = 1;
      sectors.copy(raw + 16, kSectorBytes, s * kSectorBytes);
    }
  }
  writeBytes(cue.parent_path() / binName, bin);
  const char* mode = kind == BinKind::kMode1Plain ? "MODE1/2048" : "MODE1/2352";
  writeBytes(cue, "FILE \"" + binName + "\" BINARY\r\n  TRACK 01 " + mode +
                      "\r\n    INDEX 01 00:00:00\r\n");
}

std::size_t findRecord(const std::string& image, std::string_view recordedName) {
  for (std::size_t at = image.find(recordedName); at != std::string::npos;
       at = image.find(recordedName, at + 1)) {
    // The name starts 33 bytes into a record, so an earlier match cannot belong to one, and the
    // subtraction would wrap.
    if (at < 33) continue;
    const std::size_t record = at - 33;
    // The name length at byte 32 must match exactly: searching "A.TXT;1" inside "BA.TXT;1" finds
    // 'B' (66) there instead of 7, and the search goes on.
    if (static_cast<uint8_t>(image[record + 32]) == recordedName.size() &&
        static_cast<uint8_t>(image[record]) >= 33 + recordedName.size()) {
      return record;
    }
  }
  return std::string::npos;
}

// Reads the little-endian half, highest byte first; record must be a found offset, not npos.
uint32_t recordExtent(const std::string& image, std::size_t record) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(image[record + 2 + i]);
  return value;
}

// Writes eight bytes from at, little-endian then big-endian: 0x01020304 becomes 04 03 02 01 01 02
// 03 04.
void patchBothEndian(std::string& image, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    image[at + i] = static_cast<char>(value >> (8 * i));
    image[at + 7 - i] = static_cast<char>(value >> (8 * i));
  }
}

}  // namespace testsupport
