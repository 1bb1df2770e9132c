#pragma once

// Images: a 12-byte header (width at offset 4, height at offset 6, both little-endian words)
// followed by width x height palette indices, row after row. Colour 0 is transparent for
// imgDrawMasked.

#include <cstdint>

inline constexpr uint32_t kImgHeaderBytes = 12;

int32_t imgWidth(const uint8_t* image);
int32_t imgHeight(const uint8_t* image);

// Copies the image to the frame with its top-left pixel at (x, y), clipped to clipRect.
void imgDraw(int32_t x, int32_t y, const uint8_t* image);
// The same, but source pixels of value 0 leave the frame as it is.
void imgDrawMasked(int32_t x, int32_t y, const uint8_t* image);
// True when a loaded block of sizeBytes holds the header and every pixel that it promises. The
// installer's image loader calls it after dosLoadFile so that a short file is never drawn.
bool imgValidate(const uint8_t* image, uint32_t sizeBytes);
