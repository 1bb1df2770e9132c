#pragma once

// fonttool's command line: its usage text, its verbs and their options, for tools::runTool.

#include "tools/cli.h"

namespace fonttool {

const tools::Tool& tool();

}  // namespace fonttool
