#pragma once

// The installation run: directories, settings file, copying and expansion with progress,
// shortcuts.

#include <cstdint>

#include "engine/ui.h"

// Plain files move in blocks of this size; every chunk of an archive member but the last
// expands to it.
inline constexpr uint32_t kCopyBlockBytes = 262144;
inline constexpr uint32_t kCopyBufferBytes = 262400;

// The run under way: its numbers, which the screens show, and its copy buffer.
struct InstallRun {
  InstallProgress progress;
  uint8_t* copyBuffer = nullptr;
};
extern InstallRun installRun;

// 1 while the run may go on; 0 once the user confirmed the quit dialog during copying.
extern int continueFlag;

// Both arguments are variable names. 1 when the run took place (also when the user stopped it),
// 0 when the destination directory cannot be created.
int InstallFiles(const char* typeVariable, const char* pathVariable);

// One plain line of the file list ("pattern subdir\"): every ordinary file the pattern finds
// that is not excluded is copied to destination\subdir\.
void CopyPlainLine(const char* line, const char* destination);
// One file found by CopyPlainLine, in blocks of 262,144 bytes with the progress frame after
// each; the destination gets the source's time and date. An unchanged destination is skipped.
void CopyFile(const char* name, const char* sourcePattern, const char* destinationSubdirectory,
              const char* destination);

// One "#archive pattern" line: every member the pattern selects is expanded below the
// destination (members of the archive's root directory straight into it, the others into
// destination\directory).
void ExtractArchiveLine(const char* line, const char* destination);
// One archive entry of the archive in memory, expanded chunk by chunk into targetDirectory.
void ExtractMember(int entryIndex, int32_t archiveHandle, const char* targetDirectory);
// Makes the archive code's stops go through ShutDown, like every other stop of the installer.
void useInstallerArchiveStops();

void resetInstallFilesForTest();
