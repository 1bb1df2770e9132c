#pragma once

// How the installer stops: ShutDown puts the machine back as it was found, and every fatal
// stop of the installer's own code calls it before its message so the message is shown on the
// text screen.

#include <cstdint>

// Restores the text screen and the machine state; correct at any stage of start-up, since each
// step undoes only what was done.
void ShutDown();

// ShutDown, then the message on the text console, then the end of the program.
[[noreturn]] void stopInstaller(int exitCode, const char* format, ...)
    __attribute__((format(__printf__, 2, 3)));

// Memory that the program cannot do without: when it is short the program stops.
void* AllocateOrExit(uint32_t size);

// Loads an image named inside the load directory (the directory text followed directly by the
// name); a missing or damaged image stops the program.
uint8_t* LoadImageFile(const char* name, uint8_t* destination);

// Changes the current directory and, when the path names a drive, the current drive.
// 1 on success, 0 on failure.
int ChangeDirectory(const char* path);

// The current directory with its drive, as the run-time library gives it ("D:\", "C:\GAME").
void getCurrentDirectory(char* out, int capacity);
