#pragma once

// Shows a plain text file of the CD in the box the script's Box keys give, scrolled line by line
// with LineDown, LineUp and EXIT or the cursor keys.

#include <cstdint>

void ViewTextFile(const char* fileName);

// A line wider than the box is cut, but never to fewer characters than this.
inline constexpr int32_t kMinViewerCut = 20;

// How many characters of `line` (a stored line, line end included) the viewer shows in a box
// `boxWidth` pixels wide with the current font: all of them when the whole line is narrower
// than the box, otherwise the longest prefix narrower than the box, at least kMinViewerCut.
int32_t viewerLineCharacters(const char* line, int32_t boxWidth);
