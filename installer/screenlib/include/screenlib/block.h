#pragma once

// Rectangles moved between the frame and memory whose rows are w bytes long followed by a
// skip, so the memory's row stride is w + skip. Clipping keeps that stride: only the visible
// part moves, and it moves to and from the same places in memory.

#include <cstdint>

void blockGet(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* dest, int32_t destSkip);
void blockPut(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* src, int32_t srcSkip);
