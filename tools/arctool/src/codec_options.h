#pragma once

#include <optional>
#include <string>

#include "dcl/implode.h"
#include "tools/cli.h"

namespace arctool {

struct CodecOptions {
  dcl::LiteralMode mode = dcl::LiteralMode::kBinary;
  dcl::DictionarySize dictionary = dcl::DictionarySize::k4096;
};

// --mode and --dict of create and implode; the message when a value is not one of theirs.
std::optional<std::string> readCodecOptions(const tools::Args& args, CodecOptions& options);

}  // namespace arctool
