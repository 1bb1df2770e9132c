#pragma once

// The library's work memory and the tables built with it, memory locking for interrupt-time
// code, and fixed-width decimal digits.

#include <array>
#include <cstdint>

// At least 65,536 bytes, 32-byte aligned, from workMemAlloc to workMemFree; null otherwise.
extern uint8_t* workMem;
// Word c holds c in all four bytes, for 4-byte stores of a colour.
extern std::array<uint32_t, 256> replicatedColour;
// Entry 0 is 65535 and entry n is 65535 / n, the per-pixel step of lines.
extern std::array<uint32_t, 1023> reciprocalTable;

// Allocates max(size + 32, 65536) bytes and builds both tables. Stops with
// "SYSTEM: Unable to allocate workMem." when memory is short.
void workMemAlloc(uint32_t size);
void workMemFree();

// Locks or unlocks memory for interrupt-time use; length 0 does nothing. Returns 0, or 1 after
// printing "Uh oh." on a failure (the program goes on).
int32_t lockRegion(const void* address, uint32_t length);
int32_t unlockRegion(const void* address, uint32_t length);
// For the library's own handlers: a failure stops with "SYSTEM: Unable to Lock Memory Region.".
void lockRegionOrExit(const void* address, uint32_t length);

// Writes value as exactly n digits (2..10) with leading zeros, after a '-' when negative; no
// terminator. value must be below 10 to the power n.
void numToDigits(int32_t value, char* dest, int32_t n);

// Makes every lock fail, so tests can reach the stops that a real DOS extender could cause.
void workMemFailLocksForTest(bool fail);

void workMemResetForTest();
