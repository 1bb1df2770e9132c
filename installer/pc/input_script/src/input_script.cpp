/*
 * Turns script text into a flat list of input steps that a backend can play one after another. The
 * environment reader loads the text and hands it to the parser, which takes one line at a time,
 * splits it into words and appends the steps for its command. Key names and typed characters both
 * end up as a KeySpec, looked up in constant tables, and from that come the make and break bytes.
 * The first bad line ends the parse with an error, so a caller gets a whole script or none.
 * Nothing is kept between calls.
 */
#include "pc/input_script.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace pc {

namespace {

constexpr uint8_t kScanLeftShift = 0x2A;

// character is what a key read gets for the key, 0 for keys that give none. Names are stored in
// lower case because parseKeyName lowers its input before comparing.
struct NamedKey {
  const char* name;
  uint8_t scanCode;
  bool extended;
  int character;
};

constexpr NamedKey kNamedKeys[] = {
    {"esc", 0x01, false, 27},      {"enter", 0x1C, false, 13}, {"space", 0x39, false, ' '},
    {"backspace", 0x0E, false, 8}, {"tab", 0x0F, false, 9},    {"up", 0x48, true, 0},
    {"down", 0x50, true, 0},       {"left", 0x4B, true, 0},    {"right", 0x4D, true, 0},
    {"pgup", 0x49, true, 0},       {"pgdn", 0x51, true, 0},    {"home", 0x47, true, 0},
    {"end", 0x4F, true, 0},        {"del", 0x53, true, 0},     {"ins", 0x52, true, 0},
    {"lshift", 0x2A, false, 0},    {"rshift", 0x36, false, 0}, {"ctrl", 0x1D, false, 0},
    {"alt", 0x38, false, 0},       {"f1", 0x3B, false, 0},     {"f2", 0x3C, false, 0},
    {"f3", 0x3D, false, 0},        {"f4", 0x3E, false, 0},     {"f5", 0x3F, false, 0},
    {"f6", 0x40, false, 0},        {"f7", 0x41, false, 0},     {"f8", 0x42, false, 0},
    {"f9", 0x43, false, 0},        {"f10", 0x44, false, 0},
};

// The rows of the US keyboard: characters without and with Shift, from the given scan code on.
struct KeyRow {
  // A key's scan code is this value plus the character's index in the string: 'e' is at index 2 of
  // the row starting at 0x10, which gives 0x12. Both strings must therefore follow the scan codes
  // without gaps and pair up position by position.
  uint8_t firstScanCode;
  const char* plain;
  const char* shifted;
};

constexpr KeyRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

// Folds ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The key that types `c`, or nothing.
std::optional<KeySpec> keyForCharacter(char c) {
  if (c == ' ') return KeySpec{0x39, false, false, ' '};
  for (const KeyRow& row : kRows) {
    // strchr also finds the terminating zero of a string, so without the test for '\0' a zero byte
    // in the script would match just past the end of the row.
    if (const char* p = std::strchr(row.plain, c); p != nullptr && c != '\0') {
      return KeySpec{static_cast<uint8_t>(row.firstScanCode + (p - row.plain)), false, false, c};
    }
    if (const char* p = std::strchr(row.shifted, c); p != nullptr && c != '\0') {
      return KeySpec{static_cast<uint8_t>(row.firstScanCode + (p - row.shifted)), false, true, c};
    }
  }
  return std::nullopt;
}

std::vector<uint8_t> makeBytes(const KeySpec& key) {
  if (key.extended) return {0xE0, key.scanCode};
  return {key.scanCode};
}

// A break code is the make code with bit 7 set: Esc 01 becomes 81, and Up, which is extended,
// becomes E0 C8.
std::vector<uint8_t> breakBytes(const KeySpec& key) {
  if (key.extended) return {0xE0, static_cast<uint8_t>(key.scanCode | 0x80)};
  return {static_cast<uint8_t>(key.scanCode | 0x80)};
}

// The words are views into the line, not copies, so they last only as long as the script text;
// whatever a step keeps is copied into it.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The whole word must be a decimal number: "12x", "+5" and values that overflow an int fail, while
// a leading minus is accepted, so callers check the range themselves.
bool parseInt(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The name becomes part of a capture's file name. With no slash or backslash allowed and no
// leading dot, it cannot name another directory.
bool validSnapName(std::string_view name) {
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// A press of `key`: Shift around it when it needs Shift, held for one frame.
void appendPress(std::vector<InputStep>& steps, const KeySpec& key, int consoleChar, int line,
                 bool frameAfter) {
  // Remembered as an index, because the push_backs below may move the vector's elements.
  const std::size_t first = steps.size();
  InputStep down;
  down.kind = InputStep::Kind::kKeys;
  down.line = line;
  // Shift goes down before the key and comes up after it, so the key is struck while Shift is
  // held. For '!' the down step is 2A 02 and the up step 82 AA.
  if (key.shifted) down.bytes.push_back(kScanLeftShift);
  for (uint8_t b : makeBytes(key)) down.bytes.push_back(b);
  down.consoleChar = consoleChar;
  steps.push_back(down);
  InputStep hold;
  hold.kind = InputStep::Kind::kWait;
  hold.frames = 1;
  hold.line = line;
  steps.push_back(hold);
  InputStep up;
  up.kind = InputStep::Kind::kKeys;
  up.line = line;
  up.bytes = breakBytes(key);
  if (key.shifted) up.bytes.push_back(kScanLeftShift | 0x80);
  steps.push_back(up);
  if (frameAfter) steps.push_back(hold);
  // The length goes on the first step so that a text-mode key read can take the press as one unit:
  // 3 steps, or 4 with the closing frame.
  steps[first].groupLength = static_cast<int>(steps.size() - first);
}

}  // namespace

base::Expected<KeySpec> parseKeyName(std::string_view name) {
  const std::string key = lower(name);
  // Longer names are tried in the table first, then as a hexadecimal code; a single character is
  // looked up by the key that types it.
  if (name.size() > 1) {
    for (const NamedKey& k : kNamedKeys) {
      if (key == k.name) return KeySpec{k.scanCode, k.extended, false, k.character};
    }
    if (key.starts_with("0x") && key.size() > 2) {
      int code = 0;
      const auto [end, ec] = std::from_chars(key.data() + 2, key.data() + key.size(), code, 16);
      // Codes stop at 0x7f because bit 7 marks a break. A key given by code has no character and
      // no E0 prefix.
      if (ec == std::errc() && end == key.data() + key.size() && code >= 1 && code <= 0x7F) {
        return KeySpec{static_cast<uint8_t>(code), false, false, 0};
      }
      return base::Error{"bad scan code '" + std::string(name) + "' (0x01 to 0x7f)"};
    }
  } else if (name.size() == 1) {
    // A letter names its key whatever its case; other characters say whether Shift is needed.
    const char c = (name[0] >= 'A' && name[0] <= 'Z') ? key[0] : name[0];
    // The space bar has to be named "space"; a lone blank is refused as a key name.
    if (auto found = keyForCharacter(c); found && c != ' ') return *found;
  }
  return base::Error{"unknown key '" + std::string(name) + "'"};
}

base::Expected<InputScript> parseInputScript(std::string_view text, const std::string& fileName) {
  InputScript script;
  int lineNumber = 0;
  bool anyCommand = false;
  std::size_t start = 0;
  // The <= lets an empty text or one ending in a newline yield a last empty line, which is
  // skipped; the loop ends because start then becomes size + 1.
  while (start <= text.size()) {
    std::size_t eol = text.find('\n', start);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(start, eol - start);
    start = eol + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto fail = [&](const std::string& problem) {
      return base::Error{fileName + ":" + std::to_string(lineNumber) + ": " + problem};
    };
    std::vector<std::string_view> words = tokens(line);
    // Skipped before anyCommand is set, so blank and comment lines may stand above nomouse.
    if (words.empty() || words[0].front() == '#') continue;
    const std::string command = lower(words[0]);
    // After the arguments a command takes, a word starting with # begins a comment.
    auto arguments = [&](std::size_t wanted) {
      // Looking for # only after the wanted arguments lets # itself be one: in "press # # note"
      // the first # is the key and the count is 1. For "click # note", which wants none, the count
      // is 0.
      std::size_t n = words.size() - 1;
      for (std::size_t i = wanted + 1; i < words.size(); ++i) {
        if (words[i].front() == '#') {
          n = i - 1;
          break;
        }
      }
      return n;
    };
    InputStep step;
    step.line = lineNumber;
    if (command == "type") {
      // The text is cut from the line rather than from the words, so blanks inside it survive and
      // a # is typed, not taken as a comment. Only blanks at the two ends are dropped.
      const std::size_t at = line.find(words[0]) + words[0].size();
      std::string_view rest = line.substr(at);
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
      if (rest.empty()) return fail("type needs a text");
      for (char c : rest) {
        const auto key = keyForCharacter(c);
        if (!key) return fail("cannot type '" + std::string(1, c) + "'");
        appendPress(script.steps, *key, static_cast<unsigned char>(c), lineNumber, true);
      }
    } else if (command == "wait") {
      if (arguments(1) != 1) return fail("wait needs a number of frames");
      if (!parseInt(words[1], step.frames) || step.frames < 0) {
        return fail("bad number of frames '" + std::string(words[1]) + "'");
      }
      step.kind = InputStep::Kind::kWait;
      script.steps.push_back(step);
    } else if (command == "down" || command == "up" || command == "press") {
      if (arguments(1) != 1) return fail(command + " needs a key");
      auto key = parseKeyName(words[1]);
      if (!key) return fail(key.error().message);
      if (command == "press") {
        // The character here is the key's unshifted one for letters: "press A" reads as 'a', while
        // "type A" gives 'A' with Shift.
        appendPress(script.steps, *key, key->character, lineNumber, false);
        // The continue below skips the assignment at the end of the loop, so it is made here too.
        anyCommand = true;
        continue;
      }
      // A down or up step carries the bytes of one key only, so a character that needs Shift, such
      // as '!', has no single-key form.
      if (key->shifted) {
        return fail('\'' + std::string(words[1]) + "' needs Shift: use press, or hold LShift");
      }
      step.kind = InputStep::Kind::kKeys;
      step.bytes = command == "down" ? makeBytes(*key) : breakBytes(*key);
      if (command == "down") step.consoleChar = key->character;
      script.steps.push_back(step);
    } else if (command == "mouse") {
      if (arguments(2) != 2) return fail("mouse needs X and Y");
      if (!parseInt(words[1], step.x) || !parseInt(words[2], step.y)) {
        return fail("bad position '" + std::string(words[1]) + " " + std::string(words[2]) + "'");
      }
      step.kind = InputStep::Kind::kMouse;
      script.steps.push_back(step);
    } else if (command == "click") {
      // Left is the default when no button is named.
      int mask = 1;
      const std::size_t n = arguments(0);
      if (n > 1) return fail("click takes left or right");
      if (n == 1) {
        const std::string which = lower(words[1]);
        if (which == "right") {
          mask = 2;
        } else if (which != "left") {
          return fail("click takes left or right, not '" + std::string(words[1]) + "'");
        }
      }
      step.kind = InputStep::Kind::kButtons;
      step.buttons = mask;
      script.steps.push_back(step);
      InputStep hold;
      hold.kind = InputStep::Kind::kWait;
      hold.frames = 1;
      hold.line = lineNumber;
      script.steps.push_back(hold);
      // buttons is the full state, not a change, so 0 lets go of whichever button was pressed.
      step.buttons = 0;
      script.steps.push_back(step);
    } else if (command == "snap") {
      if (arguments(1) != 1) return fail("snap needs a name");
      if (!validSnapName(words[1])) {
        return fail("bad capture name '" + std::string(words[1]) +
                    "' (letters, digits, _ - and ., not starting with .)");
      }
      step.kind = InputStep::Kind::kSnap;
      step.name = std::string(words[1]);
      script.steps.push_back(step);
    } else if (command == "nomouse") {
      // A second nomouse fails here too, since the first one sets anyCommand.
      if (anyCommand) return fail("nomouse must be the first command");
      if (arguments(0) != 0) return fail("nomouse takes nothing");
      script.noMouse = true;
    } else {
      return fail("unknown command '" + std::string(words[0]) + "'");
    }
    anyCommand = true;
  }
  return script;
}

base::Expected<ScriptedInput> scriptedInputFromEnvironment() {
  ScriptedInput options;
  // Read before the script so that the capture directory is also returned when no script is given.
  // An empty variable counts as unset.
  if (const char* capture = std::getenv("TARNIX_CAPTURE"); capture != nullptr && *capture) {
    options.captureDirectory = capture;
  }
  const char* input = std::getenv("TARNIX_INPUT");
  if (input == nullptr || *input == '\0') return options;
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    return base::Error{std::string("TARNIX_INPUT: cannot read ") + input + ": " +
                       std::strerror(errno)};
  }
  std::stringstream text;
  text << in.rdbuf();
  auto script = parseInputScript(text.str(), input);
  // Passed on unchanged, as the parser has already put the file name and line in front.
  if (!script) return script.error();
  options.script = std::move(*script);
  return options;
}

}  // namespace pc
