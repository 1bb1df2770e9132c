#include "scriptcheck/cli.h"

int main(int argc, char** argv) {
  return scriptcheck::run(argc, argv);
}
