// The files on the CD: what the settings, the install types, VIEW and EXEC name, and the
// file lists and text files found there.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/io.h"
#include "archive/member_table.h"
#include "checks.h"
#include "scriptcheck/script_text.h"

namespace scriptcheck {

namespace {

constexpr std::size_t kExecPathChars = 79;
constexpr int kMaxExclusions = 150;
constexpr std::size_t kExclusionChars = 149;

// Whether the file is on the CD; reports it when it is not, as `before` + the path + `after`.
// A path to another drive is not looked for and counts as not found, without a finding.
bool needFile(CheckContext& ctx, int row, const std::string& dosPath, const std::string& before,
              const std::string& after) {
  const CdFiles::Found found = ctx.cd->find(dosPath);
  if (found.where == CdFiles::Where::kElsewhere) return false;
  if (found.where == CdFiles::Where::kFound && !found.directory) return true;
  ctx.error(row, before + q(dosPath) + after);
  return false;
}

// Whether the member pattern of an archive line selects anything: the installer counts and
// expands what it selects and says nothing when that is no member at all.
void checkArchiveSelection(CheckContext& ctx, const std::string& listPath, int number,
                           const std::string& archivePath, const std::string& hostPath,
                           const std::string& memberPattern) {
  const auto bytes = ctx.cd->read(hostPath);
  if (!bytes) {
    ctx.findings.error(hostPath, 0, "cannot be read");
    return;
  }
  archive::MemoryInput input(*bytes);
  const auto directory = archive::readArchiveDirectory(input, archivePath);
  if (!directory) {
    // The installer reads the same tables with the same checks and stops on a fault.
    ctx.findings.error(listPath, number,
                       "the data archive cannot be read (" + directory.error().message +
                           "): the installer stops there");
    return;
  }
  const archive::MemberPattern pattern = archive::splitMemberPattern(memberPattern);
  const int index = archive::findDirectory(directory->directories, pattern.directory.view());
  if (index < 0) {
    ctx.findings.warning(listPath, number,
                         "the data archive " + q(archivePath) + " has no directory " +
                             q(pattern.directory.view()) + ": the line installs nothing");
    return;
  }
  for (const archive::ArchiveEntry& e : directory->entries) {
    if (e.directoryIndex == static_cast<uint32_t>(index) &&
        archive::matchMemberName(pattern.name.view(), e.name.view())) {
      return;
    }
  }
  ctx.findings.warning(listPath, number,
                       "no member of directory " + q(pattern.directory.view()) +
                           " of the data archive " + q(archivePath) + " matches " +
                           q(pattern.name.view()) + ": the line installs nothing");
}

void checkViewerFile(CheckContext& ctx, const std::string& hostPath) {
  const auto bytes = ctx.cd->read(hostPath);
  if (!bytes) {
    ctx.findings.error(hostPath, 0, "cannot be read");
    return;
  }
  splitLines(*bytes, LineEnds::kCrLf, TextKind::kViewerFile, hostPath, ctx.findings);
}

// A file list as the engine reads it: LF or CR LF line ends, 158 characters a line, and the
// last character of every line taken for its line end.
void checkFileList(CheckContext& ctx, const std::string& hostPath) {
  const auto bytes = ctx.cd->read(hostPath);
  if (!bytes) {
    ctx.findings.error(hostPath, 0, "cannot be read");
    return;
  }
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t b : *bytes) {
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(b == '\t' ? ' ' : static_cast<char>(b));
    }
  }
  if (!line.empty()) {
    ctx.findings.warning(
        hostPath, static_cast<int>(lines.size()) + 1,
        "the last line has no line end: the installer takes its last character for "
        "one and drops it");
    line.pop_back();
    lines.push_back(line);
  }
  int exclusions = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int number = static_cast<int>(n) + 1;
    const std::string& text = lines[n];
    if (text.size() > static_cast<std::size_t>(kLineChars)) {
      ctx.findings.warning(
          hostPath, number,
          "the line has " + std::to_string(text.size()) +
              " characters: the installer reads 158 and takes the rest for the next "
              "line");
    }
    if (text.empty()) continue;
    if (text[0] == '~') continue;
    if (text[0] == '!') {
      if (++exclusions == kMaxExclusions + 1) {
        ctx.findings.error(hostPath, number,
                           "more than " + std::to_string(kMaxExclusions) +
                               " names on \"!\" lines: the installer keeps the first " +
                               std::to_string(kMaxExclusions));
      }
      if (text.size() - 1 > kExclusionChars) {
        ctx.findings.error(hostPath, number,
                           "the name is " + std::to_string(text.size() - 1) +
                               " characters long; the installer keeps the first " +
                               std::to_string(kExclusionChars));
      }
      continue;
    }
    if (text[0] == '#') {
      const std::string archive = firstWord(text.substr(1));
      if (archive.empty()) {
        ctx.findings.error(hostPath, number,
                           "the archive line has no archive name right after \"#\"");
        continue;
      }
      const CdFiles::Found found = ctx.cd->find(archive);
      if (found.where == CdFiles::Where::kMissing || found.directory) {
        ctx.findings.error(
            hostPath, number,
            "the data archive " + q(archive) +
                " is not on the CD: the installer stops with \"DOS: File not found\"");
      } else if (found.where == CdFiles::Where::kFound) {
        // The member pattern follows the blanks after the archive's name.
        const std::size_t rest = text.find_first_not_of(' ', 1 + archive.size());
        const std::string pattern =
            rest == std::string::npos ? std::string() : firstWord(text.substr(rest));
        checkArchiveSelection(ctx, hostPath, number, archive, found.hostPath, pattern);
      }
      continue;
    }
    const std::string pattern = firstWord(text);
    bool elsewhere = false;
    if (!pattern.empty() && ctx.cd->match(pattern, &elsewhere).empty() && !elsewhere) {
      ctx.findings.warning(hostPath, number,
                           "no file on the CD matches " + q(pattern) + ": the line copies nothing");
    }
  }
}

}  // namespace

void checkCdFiles(CheckContext& ctx) {
  const std::string data = ctx.settingValue("datafiles=");
  const int dataRow = ctx.settingLine("datafiles=");
  bool dataOnCd = dataRow >= 0;
  if (dataOnCd && !data.empty()) {
    const std::string dir = isDirectorySeparator(data.back()) && data.size() > 1
                                ? data.substr(0, data.size() - 1)
                                : data;
    const CdFiles::Found found = ctx.cd->find(dir);
    if (found.where == CdFiles::Where::kElsewhere) {
      dataOnCd = false;
    } else if (found.where == CdFiles::Where::kMissing || !found.directory) {
      ctx.error(dataRow,
                "the data directory " + q(data) + " is not on the CD (" + ctx.cd->root() + ")");
      dataOnCd = false;
    }
  }
  if (dataOnCd) {
    // The loads put a backslash between the directory and the name; the images are first
    // tested under the two joined as they stand.
    const std::string loadDir =
        !data.empty() && isDirectorySeparator(data.back()) ? data : data + "\\";
    const std::string notThere = " is not on the CD: the installer stops at start-up";
    needFile(ctx, ctx.settingLine("palette  ="), loadDir + ctx.settingValue("palette  ="),
             "the palette file ", notThere);
    // Without its backslash the directory already has its finding, which names the
    // joined path; every name joined the same way would only repeat it.
    const bool joinable = data.empty() || isDirectorySeparator(data.back());
    if (joinable) {
      needFile(ctx, dataRow, data + "pointer.img", "the pointer image ", notThere);
      needFile(ctx, ctx.settingLine("bitmap   ="), data + ctx.settingValue("bitmap   ="),
               "the background image ", notThere);
    }
    if (const int fontRow = ctx.settingLine("Font     ="); fontRow >= 0) {
      char name[32];
      std::snprintf(name, sizeof name, "font%04d.fnt",
                    static_cast<int16_t>(readNumber(ctx.settingValue("Font     =")).value));
      needFile(ctx, fontRow, loadDir + name, "the font file ", notThere);
    }
    for (const InstallType& t : ctx.types) {
      if (t.listFile.empty() || !joinable) continue;
      const std::string list = data + t.listFile;
      if (needFile(ctx, t.row, list, "the file list ",
                   " of install type " + q(t.name) +
                       " is not on the CD: the installation would copy nothing")) {
        checkFileList(ctx, ctx.cd->find(list).hostPath);
      }
    }
  }
  for (const Item& item : ctx.items) {
    if (item.word == "VIEW" && !item.args[0].empty()) {
      if (needFile(ctx, item.row, item.args[0], "VIEW shows ",
                   ", which is not on the CD: the installer stops there")) {
        checkViewerFile(ctx, ctx.cd->find(item.args[0]).hostPath);
      }
    } else if (item.word == "EXEC" && !item.args[1].empty()) {
      const Variable* dir = ctx.findVariable(item.args[0]);
      std::string path = (dir != nullptr ? dir->value : std::string()) + "\\" + item.args[1];
      if (path.size() > kExecPathChars) {
        ctx.error(item.row, "the program path " + q(path) + " is " + std::to_string(path.size()) +
                                " characters long; EXEC keeps the first " +
                                std::to_string(kExecPathChars));
        path.resize(kExecPathChars);
      }
      const CdFiles::Found found = ctx.cd->find(path);
      if (found.where == CdFiles::Where::kMissing || found.directory) {
        ctx.warning(item.row, "EXEC starts " + q(path) +
                                  ", which is not on the CD: the installer shows the dialog "
                                  "\"information\" instead");
      }
    }
  }
}

}  // namespace scriptcheck
