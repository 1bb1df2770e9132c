#pragma once

// The DCL encoder as it was before it had compression levels: hash chains 32 deep and the
// cheapest path over every position. The benchmark measures the default level's output and
// speed against it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dcl/implode.h"

namespace dclbench::previous {

std::vector<uint8_t> implode(const uint8_t* data, std::size_t size, dcl::LiteralMode mode,
                             dcl::DictionarySize dictionary);

}  // namespace dclbench::previous
