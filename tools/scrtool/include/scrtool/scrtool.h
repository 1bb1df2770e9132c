#pragma once

// scrtool's work: scrambling a plain installer script into the form `install` reads, and back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/expected.h"

namespace scrtool {

enum class Direction { kScramble, kUnscramble };

// Applies the scrambler with the key built from `phrase`. Fails when the phrase cannot make a
// key (it must be letters a-z, A-Z and digits, not only 'a').
base::Status transform(std::vector<uint8_t>& bytes, Direction direction, const std::string& phrase);

// The number of line feeds that no carriage return comes before. The installer ends a line only
// at a carriage return, so the lines these end run on into the next.
std::size_t countBareLineFeeds(const std::vector<uint8_t>& bytes);

// Puts a carriage return before every line feed that has none.
std::vector<uint8_t> withCrLf(const std::vector<uint8_t>& bytes);

// The key phrase of the [installer] section of the machine configuration.
base::Expected<std::string> configuredKeyPhrase();

}  // namespace scrtool
