#pragma once

// Files and drives for the installer: whole-file loads from the load directory, open and create
// calls that stop the program when they fail, plain handle I/O and drive queries.
//
// Stops print through the console and end the program: "DOS: File not found: ",
// "DOS: Error creating file: ", "DOS: Out of memory loading file: " (exit code 1), after the
// text screen and the keyboard are given back.

#include <cstdint>

#include "base/fixed_text.h"

// The directory of fonts, images and the palette ("datafiles=" of the script). Loads join it
// and the name with one backslash.
extern base::FixedText<80> dosLoadDirectory;
// The full path of the last load, cut to 80 characters; fatal messages print it.
extern base::FixedText<80> dosLoadPath;
// Bytes read by the last dosLoadFile.
extern uint32_t dosLoadedBytes;

void dosSetLoadDirectory(const char* directory);

// Loads a file from the load directory whole into dest, or into a new block of the file's size
// when dest is null (release it with dosFreeBlock). A dest smaller than the file must not be
// passed: the read is not bounded by it.
uint8_t* dosLoadFile(const char* name, uint8_t* dest);
void dosFreeBlock(uint8_t* block);
// Open for reading / create with normal attributes; the handle, or a stop.
int32_t dosOpenFile(const char* name);
int32_t dosCreateFile(const char* name);
// Size in bytes; a missing file stops the program.
uint32_t dosFileSize(const char* name);

// 0 when the file opens for reading, 1 when not.
int32_t dosFileMissing(const char* name);
// One read; the count read (0 on failure).
uint32_t dosReadFile(void* buf, uint32_t len, int32_t handle);
// Writes in pieces of 32,768 bytes; 0 when the last piece went without error, 1 when not.
int32_t dosWriteFile(const void* buf, uint32_t len, int32_t handle);
void dosCloseFile(int32_t handle);

// The install engine's calls. dosOpen and dosCreate return 0 on failure.
int32_t dosOpen(const char* name);
void dosClose(int32_t handle);
// The count read; a failing read stops the program after showing the DOS error code.
uint32_t dosRead(int32_t handle, void* buf, uint32_t len);
// Tries a failing write up to three times; the count written.
uint32_t dosWrite(int32_t handle, const void* buf, uint32_t len);
// Creates with the archive attribute.
int32_t dosCreate(const char* name);
// 1 when the file was deleted, 0 when not.
int32_t dosDelete(const char* name);
// DOS time and date words, widened.
void dosGetFileTime(int32_t handle, uint32_t* timeOut, uint32_t* dateOut);
void dosSetFileTime(int32_t handle, uint32_t time, uint32_t date);

// Drives: 0 the current drive, 1 A:, 2 B:, ...
// Free kilobytes; 0 for an invalid drive. The critical-error answer is 0 during the query and
// 1 afterwards.
uint32_t dosDiskFreeKB(int32_t drive);
// Bytes per cluster - 1; 0 for an invalid drive.
uint32_t dosClusterMask(int32_t drive);
// 1 for a local disk, 0 otherwise.
int32_t dosIsLocalDisk(int32_t drive);

void dosResetForTest();
