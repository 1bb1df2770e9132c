/*
 * Exports the C-named function that opens an SDL backend into the caller's request once the
 * interface strings match, and returns its own string either way for the caller to compare.
 */
#include <cstring>

#include "pc/sdl/sdl_window.h"
#include "pc/sdl/window_module.h"

extern "C" __attribute__((visibility("default"))) const char* tarnixWindowOpen(
    const char* interface, pc::sdl::WindowRequest* request) {
  using pc::sdl::kWindowInterface;
  if (interface == nullptr || request == nullptr || std::strcmp(interface, kWindowInterface) != 0) {
    return kWindowInterface;
  }
  request->backend = pc::sdl::SdlBackend::open(request->host, request->options, &request->error,
                                               &request->noDisplay);
  return kWindowInterface;
}
