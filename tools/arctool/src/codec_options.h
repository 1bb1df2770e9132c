#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dcl/implode.h"
#include "tools/cli.h"

namespace arctool {

struct CodecOptions {
  dcl::LiteralMode mode = dcl::LiteralMode::kBinary;
  dcl::DictionarySize dictionary = dcl::DictionarySize::k4096;
  int level = dcl::kDefaultLevel;
};

// --mode, --dict and the level (-1 to -9, --fast, --best) of create and implode; the message
// when a value is not one of theirs.
std::optional<std::string> readCodecOptions(const tools::Args& args, CodecOptions& options);

// gzip's level options as the common parser reads options: "-N" becomes "--level=N". Other
// arguments stay as they are, so "-" (standard input or output) is still a name.
std::vector<std::string> spellLevelOptions(int argc, char** argv);

}  // namespace arctool
