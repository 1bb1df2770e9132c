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
  int threads = dcl::kAllHardwareThreads;
};

// --mode, --dict, the level (-1 to -9, --fast, --best) and the thread count (-T, --threads) of
// create and implode; the message when a value is not one of theirs.
std::optional<std::string> readCodecOptions(const tools::Args& args, CodecOptions& options);

// The short options as the common parser reads options: gzip's "-N" becomes "--level=N", and
// "-T N" or "-TN" (as xz and zstd spell the thread count) "--threads N" or "--threads=N". Other
// arguments stay as they are, so "-" (standard input or output) is still a name.
std::vector<std::string> spellShortOptions(int argc, char** argv);

// The most threads --threads takes.
inline constexpr int kMostThreads = 1024;

}  // namespace arctool
