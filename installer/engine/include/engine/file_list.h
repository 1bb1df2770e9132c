#pragma once

// File lists of install types and the space they stand for.
//
// A list is a text file, one entry a line, decided by the first character:
//   ~dir            a directory made below the destination (ignored while measuring)
//   !name           a file name that plain lines do not copy (the exclusion list)
//   #archive pat x  members of a data archive that pat selects (x is read and not used)
//   pattern sub     files of the current directory matching pattern, copied to dest\sub (sub
//                   empty or ending in a backslash)
// Lines of fewer than two characters, line end included, are empty.

#include <array>
#include <cstdint>

#include "base/fixed_text.h"

inline constexpr int kMaxExcludedNames = 150;
inline constexpr int kExcludedNameChars = 149;

struct ExclusionList {
  std::array<base::FixedText<kExcludedNameChars>, kMaxExcludedNames> names;
  int count = 0;
};
// Filled by every measuring pass; the copy pass relies on the list of the pass that started it.
extern ExclusionList exclusionList;

// Bytes the list stands for (plain files OR-ed with the allocation mask, archive members exact);
// rebuilds the exclusion list. 0 for a list that cannot be opened.
uint32_t MeasureFileList(const char* listPath);
// True when the part of `name` after its last backslash is on the exclusion list, ignoring case.
bool IsExcluded(const char* name);
// The bytes of the files that the installer writes itself on `drive` (1 = A:) for an
// installation into `destination`: the settings files, the shortcuts and the location file,
// each OR-ed with the allocation mask.
uint32_t InstallerFilesBytes(const char* destination, int32_t drive);
// 1 when the installation named by the two variables fits on its destination drive, the
// installer's own files included.
int CheckFreeSpace(const char* typeVariable, const char* pathVariable);

// The path of an install type's file list: the data directory followed directly by the type's
// list-file name. Empty when the type variable's value names no install type.
void installTypeListPath(const char* typeVariable, base::FixedText<159>& out);

void resetFileListForTest();
