#include "pc/backend.h"

#include <cstdio>
#include <cstdlib>

namespace pc {

namespace {

struct Registry {
  std::unique_ptr<Backend> backend;
  StopHook stopHook = nullptr;
};
Registry g_registry;

}  // namespace

void installBackend(std::unique_ptr<Backend> backend) {
  g_registry.backend = std::move(backend);
}

Backend& backend() {
  if (!g_registry.backend) {
    std::fputs("SYSTEM: no virtual PC backend is installed\n", stderr);
    std::abort();
  }
  return *g_registry.backend;
}

bool hasBackend() {
  return g_registry.backend != nullptr;
}

void setStopHook(StopHook hook) {
  g_registry.stopHook = hook;
}

StopHook stopHook() {
  return g_registry.stopHook;
}

void terminate(int code) {
  std::fflush(stdout);
  // Destroying the backend closes its window before the process goes.
  g_registry.backend.reset();
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace pc
