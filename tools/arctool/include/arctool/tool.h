#pragma once

// arctool's command line: its usage text, its verbs and their options, for tools::runTool.

#include "tools/cli.h"

namespace arctool {

const tools::Tool& tool();

}  // namespace arctool
