// imgtool: makes the installer's image files from PNG pictures and shows them again as PNG
// (or as a Windows bitmap for the launcher).

#include "imgtool/tool.h"
#include "tools/cli.h"

int main(int argc, char** argv) {
  return tools::runTool(argc, argv, imgtool::tool());
}
