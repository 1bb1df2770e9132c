/*
 * Holds the tool's usage text and verb table and starts the shared command line with them. run()
 * respells the short options and passes the result to tools::runTool along with the table, whose
 * entries point at the command functions. Those commands report failed work through failure() and
 * systemError().
 */
#include "arctool/tool.h"

#include <cerrno>
#include <cstring>

#include "codec_options.h"
#include "commands.h"

namespace arctool {

namespace {

// Kept by hand: a change to the verb table below or to the defaults in CodecOptions needs the same
// change here.
constexpr const char kUsage[] =
    "Usage: arctool COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Data archives of the installation CD:\n"
    "  arctool create [--mode binary|ascii] [--dict 1024|2048|4096] [-1..-9] [-T N]\n"
    "                 TREE ARCHIVE\n"
    "      Builds ARCHIVE from the directory TREE: the files of TREE itself become the\n"
    "      members of directory \".\", each subdirectory (one level) a directory of its own.\n"
    "      Names must be DOS 8.3 names; they are stored in capitals.\n"
    "  arctool list ARCHIVE\n"
    "      Shows directory, name, size, compressed size and offset of every member.\n"
    "  arctool extract ARCHIVE TARGET [PATTERN...]\n"
    "      Writes the members into TARGET (those of other directories than \".\" into\n"
    "      TARGET/DIRECTORY). A PATTERN selects as the installer's file lists do: DIR\\NAME,\n"
    "      or NAME alone for directory \".\"; NAME is matched on base and extension as a\n"
    "      prefix, with * accepting the rest. Without a pattern every member is written.\n"
    "  arctool verify ARCHIVE\n"
    "      Expands every chunk and checks its length and CRC-32; reports every fault.\n"
    "\n"
    "Single DCL streams (- stands for standard input or output):\n"
    "  arctool implode [--mode binary|ascii] [--dict 1024|2048|4096] [-1..-9] [-T N]\n"
    "                  IN OUT\n"
    "  arctool explode IN OUT\n"
    "\n"
    "Defaults: --mode binary, --dict 4096, -6, -T 0.\n"
    "  -1 ... -9  the compression level, as gzip's: -1 (--fast) compresses fastest, -9\n"
    "             (--best) smallest; every level expands the same\n"
    "  -T N, --threads N\n"
    "             compress on N threads, 0 for one on each the machine runs at once; the\n"
    "             output is the same whatever N\n"
    "  --help     this text\n"
    "  --version  the version\n";

}  // namespace

// Gives back the exit code, so a command can print and leave in one statement.
int failure(const std::string& message) {
  return tools::report(kTool, message, tools::kExitFailed);
}

// The text fits the failure only while no later library call has changed errno. Returning a string
// copies it out of strerror's buffer, which another call may overwrite.
std::string systemError() {
  return std::strerror(errno);
}

const tools::Tool& tool() {
  // Built once, on the first call. The two empty sets mean no option is common to all verbs;
  // entries with only a name and a function take no options of their own, through the defaults in
  // Verb.
  static const tools::Tool kCommandLine{
      kTool,
      kUsage,
      {},
      {},
      {{"create", create, {"mode", "dict", "level", "threads"}, {"fast", "best"}},
       {"list", list},
       {"extract", extract},
       {"verify", verify},
       {"implode", implode, {"mode", "dict", "level", "threads"}, {"fast", "best"}},
       {"explode", explode}}};
  return kCommandLine;
}

int run(int argc, char** argv) {
  std::vector<std::string> spelt = spellShortOptions(argc, argv);
  // runTool wants writable char pointers, as main gets. These point into the strings of spelt,
  // which must therefore stay unchanged until runTool returns.
  std::vector<char*> pointers;
  for (std::string& a : spelt) pointers.push_back(a.data());
  // Ends the array as argv ends, and is not counted: three arguments make four pointers and a
  // count of 3.
  pointers.push_back(nullptr);
  return tools::runTool(static_cast<int>(spelt.size()), pointers.data(), tool());
}

}  // namespace arctool
