// A file list as the installer measures it, on a CD laid out like the sample CD, with plain
// files, subdirectories and good data archives: every line kind, any pattern, any archive line.
// The same bytes also go through the line reader alone, whose lines must give back the file.
//
// A list that names more than 150 excluded files, or an archive that is missing or is not one
// of the CD's good archives, stops the program by design; such lists are not measured.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "archive_builder.h"
#include "engine/archive_loading.h"
#include "engine/file_list.h"
#include "engine/list_lines.h"
#include "fuzz_machine.h"
#include "pc/dos.h"
#include "screenlib/screenlib.h"
#include "script/values.h"

namespace {

constexpr char kList[] = "C:\\LISTS\\FUZZ.LST";
constexpr const char* kArchives[] = {"DATA/TARNIX.ARC", "DATA.ARC", "SMALL.ARC"};

// The sample CD's layout, which its lists name, and a few files and archives more.
void LayOutCd() {
  static bool done = false;
  if (done) return;
  done = true;
  fuzz_support::writeFile('D', "README.TXT", std::string(50, 'r'));
  fuzz_support::writeFile('D', "GAME/TARNIX.EXE", std::string(300, 'g'));
  fuzz_support::writeFile('D', "GAME/SETUP.EXE", std::string(120, 's'));
  fuzz_support::writeFile('D', "GAME/SETUP.BAT", std::string());
  fuzz_support::writeFile('D', "DATA/MUSIC.DAT", std::string(4096, 'm'));
  fuzz_support::writeFile('D', "DATA/SOUND.DAT", std::string(2049, 'n'));
  fuzz_support::writeFile('D', "DATA/DEEP/MAP3.DAT", std::string(7, 'o'));
  fuzz_support::writeFile('D', ".hidden", std::string(11, 'h'));
  fuzz_support::writeFile(
      'D', "DATA/TARNIX.ARC",
      fuzz_support::buildArchive({{".", "TARNIX.DAT", std::string(1000, 'a')},
                                  {".", "INTRO.TXT", "Welcome to Tarnix\r\n"},
                                  {"MAPS", "MTMAP01.MAP", std::string(3000, 'b')},
                                  {"MAPS", "MTMAP02.MAP", ""},
                                  {"SOUND", "FX.VOC", std::string(500, 'c')}}));
  fuzz_support::writeFile('D', "DATA.ARC",
                          fuzz_support::buildArchive({{".", "GAME.DAT", std::string(10, 'd')},
                                                      {"MAPS", "M1.MAP", std::string(20, 'e')}}));
  fuzz_support::writeFile('D', "SMALL.ARC", fuzz_support::buildArchive({{".", "ONE.TXT", "one"}}));
}

bool IsGoodArchive(std::string_view name) {
  const std::string text(name);
  const int handle = pc::dos::open(text, pc::dos::OpenMode::kRead);
  if (handle <= 0) return false;
  pc::dos::close(handle);
  std::error_code ec;
  for (const char* archive : kArchives) {
    const std::filesystem::path good = std::filesystem::path(fuzz_support::hostRoot('D')) / archive;
    if (std::filesystem::equivalent(pc::dos::hostPath(text), good, ec)) return true;
  }
  return false;
}

// What MeasureFileList would stop on, and the count of "!" lines it would take.
bool ListWouldStop(int& excluded) {
  excluded = 0;
  TextLineReader reader;
  if (!reader.open(kList)) __builtin_trap();
  char line[kListLineBytes];
  while (reader.next(line)) {
    if (line[0] == '!') {
      if (++excluded > kMaxExcludedNames) return true;
    } else if (line[0] == '#') {
      const std::string_view body = lineBody(line);
      std::string_view rest = body.substr(body.empty() ? 0 : 1);
      if (!IsGoodArchive(takeToken(rest))) return true;
    }
  }
  return false;
}

// The lines the reader gives for bytes without NUL: CR LF becomes LF, a tab a space, and a line
// ends after its LF or at 158 characters.
void CheckLineReader(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return;
  std::string expected;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    expected += bytes[i] == '\t' ? ' ' : bytes[i];
  }
  TextLineReader reader;
  if (!reader.open(kList)) __builtin_trap();
  std::string joined;
  char line[kListLineBytes];
  bool ended = false;
  while (reader.next(line)) {
    if (ended) __builtin_trap();  // only the last line may end without its line end
    const std::size_t n = std::strlen(line);
    if (n == 0 || n > static_cast<std::size_t>(kListLineChars)) __builtin_trap();
    if (line[n - 1] != '\n' && n < static_cast<std::size_t>(kListLineChars)) ended = true;
    joined.append(line, n);
  }
  if (joined != expected) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz_support::startMachine();
  LayOutCd();
  screenlibResetForTest();
  archiveResetForTest();
  resetFileListForTest();
  allocationMask = 0;
  fuzz_support::writeFile('C', "LISTS/FUZZ.LST", std::span<const uint8_t>(data, size));

  CheckLineReader(std::string_view(reinterpret_cast<const char*>(data), size));

  int excluded = 0;
  if (ListWouldStop(excluded)) return 0;
  const uint32_t exact = MeasureFileList(kList);
  if (exclusionList.count != excluded) __builtin_trap();
  for (int i = 0; i < exclusionList.count; ++i) {
    const std::string name(exclusionList.names[i].view());
    if (name.find('\\') == std::string::npos && !IsExcluded(name.c_str())) __builtin_trap();
  }
  // A second pass over the same list, with nothing changed in between, counts the same.
  if (MeasureFileList(kList) != exact) __builtin_trap();
  return 0;
}
