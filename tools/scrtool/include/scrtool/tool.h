#pragma once

// scrtool's command line: its usage text, its verbs and their options, for tools::runTool.

#include "tools/cli.h"

namespace scrtool {

const tools::Tool& tool();

}  // namespace scrtool
