#pragma once

// The window is a module of its own, loaded only when a window is to be opened: SDL and the
// fifty-odd libraries it pulls in are then mapped by the runs that show one, and never by a
// headless run, --help or --version. This header is the contract between the program that
// loads the module and the module: one C entry point, the request that passes through it, and
// where the program looks for the file.

#include <memory>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/sdl/sdl_backend.h"
#include "pc/sdl/sdl_options.h"
#include "pc/sdl/window_host.h"
#include "tarnix_version.h"

namespace pc::sdl {

// What passes through the entry point: the program's services and the options in; the window,
// or why there is none, out.
struct WindowRequest {
  WindowHost host;
  SdlOptions options;
  std::unique_ptr<Backend> backend;
  std::string error;
  bool noDisplay = false;
};

// The contract's name. A module serves only a request of the contract it was built for; the
// number goes up whenever WindowRequest, WindowHost, SdlOptions or pc::Backend change shape,
// and the release keeps the modules of two releases apart as well.
inline constexpr char kWindowInterface[] = "tarnix window 1, tarnix " TARNIX_VERSION;
inline constexpr char kWindowEntryName[] = "tarnixWindowOpen";

}  // namespace pc::sdl

// The module's entry point. Its name and signature stay the same whatever the contract: it
// returns the contract the module was built for, and serves `request` (opens the window) only
// when that is `interface`; otherwise it leaves `request` alone.
extern "C" const char* tarnixWindowOpen(const char* interface, pc::sdl::WindowRequest* request);

namespace pc::sdl {

// Where a program at `programPath` (its own file, as /proc/self/exe names it) looks for the
// module, in this order: beside itself (a build tree, a CD), then where an installation puts
// it, relative to the program's directory (the installed tree may have been moved as a whole).
std::vector<std::string> windowModulePaths(const std::string& programPath);

// Reads the options of the environment and the input script (a bad one is a kInputScript
// failure), loads the first of `paths` that exists and opens the window through it. Null on
// failure, with *failure saying why; kModule when no module can be loaded (no file, not a
// module, a library it needs is missing, another contract), naming the file and the reason.
// A loaded module stays loaded: the window's code is in it until the process ends.
std::unique_ptr<Backend> openWindowModule(const std::vector<std::string>& paths,
                                          SdlOpenFailure* failure);

}  // namespace pc::sdl
