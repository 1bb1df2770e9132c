#include "codec_options.h"

namespace arctool {

std::optional<std::string> readCodecOptions(const tools::Args& args, CodecOptions& options) {
  if (args.has("mode")) {
    const std::string value = args.value("mode");
    if (value == "binary") {
      options.mode = dcl::LiteralMode::kBinary;
    } else if (value == "ascii") {
      options.mode = dcl::LiteralMode::kAscii;
    } else {
      return "--mode must be binary or ascii, not \"" + value + "\"";
    }
  }
  if (args.has("dict")) {
    const std::string value = args.value("dict");
    if (value == "1024") {
      options.dictionary = dcl::DictionarySize::k1024;
    } else if (value == "2048") {
      options.dictionary = dcl::DictionarySize::k2048;
    } else if (value == "4096") {
      options.dictionary = dcl::DictionarySize::k4096;
    } else {
      return "--dict must be 1024, 2048 or 4096, not \"" + value + "\"";
    }
  }
  return std::nullopt;
}

}  // namespace arctool
