#pragma once

// File lists of install types and the space they stand for.

#include <cstdint>

// Bytes the list stands for (plain files OR-ed with the allocation mask, archive members exact);
// rebuilds the exclusion list.
uint32_t MeasureFileList(const char* listPath);
bool IsExcluded(const char* name);
// 1 when the installation named by the two variables fits on its destination drive.
int CheckFreeSpace(const char* typeVariable, const char* pathVariable);
