#pragma once

// The 256-colour palette: 768 bytes, red, green and blue of each entry, each 0 to 63.

#include <cstdint>

inline constexpr int32_t kPalBytes = 768;

// The palette last written by palSet or by the end of palFade. The memory stays the caller's
// and must stay valid while it is current; null before the first palSet.
extern const uint8_t* currentPalette;

// Loads a palette file from the load directory into dest, or into a new block (release it with
// dosFreeBlock) when dest is null. A file of exactly 768 bytes is used as it is; any other
// size is 8 header bytes and 256 entries of 8-bit components, shifted down to 6 bits.
uint8_t* palLoad(const char* name, uint8_t* dest);
// Waits for the start of a retrace, writes all 256 entries and makes the palette current.
void palSet(const uint8_t* palette);
// Reads the 256 hardware entries; the current palette does not change.
void palGet(uint8_t* dest);
// Fades from currentPalette to target over `steps` retraces plus one final palSet(target).
// steps == 0 changes nothing.
void palFade(const uint8_t* target, int32_t steps);

void palResetForTest();
