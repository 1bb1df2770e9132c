#pragma once

// Building destination paths and keeping them inside the destination.

#include <string_view>

#include "base/fixed_text.h"

inline constexpr int kDosPathChars = 159;
using DosPathText = base::FixedText<kDosPathChars>;

// True for a bare drive root such as C:\ (3 characters).
bool isDriveRoot(std::string_view directory);

// `directory`, one backslash, `name`: no backslash is added after a drive root or after a
// directory that already ends in one, so C:\ and GAME give C:\GAME, not C:\\GAME. False when
// the result had to be cut.
bool joinDosPath(DosPathText& out, std::string_view directory, std::string_view name);

// True when a name that is meant to stay below the destination would leave it: a ".."
// component, a drive, or a leading backslash or slash.
bool leavesDestination(std::string_view relativeName);

// The stop for such a name: ShutDown, a message naming the name, where it comes from and the
// destination, exit code 255.
[[noreturn]] void refuseOutsideName(std::string_view name, std::string_view origin,
                                    std::string_view destination);
