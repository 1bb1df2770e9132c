// paltool: converts the installer's palette files to and from GIMP palettes and PNG swatches,
// and lists what a palette holds.

#include "paltool/tool.h"
#include "tools/cli.h"

int main(int argc, char** argv) {
  return tools::runTool(argc, argv, paltool::tool());
}
