/*
 * Recognises CUE sheets and takes from one what is needed to read its first data track.
 * Recognition is strict: a small regular file whose non-blank lines begin with known commands,
 * FILE and TRACK among them. Reading is looser: it splits lines into words, keeps the first FILE,
 * the first TRACK and that track's INDEX 01, and passes over the rest. The BIN is then located and
 * measured, so a result is returned only if the BIN reached past the track's start.
 */
#include "cue_sheet.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace cdimage {

namespace {

// A sheet is a few lines a track; a file much longer than any sheet is something else.
constexpr std::size_t kMaxSheetBytes = 64 * 1024;

// isCueText() refuses a text that has a command outside this list; readCueSheet() acts on FILE,
// TRACK and INDEX and passes over the others.
constexpr std::array<std::string_view, 14> kCommands = {
    "CATALOG", "CDTEXTFILE", "FILE", "FLAGS",      "INDEX", "ISRC",  "PERFORMER",
    "POSTGAP", "PREGAP",     "REM",  "SONGWRITER", "TITLE", "TRACK", "TRACK_ISRC"};

std::string upperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Trims blanks and the carriage return of CRLF files. The results are views into `text`, so the
// caller's buffer must outlive them; blank lines stay in as empty views.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    out.push_back(line);
    if (eol == std::string_view::npos) break;
    text.remove_prefix(eol + 1);
  }
  return out;
}

std::string_view firstWord(std::string_view line) {
  return line.substr(0, line.find_first_of(" \t"));
}

bool isCueText(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  bool file = false;
  bool track = false;
  for (const std::string_view line : lines(text)) {
    if (line.empty()) continue;
    const std::string command = upperText(firstWord(line));
    if (std::find(kCommands.begin(), kCommands.end(), command) == kCommands.end()) return false;
    file = file || command == "FILE";
    track = track || command == "TRACK";
  }
  return file && track;
}

// The words of a command line; a quoted word may hold blanks.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      // A quote left open takes the rest of the line as one word.
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      out.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    const std::size_t end = std::min(line.find_first_of(" \t", i), line.size());
    out.emplace_back(line.substr(i, end - i));
    i = end;
  }
  return out;
}

// mm:ss:ff, 75 frames a second.
bool parseMsf(const std::string& text, uint32_t& sector) {
  unsigned m = 0, s = 0, f = 0;
  char extra = 0;
  // The %c matches when something follows the frames, so "00:02:00x" converts four fields and is
  // refused. "00:02:00" gives (0 * 60 + 2) * 75 + 0 = 150.
  if (std::sscanf(text.c_str(), "%u:%u:%u%c", &m, &s, &f, &extra) != 3 || s >= 60 || f >= 75) {
    return false;
  }
  sector = (m * 60 + s) * 75 + f;
  return true;
}

}  // namespace

bool looksLikeCueSheet(int fd) {
  struct stat st;
  // The size is checked before the buffer is made, so a large file is turned down without being
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
      static_cast<uint64_t>(st.st_size) > kMaxSheetBytes) {
    return false;
  }
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  if (::pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return false;
  return isCueText(text);
}

base::Expected<CueSheet> readCueSheet(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) return base::Error{path + ": cannot read: " + std::strerror(errno)};
  CueSheet out;
  bool inFirstTrack = false;
  bool sawTrack = false;
  bool sawIndex = false;
  // A named string, because lines() hands out views into it.
  const std::string sheet = text.str();
  for (const std::string_view line : lines(sheet)) {
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    const std::string command = upperText(w[0]);
    if (command == "FILE" && out.binPath.empty()) {
      if (w.size() < 2) return base::Error{path + ": a FILE command without a file name"};
      out.binPath = w[1];
    } else if (command == "TRACK") {
      // True from the first TRACK until the second, so an INDEX of a later track is not taken for
      // the first one's.
      inFirstTrack = !sawTrack;
      if (sawTrack) continue;
      sawTrack = true;
      const std::string mode = w.size() >= 3 ? upperText(w[2]) : "";
      if (mode == "MODE1/2048") {
        out.sectorBytes = 2048;
      } else if (mode == "MODE1/2352") {
        out.sectorBytes = 2352;
      } else {
        return base::Error{path + ": its first track is " + (mode.empty() ? "of no mode" : mode) +
                           "; only MODE1/2048 and MODE1/2352 data tracks are read"};
      }
    } else if (command == "INDEX" && inFirstTrack && w.size() >= 3 && w[1] == "01" && !sawIndex) {
      if (!parseMsf(w[2], out.startSector)) {
        return base::Error{path + ": a bad INDEX time '" + w[2] + "' (mm:ss:ff)"};
      }
      sawIndex = true;
    }
  }
  // A missing INDEX 01 is no error: startSector then stays 0.
  if (out.binPath.empty() || !sawTrack) {
    return base::Error{path + ": the CUE sheet names no FILE and TRACK"};
  }
  // A relative name counts from the sheet's directory: /cd/A.CUE naming A.BIN gives /cd/A.BIN. If
  // the sheet's path has no slash, the name stays relative to the working directory.
  if (!out.binPath.starts_with("/")) {
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) out.binPath = path.substr(0, slash + 1) + out.binPath;
  }
  struct stat st;
  if (::stat(out.binPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return base::Error{path + ": the CUE sheet names the BIN " + out.binPath +
                       ", which is missing"};
  }
  // The sheet places the data track's first sector at INDEX 01; the ISO volume's sectors count
  // from the disc's start, so what the BIN holds before that index is part of them.
  const uint64_t sectors = static_cast<uint64_t>(st.st_size) / out.sectorBytes;
  // At least one whole sector must lie at or after the start: with INDEX 01 at sector 150, a BIN
  // of 150 sectors is refused and one of 151 accepted.
  if (sectors <= out.startSector) {
    return base::Error{path + ": its BIN " + out.binPath + " is shorter than the sheet needs (" +
                       std::to_string(st.st_size) + " bytes, the track starts at sector " +
                       std::to_string(out.startSector) + ")"};
  }
  out.availableSectors = static_cast<uint32_t>(std::min<uint64_t>(sectors, UINT32_MAX));
  return out;
}

}  // namespace cdimage
