#pragma once

// What the Windows side needs after an installation: the game's PIF on the current user's
// desktop, on the Windows desktop and in the install directory, and the location file
// WINDIR\tarnix.dat that holds the install directory. Under plain DOS (no WINDIR) nothing.

#include <cstdint>
#include <string_view>

void WriteShortcuts(const char* installDirectory);
// Writes the PIF image to `path` when the directory part of the path exists. A file that
// cannot be created or written whole stops the program (exit code 255); the location file of
// an earlier installation is replaced only by a new one written whole.
void WritePif(const char* path);

// The bytes that WriteShortcuts will write on `drive` (1 = A:) for `installDirectory`, each
// file's size OR-ed with the allocation mask, as the space check counts them.
uint32_t shortcutsBytes(std::string_view installDirectory, int drive);

// The name of the current Windows 95 user in the bytes of "system.dat": the bytes after the
// value name "Current User", as many as the low byte of the record's data length (the byte two
// places before the name) gives, at most 159. Empty when the value is not there.
std::string_view findCurrentUser(std::string_view registry);
