/*
 * Unpacks the members that an archive line of the file list selects. ExtractArchiveLine opens the
 * archive, loads its directory into the shared archiveState, checks the selected names and then
 * calls ExtractMember for each of them. ExtractMember expands one member chunk by chunk and feeds
 * the progress display. continueFlag ends both loops when the user cancels.
 */
#include <string>

#include "engine/archive_expansion.h"
#include "engine/archive_loading.h"
#include "engine/destination_path.h"
#include "engine/install_files.h"
#include "engine/list_lines.h"
#include "engine/make_directories.h"
#include "engine/stops.h"
#include "engine/ui.h"
#include "screenlib/dos.h"
#include "script/script.h"
#include "script/shutdown.h"
#include "script/values.h"

// Both the measuring and the extracting of archives call this before they open one. The handler
// takes the message first and the code second, and stopInstaller wants them the other way round.
void useInstallerArchiveStops() {
  archiveSetStopHandler(
      [](const char* message, int code) { stopInstaller(code, "%s\r\n", message); });
}

// Reads the entry from archiveState, so the directory of this same archive has to be loaded
// already, and the target directory has to exist.
void ExtractMember(int entryIndex, int32_t archiveHandle, const char* targetDirectory) {
  const archive::ArchiveEntry& entry = archiveState.entries[static_cast<std::size_t>(entryIndex)];
  InstallProgress& progress = installRun.progress;
  progress.fileSize = entry.expandedSize;
  progress.fileBytes = 0;

  DosPathText outputPath;
  joinDosPath(outputPath, targetDirectory, entry.name.view());
  const int32_t output = dosCreateFile(outputPath.c_str());
  progress.currentName.assign(entry.name.view());

  ArchiveMemberReader reader(archiveHandle, static_cast<uint32_t>(entryIndex));
  // Starts at a full block so that the loop is entered. A chunk smaller than kCopyBlockBytes is
  // taken as the last one; a member that fills its last block exactly is ended by kEnd or an empty
  // chunk on the next turn.
  uint32_t lastOutput = kCopyBlockBytes;
  while (lastOutput == kCopyBlockBytes && continueFlag == 1) {
    engineUi().startExpandFrame();
    const ArchiveMemberReader::Step step = reader.next();
    if (step != ArchiveMemberReader::Step::kChunk) {
      if (step == ArchiveMemberReader::Step::kEnd) break;
      // What was expanded before the damage is not the member: it must not pass for it.
      dosClose(output);
      dosDelete(outputPath.c_str());
      stopInstaller(255, "\n\aERROR: %s\n", reader.error().c_str());
    }
    lastOutput = reader.size();
    if (lastOutput > 0 && dosWrite(output, reader.data(), lastOutput) != lastOutput) {
      stopDiskFull();
    }
    // Counts expanded bytes, in step with fileSize, which is the expanded size.
    progress.installedBytes += lastOutput;
    progress.fileBytes += lastOutput;
    if (engineUi().finishExpandFrame(progress)) continueFlag = 0;
  }
  dosClose(output);
}

void ExtractArchiveLine(const char* line, const char* destination) {
  useInstallerArchiveStops();
  std::string_view rest = lineBody(line);
  // Drops the "#" that marks an archive line.
  rest.remove_prefix(rest.empty() ? 0 : 1);
  const base::FixedText<49> archiveName(takeToken(rest));
  const base::FixedText<49> memberPattern(takeToken(rest));
  const base::FixedText<49> unused(takeToken(rest));

  base::FixedText<79> directoryPart;
  base::FixedText<19> namePart;
  SplitMemberPattern(memberPattern.c_str(), directoryPart, namePart);
  // Refused before the archive is even opened.
  if (leavesDestination(directoryPart.view())) {
    refuseOutsideName(directoryPart.view(),
                      std::string("The archive line for ") + archiveName.c_str(), destination);
  }

  const int32_t handle = OpenArchive(archiveName.c_str());
  LoadArchiveDirectory(handle);
  const int32_t directoryIndex = findArchiveDirectory(directoryPart.c_str());
  // A line whose directory is not in the archive installs nothing and lets the list go on.
  if (directoryIndex < 0) {
    CloseArchive(handle);
    return;
  }

  // A member is chosen when it lies directly in the directory of the line and its name fits the
  // pattern. The same test serves the check and the extraction, so both see the same members.
  auto selected = [&](uint32_t i) {
    const archive::ArchiveEntry& e = archiveState.entries[i];
    return e.directoryIndex == static_cast<uint32_t>(directoryIndex) &&
           MatchMemberName(namePart.c_str(), e.name.c_str());
  };
  const std::string origin = std::string("The archive ") + archiveName.c_str();
  // The root directory's members go straight into the destination; every other directory's
  // into the directory of its own name below it, once.
  DosPathText target(destination);
  if (directoryIndex != 0) {
    const std::string_view name = archiveState.directoryNames[directoryIndex].view();
    if (leavesDestination(name)) refuseOutsideName(name, origin, destination);
    joinDosPath(target, destination, name);
  }
  // Goes over the selected names before anything is made or unpacked, so one bad name stops the
  // line with none of its members written.
  for (uint32_t i = 0; i < archiveState.entryCount; ++i) {
    if (selected(i) && leavesDestination(archiveState.entries[i].name.view())) {
      refuseOutsideName(archiveState.entries[i].name.view(), origin, destination);
    }
  }
  if (directoryIndex != 0) MakeDirectories(target.c_str());

  for (uint32_t i = 0; i < archiveState.entryCount && continueFlag == 1; ++i) {
    // The archive stays open through the loop because ExtractMember reads from this handle.
    if (selected(i)) ExtractMember(static_cast<int>(i), handle, target.c_str());
  }
  CloseArchive(handle);
}
