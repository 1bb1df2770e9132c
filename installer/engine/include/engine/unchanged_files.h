#pragma once

// An installation leaves a plain file alone when the destination already holds one with the
// same DOS time, date and size as the source.

#include <cstdint>

// True when `destinationPath` exists with exactly that time word, date word and size.
bool isUnchanged(const char* destinationPath, uint32_t sourceTime, uint32_t sourceDate,
                 uint32_t sourceSize);

// Counts the unchanged file as installed and shows the scanning frame (total bar, "SCANNING FOR
// UPDATED FILES", the percentage); closes the source. The destination is not touched.
void skipUnchangedFile(int32_t sourceHandle, uint32_t sourceSize);
