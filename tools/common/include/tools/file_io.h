#pragma once

// Whole-file reads and writes for the authoring tools. Every write goes to a temporary file
// beside the target and is renamed over it only once it is complete, so a tool that fails
// half-way never leaves a truncated output where a good one was expected.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace tools {

base::Expected<std::vector<uint8_t>> readFile(const std::string& path);
base::Status writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes);
base::Status writeTextAtomic(const std::string& path, std::string_view text);

// The same for tools that also work in a pipe: "-" names standard input or output.
base::Expected<std::vector<uint8_t>> readInput(const std::string& name);
base::Status writeOutput(const std::string& name, std::span<const uint8_t> bytes);

// The file's extension in lower case, dot included (".png"), or empty.
std::string lowerExtension(const std::string& path);

}  // namespace tools
