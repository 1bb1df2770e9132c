#pragma once

// The scrambler of the installer script: a key phrase becomes a 168-bit key (21 bytes, K0 most
// significant), and buffers are scrambled by adding the key bytes, repeated, and unscrambled by
// subtracting them. Byte i of a buffer goes with key byte K(20 - i % 21).
//
// The phrase's characters have these values, in this order:
//   a..z  0..25
//   0..9  26..35
//   A..Z  36..61
// Files scrambled with one order read back only with the same order, so it never changes.
//
// The key phrase is not kept in the library: the caller passes it (the installer takes it from
// the machine configuration).

#include <array>
#include <cstdint>

inline constexpr int32_t kScrOff = 0;  // before the first scrInit
inline constexpr int32_t kScrOn = 1;
inline constexpr int32_t kScrStopped = 2;  // after scrOff
inline constexpr int32_t kScrKeyBytes = 21;

extern int32_t scrState;
extern std::array<uint8_t, 21> scrKey;

// Turns the scrambler on with a zero key; in state 1 it does nothing and the key stays.
void scrInit();
void scrOff();
// Builds the key from a NUL-terminated phrase. 1 on success; 0 when the scrambler is not on,
// the phrase is empty, holds a character outside the alphabet or only characters of value 0.
int32_t scrSetKey(const char* phrase);
// Subtract / add the key over len bytes. 1, or 0 without touching the buffer when the
// scrambler is not on.
int32_t scrDecode(uint8_t* buf, uint32_t len);
int32_t scrEncode(uint8_t* buf, uint32_t len);

void scrResetForTest();
