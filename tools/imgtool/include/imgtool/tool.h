#pragma once

// imgtool's command line: its usage text, its verbs and their options, for tools::runTool.

#include "tools/cli.h"

namespace imgtool {

const tools::Tool& tool();

}  // namespace imgtool
