// arctool: the publisher's tool for the CD's data archives and for single DCL streams.

#include "arctool/tool.h"
#include "tools/cli.h"

int main(int argc, char** argv) {
  return tools::runTool(argc, argv, arctool::tool());
}
