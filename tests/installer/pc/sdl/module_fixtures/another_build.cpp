// The window module of another build: the same entry point, another contract. It must not touch
// the request of a contract it does not know, so it does not.
extern "C" __attribute__((visibility("default"))) const char* tarnixWindowOpen(const char*, void*) {
  return "tarnix window 0, tarnix 0.0.1";
}
