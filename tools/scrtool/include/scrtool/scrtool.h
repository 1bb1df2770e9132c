#pragma once

// scrtool's work: scrambling a plain installer script into the form `install` reads, and back.

#include <cstdint>
#include <string>
#include <vector>

#include "base/expected.h"

namespace scrtool {

enum class Direction { kScramble, kUnscramble };

// Applies the scrambler with the key built from `phrase`. Fails when the phrase cannot make a
// key (it must be letters a-z, A-Z and digits, not only 'a').
base::Status transform(std::vector<uint8_t>& bytes, Direction direction, const std::string& phrase);

// Reads a whole file, or standard input for "-".
base::Expected<std::vector<uint8_t>> readInput(const std::string& name);
// Writes a whole file through a temporary file in the same directory renamed into place, so a
// failure leaves no half-written output; "-" is standard output.
base::Status writeOutput(const std::string& name, const std::vector<uint8_t>& bytes);

// The whole command line; returns the exit code (0 done, 1 failed, 2 bad usage).
int run(int argc, char** argv);

}  // namespace scrtool
