/*
 * Carries out the installation: InstallFiles makes the destination, writes the settings files,
 * then walks the file list and hands each line to the directory, archive or plain-file code. Plain
 * lines go through CopyPlainLine, which expands the pattern, to CopyFile, which moves one file in
 * blocks. Progress and the copy buffer are shared through installRun, and continueFlag is the
 * common cancel signal: once it is 0, the loops end and no shortcuts are written.
 */
#include "engine/install_files.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/destination_path.h"
#include "engine/file_list.h"
#include "engine/list_lines.h"
#include "engine/make_directories.h"
#include "engine/settings_file.h"
#include "engine/shortcuts.h"
#include "engine/stops.h"
#include "engine/ui.h"
#include "engine/unchanged_files.h"
#include "pc/dos.h"
#include "screenlib/dos.h"
#include "script/script.h"
#include "script/shutdown.h"
#include "script/values.h"

int continueFlag = 1;
InstallRun installRun;

namespace {

// The rest of a "~" line, checked and made below the destination.
void makeListedDirectory(std::string_view body, const char* destination, const char* listPath) {
  const std::string_view directory = body.substr(body.empty() ? 0 : 1);
  if (leavesDestination(directory)) {
    refuseOutsideName(directory, std::string("The directory line of ") + listPath, destination);
  }
  DosPathText path;
  joinDosPath(path, destination, directory);
  MakeDirectories(path.c_str());
}

}  // namespace

void CopyPlainLine(const char* line, const char* destination) {
  std::string_view rest = lineBody(line);
  const base::FixedText<49> pattern(takeToken(rest));
  const base::FixedText<49> subdirectory(takeToken(rest));
  // Checked before the search, so a bad line stops the run even if its pattern matches no file.
  if (leavesDestination(subdirectory.view())) {
    refuseOutsideName(subdirectory.view(), std::string("The file-list line for ") + pattern.c_str(),
                      destination);
  }
  pc::dos::FindState state;
  pc::dos::FindData found;
  // The flag is tested after each file, so a cancel during a copy also ends the pattern.
  for (bool more = pc::dos::findFirst(pattern.view(), 0, state, found); more && continueFlag == 1;
       more = pc::dos::findNext(state, found)) {
    engineUi().startFile();
    if (!IsExcluded(found.name)) {
      CopyFile(found.name, pattern.c_str(), subdirectory.c_str(), destination);
    }
  }
}

// The name comes from the directory search without its path, so the source directory is taken from
// the pattern: "data\*.dat" and "A.DAT" give "data\A.DAT".
void CopyFile(const char* name, const char* sourcePattern, const char* destinationSubdirectory,
              const char* destination) {
  InstallProgress& progress = installRun.progress;
  progress.currentName.assign(name);

  DosPathText sourcePath;
  const std::string_view pattern(sourcePattern);
  const std::size_t slash = pattern.rfind('\\');
  sourcePath.assign(slash == std::string_view::npos ? std::string_view("")
                                                    : pattern.substr(0, slash + 1));
  sourcePath.append(name);

  DosPathText destinationPath;
  joinDosPath(destinationPath, destination, destinationSubdirectory);
  // The name is appended with no separator, so a subdirectory in the list has to end in a
  // backslash: "C:\GAME" and "maps\" give "C:\GAME\maps\A.DAT". An empty subdirectory works
  // because joinDosPath has already added the backslash after the destination.
  destinationPath.append(name);

  {
    // Keeps the closing backslash, which makes MakeDirectories treat the last directory like the
    // ones before it.
    DosPathText directory(destinationPath.view().substr(0, destinationPath.view().rfind('\\') + 1));
    MakeDirectories(directory.c_str());
  }

  const int32_t source = dosOpen(sourcePath.c_str());
  // An empty or short copy counted as installed would pass for the real file at the next run.
  if (source == 0) stopUnreadable(sourcePath.c_str());
  uint32_t time = 0;
  uint32_t date = 0;
  dosGetFileTime(source, &time, &date);
  // The size of the file just opened. Asked by name, it would be looked up and opened once
  // more, which for a thousand small files costs more than their bytes.
  const int64_t sourceEnd = pc::dos::seek(source, 0, pc::dos::SeekFrom::kEnd);
  // Copying reads from the current position, so the source has to go back to its start after the
  // size was taken.
  pc::dos::seek(source, 0, pc::dos::SeekFrom::kStart);
  const uint32_t sourceSize = static_cast<uint32_t>(std::max<int64_t>(sourceEnd, 0));

  // Compared before dosCreate, which would replace the very file being compared.
  if (isUnchanged(destinationPath.c_str(), time, date, sourceSize)) {
    skipUnchangedFile(source, sourceSize);
    return;
  }

  const int32_t target = dosCreate(destinationPath.c_str());
  if (target == 0) {
    dosClose(source);
    stopInstaller(1, "DOS: Error creating file: %s\r\n%s.\r\n",
                  pc::dos::printableName(destinationPath.c_str()).c_str(),
                  pc::dos::createProblem().c_str());
  }
  progress.fileSize = sourceSize;
  progress.fileBytes = 0;
  engineUi().startCopy();

  uint32_t copied = 0;
  for (;;) {
    // Tested before each block, so a cancel noticed while drawing the last frame takes effect
    // before more is read.
    if (continueFlag == 0) break;
    int error = 0;
    // The host moves the bytes itself where it can; where they come through the buffer, a write
    // that fell short is tried again from there, as for any write.
    const pc::dos::CopyCount n =
        pc::dos::copyBlock(source, target, installRun.copyBuffer, kCopyBlockBytes, &error);
    // The target is closed before it is deleted, and both happen before the stop, so no partial
    // file stays behind under the real name.
    if (n.read < 0) {
      dosClose(target);
      dosDelete(destinationPath.c_str());
      stopUnreadable(sourcePath.c_str());
    }
    if (n.read == 0) break;
    const uint32_t count = static_cast<uint32_t>(n.read);
    const uint32_t written = static_cast<uint32_t>(n.written);
    // Only the rest is retried: if 32 bytes were read and 20 written, the last 12 are written from
    // offset 20 of the buffer.
    if (written < count &&
        dosWrite(target, installRun.copyBuffer + written, count - written) != count - written) {
      stopDiskFull();
    }
    copied += count;
    progress.installedBytes += count;
    progress.fileBytes += count;
    if (engineUi().showCopyFrame(progress)) continueFlag = 0;
  }
  // After a cancel a short copy is expected, so it is not reported as an unreadable source.
  if (continueFlag == 1 && copied < sourceSize) {
    // The source ended before its own size: what was written is not the file.
    dosClose(target);
    dosDelete(destinationPath.c_str());
    stopUnreadable(sourcePath.c_str());
  }

  // Set after the last write, since writing would change the time again. A later run compares this
  // time and date with the source's.
  dosSetFileTime(target, time, date);
  dosClose(target);
  dosClose(source);
}

int InstallFiles(const char* typeVariable, const char* pathVariable) {
  engineUi().waitForRelease();
  char rememberedDirectory[128];
  getCurrentDirectory(rememberedDirectory, sizeof rememberedDirectory);

  // Makes MakeDirectories prove that a destination which is a bare root such as "C:\" can be
  // written, by making and removing a test directory there.
  probePending = 1;
  engineUi().startProgress();
  installRun.progress.installedBytes = 0;
  installRun.copyBuffer = static_cast<uint8_t*>(AllocateOrExit(kCopyBufferBytes));

  const base::FixedText<kFieldChars> destination(GetVariable(pathVariable));
  base::FixedText<159> listPath;
  installTypeListPath(typeVariable, listPath);

  // Has to come before the copying, because it also fills the exclusion list that CopyPlainLine
  // asks about. In kilobytes, the unit of totalKB.
  installRun.progress.totalKB = MeasureFileList(listPath.c_str()) >> 10;

  int result = 0;
  // A destination that cannot be made leaves the result at 0, and nothing is installed.
  if (MakeDirectories(destination.c_str()) == 1) {
    WriteSettingsFile();

    TextLineReader list;
    if (list.open(listPath.c_str())) {
      char line[kListLineBytes];
      while (continueFlag == 1 && list.next(line)) {
        // A blank line still holds its line end in line[0], so emptiness is judged by the body.
        const bool empty = lineBody(line).empty();
        if (line[0] == '~') {
          makeListedDirectory(lineBody(line), destination.c_str(), listPath.c_str());
        } else if (!empty && line[0] == '#') {
          ExtractArchiveLine(line, destination.c_str());
        } else if (!empty) {
          CopyPlainLine(line, destination.c_str());
        }
      }
      list.close();
    }
    engineUi().waitForRelease();
    // From here the result is 1 even if the user cancels; 0 stands for an unusable destination
    // only.
    result = 1;
    exitDirectory.assign(destination.view());
    if (continueFlag == 1) WriteShortcuts(destination.c_str());
  }

  // Undoes directory changes made on the way, and runs for a failed destination as well.
  ChangeDirectory(rememberedDirectory);
  std::free(installRun.copyBuffer);
  installRun.copyBuffer = nullptr;
  engineUi().waitForRelease();
  return result;
}

void resetInstallFilesForTest() {
  continueFlag = 1;
  installRun = InstallRun{};
}
