/*
 * Holds the process's single backend and its stop hook. terminate destroys the backend explicitly
 * before exiting.
 */
#include "pc/backend.h"

#include <cstdio>
#include <cstdlib>

namespace pc {

namespace {

struct Registry {
  std::unique_ptr<Backend> backend;
  StopHook stopHook = nullptr;
};
Registry registry;

}  // namespace

void installBackend(std::unique_ptr<Backend> backend) {
  registry.backend = std::move(backend);
}

Backend& backend() {
  // A reference cannot say "none", so a missing backend ends the process; code that can run
  // without one asks hasBackend first.
  if (!registry.backend) {
    std::fputs("SYSTEM: no virtual PC backend is installed\n", stderr);
    std::abort();
  }
  return *registry.backend;
}

bool hasBackend() {
  return registry.backend != nullptr;
}

void setStopHook(StopHook hook) {
  registry.stopHook = hook;
}

StopHook stopHook() {
  return registry.stopHook;
}

void terminate(int code) {
  std::fflush(stdout);
  // Destroying the backend closes its window before the process goes.
  registry.backend.reset();
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace pc
