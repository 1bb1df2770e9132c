#pragma once

// arctool's command line: its usage text, its verbs and their options, for tools::runTool.

#include "tools/cli.h"

namespace arctool {

const tools::Tool& tool();

// The whole command line: gzip's -1 to -9 read as the level, then the common runner.
int run(int argc, char** argv);

}  // namespace arctool
