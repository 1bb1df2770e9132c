#pragma once

// explode: the decoder of the PKWARE Data Compression Library's compressed format, with the
// library's own calling convention: the decoder pulls compressed bytes through a read callback
// and pushes expanded bytes through a write callback, and keeps all of its state in a work area
// that the caller provides. It allocates nothing and never reads or writes outside the work area
// and the buffers it hands to the callbacks.
//
// Format notes (what explode() decodes):
//
//   byte 0    literal mode: 0 binary, 1 ASCII
//   byte 1    dictionary size code: 4, 5 or 6 for a dictionary of 1024, 2048 or 4096 bytes
//   byte 2..  a bit stream, read least significant bit first, of tokens:
//
//   0, literal        binary mode: the byte's 8 bits; ASCII mode: the byte's prefix code
//   1, length, distance
//                     a copy of `length` bytes from `distance` bytes back in the output
//                     (the copy may overlap what it produces: distance 1 repeats a byte)
//
//   length     a prefix code of 2 to 7 bits for one of 16 symbols, then 0 to 8 extra bits
//              added to the symbol's base: lengths 2 to 518. Length 519 (the last symbol with
//              all eight extra bits set) is the end of the stream; no distance follows it and
//              the bits after it, up to the end of the byte, are padding.
//   distance   a prefix code of 2 to 8 bits for the high six bits of (distance - 1), then its
//              low bits uncoded: 2 bits after a length of 2, otherwise as many as the dictionary
//              size code says (4, 5 or 6). So a match of length 2 reaches at most 256 bytes back,
//              any other at most the dictionary size.
//
// All prefix codes are fixed by the format. They are canonical codes, sent with every bit
// inverted and most significant bit first. The three codes are complete: every bit sequence
// begins with exactly one code.

#include <cstddef>

namespace dcl {

// The size of the work area explode() needs, the size the installer allocates for it.
inline constexpr std::size_t kExplodeWorkAreaBytes = 12596;

// Asks for up to *size bytes into buffer. Returns the number delivered and stores it in *size as
// well; 0 means the compressed input has ended. explode() does not ask again after a 0.
using ReadCallback = unsigned (*)(char* buffer, unsigned* size, void* param);

// Receives *size expanded bytes. The bytes stay valid only during the call.
using WriteCallback = void (*)(char* buffer, unsigned* size, void* param);

// Result codes of explode(). Damage to the data has a code of its own for each kind.
enum ExplodeResult : int {
  // The end-of-stream code was reached; every expanded byte has been written.
  kExplodeOk = 0,
  // Byte 0 of the stream is neither 0 nor 1. Nothing is written.
  kExplodeBadLiteralMode = 1,
  // Byte 1 of the stream is not 4, 5 or 6. Nothing is written.
  kExplodeBadDictionarySize = 2,
  // The read callback returned 0 before the end-of-stream code (an empty input included).
  kExplodeInputEnded = 3,
  // A match reaches back before the first byte of the output.
  kExplodeDistanceTooFar = 4,
  // A bit sequence that begins no code. The format's codes are complete, so no stream can
  // produce this; it keeps its number so that a caller's table of codes stays valid.
  kExplodeInvalidCode = 5,
};

// Decodes one compressed stream. workArea must point to kExplodeWorkAreaBytes bytes (any
// alignment); param is handed to both callbacks unchanged. On an error after the header, the
// bytes expanded before the damage have been written through the write callback, in order.
int explode(ReadCallback read, WriteCallback write, char* workArea, void* param);

// A short English description of a result code, for messages ("input ended early").
const char* explodeResultText(int result);

}  // namespace dcl
