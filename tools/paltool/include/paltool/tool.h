#pragma once

// paltool's command line: its usage text, its verbs and their options, for tools::runTool.

#include "tools/cli.h"

namespace paltool {

const tools::Tool& tool();

}  // namespace paltool
