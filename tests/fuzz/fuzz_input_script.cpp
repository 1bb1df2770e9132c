// Input scripts are test fixtures written by hand: any bytes give a script or a message with the
// file and line, and every step of a parsed script is one the backend can carry out.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto script =
      pc::parseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
  if (!script) {
    if (script.error().message.rfind("fuzz.txt:", 0) != 0) __builtin_trap();
    return 0;
  }
  for (std::size_t i = 0; i < script->steps.size(); ++i) {
    const pc::InputStep& step = script->steps[i];
    if (step.groupLength < 1 ||
        i + static_cast<std::size_t>(step.groupLength) > script->steps.size()) {
      __builtin_trap();
    }
    if (step.kind == pc::InputStep::Kind::kSnap &&
        (step.name.empty() || step.name.find('/') != std::string::npos || step.name[0] == '.')) {
      __builtin_trap();
    }
  }
  return 0;
}
