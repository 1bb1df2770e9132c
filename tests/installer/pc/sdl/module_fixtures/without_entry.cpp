// A shared module that is not the window's: it has no entry point.
extern "C" __attribute__((visibility("default"))) int tarnixSomethingElse() {
  return 1;
}
