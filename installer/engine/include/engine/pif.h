#pragma once

// The program-information file that starts the game from its install directory under
// Windows 95: a fixed 967-byte image with three fields filled in (program file, start-up
// directory, icon file).

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kPifBytes = 967;
using PifImage = std::array<uint8_t, kPifBytes>;

inline constexpr std::size_t kPifProgramOffset = 0x024;
inline constexpr std::size_t kPifProgramField = 63;
inline constexpr std::size_t kPifStartDirectoryOffset = 0x065;
inline constexpr std::size_t kPifStartDirectoryField = 64;
inline constexpr std::size_t kPifIconOffset = 0x273;
inline constexpr std::size_t kPifIconField = 80;

// The template with all three fields empty.
const PifImage& pifTemplate();

// The image in memory that WritePif writes; fillPif fills it for an install directory.
extern PifImage pifImage;
// False, leaving the image as it was, when a path does not fit its field with its terminating
// zero (program file 62 characters, start-up directory 63, icon file 79).
bool fillPif(std::string_view installDirectory);
