// scriptcheck: checks an installer script before it ships, for what would stop or mislead install.

#include "scriptcheck/tool.h"
#include "tools/cli.h"

int main(int argc, char** argv) {
  return tools::runTool(argc, argv, scriptcheck::tool());
}
