#include "scrtool/scrtool.h"

int main(int argc, char** argv) {
  return scrtool::run(argc, argv);
}
