/*
 * Decides by time, date and size, never by contents, whether an installed file matches its source,
 * and adds a skipped file's whole size to the progress.
 */
#include "engine/unchanged_files.h"

#include "engine/install_files.h"
#include "engine/ui.h"
#include "screenlib/dos.h"

bool isUnchanged(const char* destinationPath, uint32_t sourceTime, uint32_t sourceDate,
                 uint32_t sourceSize) {
  if (dosFileMissing(destinationPath) == 1) return false;
  const int32_t handle = dosOpen(destinationPath);
  if (handle == 0) return false;
  uint32_t time = 0;
  uint32_t date = 0;
  dosGetFileTime(handle, &time, &date);
  dosClose(handle);
  const uint32_t size = dosFileSize(destinationPath);
  return time == sourceTime && date == sourceDate && size == sourceSize;
}

// Closes the source handle, so the caller must not use it afterwards.
void skipUnchangedFile(int32_t sourceHandle, uint32_t sourceSize) {
  InstallProgress& progress = installRun.progress;
  progress.installedBytes += sourceSize;
  progress.fileBytes += sourceSize;
  engineUi().showUnchangedFrame(progress);
  dosClose(sourceHandle);
}
