/*
 * Finds the shared library that holds the SDL window, loads it and asks its entry function for a
 * backend. makeSdlBackend derives the candidate paths from the running program's location, and
 * openWindowModule prepares the request, takes the first path that exists, and checks the
 * interface string before using the result. Each failure returns null with a kind and a message
 * that names the cause.
 */
#include "pc/sdl/window_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "pc/input_script.h"

// The build names the module's file and where an installation puts it, seen from the
// directory of the programs (packaging/CMakeLists.txt installs it there).
#if !defined(TARNIX_SDL_MODULE_FILE) || !defined(TARNIX_SDL_MODULE_FROM_BINDIR)
#error "TARNIX_SDL_MODULE_FILE and TARNIX_SDL_MODULE_FROM_BINDIR come from the build"
#endif

namespace pc::sdl {
namespace {

namespace fs = std::filesystem;

SdlOpenFailure moduleFailure(std::string reason) {
  return {SdlOpenFailure::Kind::kModule, std::move(reason)};
}

// The dynamic loader's words; they begin with the file's name when the fault is the file's
// own, and the message names the file already.
std::string loaderReason(const std::string& path) {
  // dlerror hands out a message once and then clears it, so the text is copied at this single
  // call.
  const char* text = dlerror();
  std::string reason = text ? text : "the dynamic loader gave no reason";
  if (reason.starts_with(path + ": ")) reason.erase(0, path.size() + 2);
  return reason;
}

// "A", "neither A nor B", "neither A, B nor C".
std::string listOfPaths(const std::vector<std::string>& paths) {
  // An empty list has no sensible wording here; openWindowModule handles that case itself.
  if (paths.size() == 1) return paths.front();
  std::string list = "neither ";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) list += i + 1 == paths.size() ? " nor " : ", ";
    list += paths[i];
  }
  return list;
}

}  // namespace

// The order matters, since the first existing file wins: beside the program, then the installed
// place.
std::vector<std::string> windowModulePaths(const std::string& programPath) {
  const fs::path directory = fs::path(programPath).parent_path();
  return {(directory / TARNIX_SDL_MODULE_FILE).lexically_normal().string(),
          (directory / TARNIX_SDL_MODULE_FROM_BINDIR / TARNIX_SDL_MODULE_FILE)
              .lexically_normal()
              .string()};
}

std::unique_ptr<Backend> openWindowModule(const std::vector<std::string>& paths,
                                          SdlOpenFailure* failure) {
  SdlOpenFailure unused;
  // Gives the assignments below a target, so none of them needs a null check.
  if (failure == nullptr) failure = &unused;
  WindowRequest request;
  request.host = programWindowHost();
  request.options = sdlOptionsFromEnvironment();
  // An empty variable counts as unset. A script that cannot be read fails before any module is
  // looked for.
  if (const char* input = std::getenv("TARNIX_INPUT"); input != nullptr && *input != '\0') {
    auto scripted = scriptedInputFromEnvironment();
    if (!scripted) {
      *failure = {SdlOpenFailure::Kind::kInputScript, scripted.error().message};
      return nullptr;
    }
    request.options.script = std::move(scripted->script);
    request.options.captureDirectory = std::move(scripted->captureDirectory);
  }

  const std::string* found = nullptr;
  for (const std::string& path : paths) {
    std::error_code ec;
    // With the error code this does not throw; a path that cannot be examined counts as absent.
    if (fs::exists(path, ec)) {
      found = &path;
      break;
    }
  }
  if (found == nullptr) {
    *failure = moduleFailure(
        "its window module is missing: " +
        (paths.empty() ? std::string("it was looked for nowhere")
                       : listOfPaths(paths) + (paths.size() == 1 ? " does not exist" : " exists")));
    return nullptr;
  }
  const std::string& path = *found;
  // Drops any older message, so that loaderReason reports only what the calls below cause.
  dlerror();
  // Never closed: once the window is open its code is in there until the process ends.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    *failure =
        moduleFailure("its window module " + path + " cannot be loaded: " + loaderReason(path));
    return nullptr;
  }
  // The type is taken from the declaration in the header, so the pointer follows any change of
  // signature.
  auto* entry = reinterpret_cast<decltype(&tarnixWindowOpen)>(dlsym(module, kWindowEntryName));
  if (entry == nullptr) {
    *failure =
        moduleFailure("its window module " + path + " is no window module: " + loaderReason(path));
    dlclose(module);
    return nullptr;
  }
  // On a mismatch the entry returns its own string without touching the request, whose layout may
  // differ between builds.
  const char* built = entry(kWindowInterface, &request);
  if (built == nullptr || std::strcmp(built, kWindowInterface) != 0) {
    *failure = moduleFailure("its window module " + path + " belongs to another build: it is \"" +
                             std::string(built ? built : "") + "\", this program needs \"" +
                             kWindowInterface + "\"");
    dlclose(module);
    return nullptr;
  }
  if (!request.backend) {
    *failure = {
        request.noDisplay ? SdlOpenFailure::Kind::kNoDisplay : SdlOpenFailure::Kind::kWindow,
        request.error};
    return nullptr;
  }
  // The backend is a member of a local, not a local itself, so it does not move out without
  // std::move.
  return std::move(request.backend);
}

}  // namespace pc::sdl

namespace pc {

std::unique_ptr<Backend> makeSdlBackend(SdlOpenFailure* failure) {
  std::error_code ec;
  // The link names the running executable whatever the working directory or argv[0] is.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    if (failure) {
      *failure = {SdlOpenFailure::Kind::kModule,
                  "cannot tell where its window module is: /proc/self/exe: " + ec.message()};
    }
    return nullptr;
  }
  return sdl::openWindowModule(sdl::windowModulePaths(self.string()), failure);
}

}  // namespace pc
