#include "pc/sdl/bios_keyboard.h"

namespace pc::sdl {
namespace {

// Words for plain, Shift, Ctrl and Alt; 0 where the BIOS's service 00h gives nothing.
struct KeyWords {
  uint16_t plain, shift, ctrl, alt;
};

constexpr uint16_t w(int scan, int character) {
  return static_cast<uint16_t>(scan << 8 | character);
}

constexpr std::array<KeyWords, 0x59> makeKeys() {
  std::array<KeyWords, 0x59> k{};
  k[0x01] = {w(1, 0x1B), w(1, 0x1B), w(1, 0x1B), 0};
  constexpr char digits[] = "1234567890";
  constexpr char shiftedDigits[] = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    k[static_cast<std::size_t>(2 + i)] = {w(2 + i, digits[i]), w(2 + i, shiftedDigits[i]), 0,
                                          w(0x78 + i, 0)};
  }
  k[0x03].ctrl = w(0x03, 0x00);
  k[0x07].ctrl = w(0x07, 0x1E);
  k[0x0C] = {w(0x0C, '-'), w(0x0C, '_'), w(0x0C, 0x1F), w(0x82, 0)};
  k[0x0D] = {w(0x0D, '='), w(0x0D, '+'), 0, w(0x83, 0)};
  k[0x0E] = {w(0x0E, 0x08), w(0x0E, 0x08), w(0x0E, 0x7F), 0};
  k[0x0F] = {w(0x0F, 0x09), w(0x0F, 0x00), 0, 0};
  constexpr struct {
    int first;
    const char* row;
  } letterRows[] = {{0x10, "qwertyuiop"}, {0x1E, "asdfghjkl"}, {0x2C, "zxcvbnm"}};
  for (const auto& r : letterRows) {
    for (int i = 0; r.row[i]; ++i) {
      const int scan = r.first + i;
      const char c = r.row[i];
      k[static_cast<std::size_t>(scan)] = {w(scan, c), w(scan, c - 'a' + 'A'), w(scan, c - 'a' + 1),
                                           w(scan, 0)};
    }
  }
  k[0x1A] = {w(0x1A, '['), w(0x1A, '{'), w(0x1A, 0x1B), 0};
  k[0x1B] = {w(0x1B, ']'), w(0x1B, '}'), w(0x1B, 0x1D), 0};
  k[0x1C] = {w(0x1C, 0x0D), w(0x1C, 0x0D), w(0x1C, 0x0A), 0};
  k[0x27] = {w(0x27, ';'), w(0x27, ':'), 0, 0};
  k[0x28] = {w(0x28, '\''), w(0x28, '"'), 0, 0};
  k[0x29] = {w(0x29, '`'), w(0x29, '~'), 0, 0};
  k[0x2B] = {w(0x2B, '\\'), w(0x2B, '|'), w(0x2B, 0x1C), 0};
  k[0x33] = {w(0x33, ','), w(0x33, '<'), 0, 0};
  k[0x34] = {w(0x34, '.'), w(0x34, '>'), 0, 0};
  k[0x35] = {w(0x35, '/'), w(0x35, '?'), 0, 0};
  k[0x37] = {w(0x37, '*'), w(0x37, '*'), 0, 0};
  k[0x39] = {w(0x39, ' '), w(0x39, ' '), w(0x39, ' '), w(0x39, ' ')};
  for (int i = 0; i < 10; ++i) {
    k[static_cast<std::size_t>(0x3B + i)] = {w(0x3B + i, 0), w(0x54 + i, 0), w(0x5E + i, 0),
                                             w(0x68 + i, 0)};
  }
  k[0x4A] = {w(0x4A, '-'), w(0x4A, '-'), 0, 0};
  k[0x4E] = {w(0x4E, '+'), w(0x4E, '+'), 0, 0};
  // The 102nd key is a second backslash key on a US layout.
  k[0x56] = k[0x2B];
  return k;
}

constexpr auto kKeys = makeKeys();

// The keypad's cursor block: the word without Num Lock, the digit with it, the word with Ctrl.
struct PadKey {
  uint8_t scan;
  char digit;
  uint16_t ctrl;
};
constexpr PadKey kPad[] = {
    {0x47, '7', w(0x77, 0)}, {0x48, '8', 0}, {0x49, '9', w(0x84, 0)},
    {0x4B, '4', w(0x73, 0)}, {0x4C, '5', 0}, {0x4D, '6', w(0x74, 0)},
    {0x4F, '1', w(0x75, 0)}, {0x50, '2', 0}, {0x51, '3', w(0x76, 0)},
    {0x52, '0', 0},          {0x53, '.', 0},
};

bool isLetter(uint8_t scan) {
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
         (scan >= 0x2C && scan <= 0x32);
}

}  // namespace

int BiosKeyboard::translate(uint8_t scan, bool extended, const Flags& f) {
  const bool shift = f.leftShift || f.rightShift;
  for (const PadKey& p : kPad) {
    if (p.scan != scan) continue;
    if (f.alt) return 0;  // Alt with the keypad composes a code; not supported
    if (f.ctrl) return p.ctrl;
    // The grey cursor keys never type digits; the keypad does while Num Lock is on, unless
    // Shift turns it back for the moment.
    if (!extended && (f.numLock != shift)) return w(scan, p.digit);
    return scan == 0x4C ? 0 : w(scan, 0);
  }
  if (extended) {
    if (scan == 0x1C) return f.alt ? 0 : w(0x1C, f.ctrl ? 0x0A : 0x0D);  // keypad Enter
    if (scan == 0x35) return f.alt || f.ctrl ? 0 : w(0x35, '/');         // keypad /
    return 0;
  }
  if (scan >= kKeys.size()) return 0;
  const KeyWords& k = kKeys[scan];
  if (f.alt) return k.alt;
  if (f.ctrl) return k.ctrl;
  const bool shifted = isLetter(scan) ? shift != f.capsLock : shift;
  return shifted ? k.shift : k.plain;
}

void BiosKeyboard::setLocks(bool capsLock, bool numLock) {
  flags_.capsLock = capsLock;
  flags_.numLock = numLock;
}

void BiosKeyboard::feed(uint8_t byte) {
  if (pauseBytesLeft_ > 0) {
    --pauseBytesLeft_;
    return;
  }
  if (byte == 0xE0) {
    extended_ = true;
    return;
  }
  if (byte == 0xE1) {
    pauseBytesLeft_ = 2;  // Pause: the BIOS would halt the program; we let it run
    extended_ = false;
    return;
  }
  const bool extended = extended_;
  extended_ = false;
  const bool release = byte & 0x80;
  const auto code = static_cast<uint8_t>(byte & 0x7F);
  switch (code) {
    case 0x2A:
    case 0x36:
      // E0 2A and E0 36 are the fake shifts some keyboards wrap around grey keys.
      if (!extended) (code == 0x2A ? flags_.leftShift : flags_.rightShift) = !release;
      return;
    case 0x1D:
      flags_.ctrl = !release;
      return;
    case 0x38:
      flags_.alt = !release;
      return;
    case 0x3A:
      // A held lock key repeats its make code; it toggles once per press.
      if (!release && !capsHeld_) flags_.capsLock = !flags_.capsLock;
      capsHeld_ = !release;
      return;
    case 0x45:
      if (!release && !numHeld_) flags_.numLock = !flags_.numLock;
      numHeld_ = !release;
      return;
    default:
      break;
  }
  if (release) return;
  const int word = translate(code, extended, flags_);
  if (word != 0) push(word);
}

void BiosKeyboard::push(int word) {
  if (count_ == kCapacity) return;  // a full buffer drops the key (the BIOS beeps)
  buffer_[static_cast<std::size_t>((head_ + count_) % kCapacity)] = static_cast<uint16_t>(word);
  ++count_;
}

int BiosKeyboard::peek() const {
  return count_ == 0 ? 0 : buffer_[static_cast<std::size_t>(head_)];
}

int BiosKeyboard::take() {
  if (count_ == 0) return 0;
  const int word = buffer_[static_cast<std::size_t>(head_)];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return word;
}

void BiosKeyboard::clear() {
  head_ = 0;
  count_ = 0;
}

}  // namespace pc::sdl
