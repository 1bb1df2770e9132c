#pragma once

// What the image reader needs of a CUE sheet: whether a file is one at all, which BIN it names,
// the data track's sector layout and how many sectors the BIN holds, so that a missing or short
// BIN is told in words. Private to tarnix_cdimage.

#include <cstdint>
#include <string>

#include "base/expected.h"

namespace cdimage {

// A short text whose lines are all cue commands, with a FILE and a TRACK among them.
bool looksLikeCueSheet(int fd);

struct CueSheet {
  std::string binPath;            // the BIN the first FILE command names, beside the sheet
  uint32_t sectorBytes = 0;       // 2048 (MODE1/2048) or 2352 (MODE1/2352)
  uint32_t startSector = 0;       // the first track's INDEX 01
  uint32_t availableSectors = 0;  // whole sectors of the BIN from the disc's start
};

base::Expected<CueSheet> readCueSheet(const std::string& path);

}  // namespace cdimage
