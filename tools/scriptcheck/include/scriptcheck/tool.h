#pragma once

// scriptcheck's command line: its usage text, its verbs and their options, for tools::runTool.

#include "tools/cli.h"

namespace scriptcheck {

const tools::Tool& tool();

}  // namespace scriptcheck
