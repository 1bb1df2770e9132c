// fonttool: builds the installer's bitmap font files from BDF fonts and draws previews of
// font files.

#include "fonttool/tool.h"
#include "tools/cli.h"

int main(int argc, char** argv) {
  return tools::runTool(argc, argv, fonttool::tool());
}
