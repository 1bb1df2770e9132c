// scrtool: scrambles and unscrambles installer scripts with the screen library's scrambler.

#include "scrtool/tool.h"
#include "tools/cli.h"

int main(int argc, char** argv) {
  return tools::runTool(argc, argv, scrtool::tool());
}
