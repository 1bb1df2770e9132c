// arctool: the publisher's tool for the CD's data archives and for single DCL streams.

#include "arctool/tool.h"

int main(int argc, char** argv) {
  return arctool::run(argc, argv);
}
