#pragma once

// Building destination paths and keeping them inside the destination.

#include <string_view>

#include "base/fixed_text.h"

inline constexpr int kDosPathChars = 159;
using DosPathText = base::FixedText<kDosPathChars>;

// The drive number (1 = A:) of a path that begins with a drive letter and a colon, else 0.
int driveNumberOf(std::string_view path);

// True for a bare drive root such as C:\ (3 characters).
bool isDriveRoot(std::string_view directory);

// `directory`, one backslash, `name`: no backslash is added after a drive root or after a
// directory that already ends in one, so C:\ and GAME give C:\GAME, not C:\\GAME. False when
// the result had to be cut.
bool joinDosPath(DosPathText& out, std::string_view directory, std::string_view name);

// True when a name that is meant to stay below the destination would leave it: a ".."
// component, a drive, or a leading backslash or slash.
bool leavesDestination(std::string_view relativeName);

// `directory`, one backslash and `name`, a name that the CD supplies for a file the installer
// writes into that directory; a name that would leave it is the stop below, with `origin`
// saying where the name comes from.
void joinInside(DosPathText& out, std::string_view directory, std::string_view name,
                std::string_view origin);

// The stop for such a name: ShutDown, a message naming the name, where it comes from and the
// destination, exit code 255.
[[noreturn]] void refuseOutsideName(std::string_view name, std::string_view origin,
                                    std::string_view destination);
