#pragma once

// The input script: keys, mouse, waits and captures, one command a line, which replaces the
// user in a headless run and can drive the real window too. Both backends play the steps
// parsed here at their delivery points; the commands are described in installer/pc/README.md.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace pc {

// One step of an input script after parsing. Commands expand into steps: `press` is a key down,
// one frame, a key up; `type` is a press for each character (Shift around those that need it)
// followed by one frame; `click` is a button down, one frame, a button up.
struct InputStep {
  enum class Kind { kKeys, kWait, kMouse, kButtons, kSnap, kNoMouse };
  Kind kind = Kind::kWait;
  std::vector<uint8_t> bytes;  // kKeys: the scan-code bytes, E0 prefixes included
  int frames = 0;              // kWait
  int x = 0, y = 0;            // kMouse
  int buttons = 0;             // kButtons: bit 0 left, bit 1 right
  std::string name;            // kSnap
  // For a text-mode key read: the character the step group stands for (-1 when it is not the
  // first step of a key press), and how many steps the group has.
  int consoleChar = -1;
  int groupLength = 1;
  int line = 0;  // line of the script, for messages
};

struct InputScript {
  std::vector<InputStep> steps;
  bool noMouse = false;  // the first command was `nomouse`
};

// Parses an input script; errors name the file and line ("in.txt:3: unknown key 'Foo'").
base::Expected<InputScript> parseInputScript(std::string_view text, const std::string& fileName);

// A key as the script names it: Esc, Enter, Space, Backspace, Tab, Up, Down, Left, Right, PgUp,
// PgDn, Home, End, Del, Ins, LShift, RShift, Ctrl, Alt, F1 to F10, a letter, a digit, a
// punctuation character, or a scan code such as 0x1c. Names ignore case.
struct KeySpec {
  uint8_t scanCode = 0;
  bool extended = false;  // sent with the E0 prefix
  bool shifted = false;   // the character needs Shift (only from a punctuation character)
  int character = 0;      // unshifted character for key reads, 0 when none
};
base::Expected<KeySpec> parseKeyName(std::string_view name);

// A scripted run: the script and where its captures go.
struct ScriptedInput {
  InputScript script;
  std::string captureDirectory = ".";
};

// Reads TARNIX_INPUT (the input script; unset means an empty script) and TARNIX_CAPTURE (where
// captures go; unset means the current directory). An error names the file and the problem.
base::Expected<ScriptedInput> scriptedInputFromEnvironment();

// The exit code when the input script is used up and the program does not end.
inline constexpr int kExitScriptExhausted = 124;
// The exit code when a capture cannot be written.
inline constexpr int kExitCaptureFailed = 125;
// Frames or input polls allowed after the script is used up.
inline constexpr int kPollsAfterScript = 1000;

}  // namespace pc
