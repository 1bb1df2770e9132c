// The window's module as the program loads it: where it is looked for, and what the program is
// told when it is missing, is no module, lacks the entry point or belongs to another build.

#include "pc/sdl/window_module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pc::sdl {
namespace {

namespace fs = std::filesystem;

// Taken from the path of the module that was built, so the expected paths below follow its file
// name.
const std::string kModuleFile = fs::path(TARNIX_TEST_SDL_MODULE).filename().string();

// The process id keeps test programs running at the same time apart, and anything left under the
// same name is removed first, so the directory starts empty. The caller removes it when done.
fs::path freshDirectory(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / (name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(WindowModulePaths, BesideTheProgramThenWhereAnInstallationPutsIt) {
  struct Case {
    const char* program;
    std::vector<std::string> expected;
  };
  // The second place is reached from the parent of the program's directory, whatever that
  // directory is called: /opt/games/tarnix/bin leads to /opt/games/tarnix, and /media/cdrom leads
  // to /media.
  const std::string installed = TARNIX_TEST_INSTALLED_MODULE_DIR;
  const Case cases[] = {
      {"/usr/bin/tarnix-install",
       {"/usr/bin/" + kModuleFile, "/usr/" + installed + "/" + kModuleFile}},
      {"/opt/games/tarnix/bin/tarnix-install",
       {"/opt/games/tarnix/bin/" + kModuleFile,
        "/opt/games/tarnix/" + installed + "/" + kModuleFile}},
      // The CD's copy of the program has another name; its module is beside it all the same.
      {"/media/cdrom/INSTALL.EXE",
       {"/media/cdrom/" + kModuleFile, "/media/" + installed + "/" + kModuleFile}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowModulePaths(c.program), c.expected) << c.program;
  }
}

TEST(WindowModule, MissingEverywhereNamesEachPlace) {
  const fs::path dir = freshDirectory("tarnix-no-module");
  const std::string beside = (dir / "bin" / kModuleFile).string();
  const std::string installed = (dir / "lib" / kModuleFile).string();
  struct Case {
    std::vector<std::string> paths;
    std::string expected;
  };
  // The wording depends on how many places were searched: one path "does not exist", two are
  // joined by "neither" and "nor". Neither bin nor lib is created under the fresh directory, so
  // both lookups must fail.
  const Case cases[] = {
      {{beside}, "its window module is missing: " + beside + " does not exist"},
      {{beside, installed},
       "its window module is missing: neither " + beside + " nor " + installed + " exists"},
  };
  for (const Case& c : cases) {
    // A new failure for each case keeps the reason of one case from satisfying the next.
    SdlOpenFailure failure;
    EXPECT_EQ(openWindowModule(c.paths, &failure), nullptr);
    EXPECT_EQ(failure.kind, SdlOpenFailure::Kind::kModule);
    EXPECT_EQ(failure.reason, c.expected);
  }
  fs::remove_all(dir);
}

TEST(WindowModule, WhatIsWrongWithAModuleFileIsSaid) {
  const fs::path dir = freshDirectory("tarnix-bad-module");
  const std::string text = (dir / "text.so").string();
  std::ofstream(text) << "not a shared object, but long enough to be taken for one by its size\n";
  struct Case {
    const char* name;
    std::string path;
    std::string expectedStart;
    const char* expectedThen;  // in the dynamic loader's words that follow; null: nothing follows
  };
  // The program's own words are compared exactly, while only a telling word is sought in what the
  // dynamic loader adds, since its phrasing is not under the program's control.
  const Case cases[] = {
      {"a file that is no shared object", text,
       "its window module " + text + " cannot be loaded: ", "ELF"},
      {"a shared object without the entry point", TARNIX_TEST_MODULE_WITHOUT_ENTRY,
       std::string("its window module ") + TARNIX_TEST_MODULE_WITHOUT_ENTRY +
           " is no window module: ",
       "tarnixWindowOpen"},
      {"the module of another build", TARNIX_TEST_MODULE_OF_ANOTHER_BUILD,
       std::string("its window module ") + TARNIX_TEST_MODULE_OF_ANOTHER_BUILD +
           " belongs to another build: it is \"tarnix window 0, tarnix 0.0.1\", this program "
           "needs \"" +
           kWindowInterface + "\"",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SdlOpenFailure failure;
    EXPECT_EQ(openWindowModule({c.path}, &failure), nullptr);
    EXPECT_EQ(failure.kind, SdlOpenFailure::Kind::kModule);
    // Here the whole reason is known, so it must match to the end; the null pointer must not reach
    // find() below, which needs a real string.
    if (c.expectedThen == nullptr) {
      EXPECT_EQ(failure.reason, c.expectedStart);
      continue;
    }
    ASSERT_EQ(failure.reason.substr(0, c.expectedStart.size()), c.expectedStart) << failure.reason;
    // The search starts after the expected beginning, so a match has to come from the loader's
    // part and not from the module's path.
    EXPECT_NE(failure.reason.find(c.expectedThen, c.expectedStart.size()), std::string::npos)
        << failure.reason;
  }
  fs::remove_all(dir);
}

TEST(WindowModule, TheFirstPlaceThatHoldsItIsTaken) {
  // The last argument 0 keeps a driver already chosen in the environment; otherwise the dummy
  // driver lets the window open without a display. It has to be set before the module starts SDL.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const fs::path dir = freshDirectory("tarnix-module-order");
  SdlOpenFailure failure;
  // The first path lies in an empty directory, so the search has to pass over it and go on to the
  // built module instead of failing.
  auto window = openWindowModule({(dir / kModuleFile).string(), TARNIX_TEST_SDL_MODULE}, &failure);
  ASSERT_NE(window, nullptr) << failure.reason;
  EXPECT_EQ(window->getVideoMode(), kModeText);
  fs::remove_all(dir);
}

// The module's side of the contract: a request of another contract is left alone.
TEST(WindowModule, TheModuleServesOnlyItsOwnContract) {
  void* module = dlopen(TARNIX_TEST_SDL_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  // decltype only takes the function's type, so the test needs no definition of the entry point in
  // its own program; the address comes from the module.
  auto* entry = reinterpret_cast<decltype(&tarnixWindowOpen)>(dlsym(module, kWindowEntryName));
  ASSERT_NE(entry, nullptr) << dlerror();
  WindowRequest request;
  request.host = programWindowHost();
  // A marker text and the null backend reveal any write to the request. The entry point must
  // refuse the foreign interface string by returning its own, which lets a caller name both sides
  // in its message.
  request.error = "untouched";
  EXPECT_STREQ(entry("tarnix window 0, tarnix 0.0.1", &request), kWindowInterface);
  EXPECT_EQ(request.backend, nullptr);
  EXPECT_EQ(request.error, "untouched");
  // And it shows nothing else: the window's own code stays inside.
  EXPECT_EQ(dlsym(module, "_ZN2pc3sdl18programWindowHostEv"), nullptr);
  // dlsym() looks up linker names, so these C++ functions are asked for in mangled form. The
  // strings must follow a change of name, namespace or parameters, because a name that exists
  // nowhere gives null as well.
  EXPECT_EQ(dlsym(module, "_ZN2pc3sdl24sdlOptionsFromEnvironmentEv"), nullptr);
}

}  // namespace
}  // namespace pc::sdl
