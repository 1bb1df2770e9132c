/*
 * Turns command-line text into compression settings in two stages. spellShortOptions rewrites the
 * short forms in argv before the shared parser sees them, and readCodecOptions then maps the
 * parsed options onto a CodecOptions. An option that was not given leaves its field alone, so the
 * caller's defaults stand; the first bad value ends the reading, when earlier fields may already
 * be set.
 */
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
  // A set and a map hold a name once, so a sum above 1 means different spellings: "-3 --best"
  // gives 1 + 0 + 1 = 2 and is refused, rather than one of them silently winning.
  const int levelsGiven = int(args.values.count("level")) + int(args.flags.count("fast")) +
                          int(args.flags.count("best"));
  if (levelsGiven > 1) return "give one compression level: -1 to -9, --fast or --best";
  if (args.flags.count("fast")) options.level = dcl::kFastestLevel;
  if (args.flags.count("best")) options.level = dcl::kBestLevel;
  if (args.values.count("level")) {
    auto level = tools::parseInt(args.value("level"), dcl::kFastestLevel, dcl::kBestLevel,
                                 "the compression level");
    if (!level) return level.error().message;
    options.level = level.value();
  }
  if (args.values.count("threads")) {
    auto threads = tools::parseInt(args.value("threads"), 0, kMostThreads, "the thread count");
    if (!threads) return threads.error().message;
    options.threads = threads.value();
  }
  return std::nullopt;
}

std::vector<std::string> spellShortOptions(int argc, char** argv) {
  std::vector<std::string> spelt(argv, argv + argc);
  for (std::size_t i = 1; i < spelt.size(); ++i) {
    // What follows "--" is positional, so a file named "-9" there keeps its name.
    if (spelt[i] == "--") break;
    const std::string& a = spelt[i];
    // Exactly one digit from 1 to 9: "-6" becomes "--level=6", while "-0" and "-12" pass through
    // unchanged.
    if (a.size() == 2 && a[0] == '-' && a[1] >= '1' && a[1] <= '9') {
      spelt[i] = "--level=" + a.substr(1);
    } else if (a == "-T") {
      // The number stays behind as the next argument, for the parser to take as the value.
      spelt[i] = "--threads";
    } else if (a.size() > 2 && a.compare(0, 2, "-T") == 0) {
      spelt[i] = "--threads=" + a.substr(2);
    }
  }
  return spelt;
}

}  // namespace arctool
