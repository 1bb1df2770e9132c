#pragma once

// The headless backend of the virtual PC: no window, a virtual clock, scripted input, captures
// of the visible screen to PNG and console output on standard output. It is how the tests and
// the end-to-end runs drive `install`; the contract is described in installer/pc/README.md.

#include <memory>

#include "base/expected.h"
#include "pc/backend.h"
#include "pc/input_script.h"

namespace pc {

using HeadlessOptions = ScriptedInput;

// The input script and the capture directory that the environment names
// (scriptedInputFromEnvironment).
base::Expected<HeadlessOptions> headlessOptionsFromEnvironment();

std::unique_ptr<Backend> makeHeadlessBackend(const HeadlessOptions& options);

}  // namespace pc
