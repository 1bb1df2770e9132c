#pragma once

// The program-information file that starts the game from its install directory under
// Windows 95: a fixed 967-byte image with three fields filled in (program file, start-up
// directory, icon file).

#include <cstdint>
#include <string_view>

#include "machine/pif_format.h"

inline constexpr std::size_t kPifBytes = machine::pif::kFileBytes;
using PifImage = machine::pif::Image;

inline constexpr std::size_t kPifProgramOffset = machine::pif::kProgram.offset;
inline constexpr std::size_t kPifProgramField = machine::pif::kProgram.bytes;
inline constexpr std::size_t kPifStartDirectoryOffset = machine::pif::kStartDirectory.offset;
inline constexpr std::size_t kPifStartDirectoryField = machine::pif::kStartDirectory.bytes;
inline constexpr std::size_t kPifIconOffset = machine::pif::kIcon.offset;
inline constexpr std::size_t kPifIconField = machine::pif::kIcon.bytes;

// The template with all three fields empty.
const PifImage& pifTemplate();

// The image in memory that WritePif writes; fillPif fills it for an install directory.
extern PifImage pifImage;
// False, leaving the image as it was, when a path does not fit its field with its terminating
// zero (program file 62 characters, start-up directory 63, icon file 79).
bool fillPif(std::string_view installDirectory);
