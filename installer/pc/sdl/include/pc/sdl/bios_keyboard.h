#pragma once

// The BIOS side of the keyboard while the program has no handler of its own: what the BIOS's
// interrupt 9 makes of the scan-code stream (shift states, lock keys, the type-ahead buffer) and
// what int 16h 00h returns, with the US layout.

#include <array>
#include <cstdint>

namespace pc::sdl {

class BiosKeyboard {
 public:
  // Like the real buffer of 16 words, which keeps one slot free to tell full from empty.
  static constexpr int kCapacity = 15;

  struct Flags {
    bool leftShift = false;
    bool rightShift = false;
    bool ctrl = false;
    bool alt = false;
    bool capsLock = false;
    bool numLock = false;
  };

  // The lock states the host keyboard has when the window opens.
  void setLocks(bool capsLock, bool numLock);

  // One byte from the keyboard, as interrupt 9 reads it from port 60h.
  void feed(uint8_t scanByte);

  // int 16h 01h and 00h: (scan code << 8 | character), 0 when the buffer is empty.
  int peek() const;
  int take();
  bool empty() const { return count_ == 0; }
  void clear();

  const Flags& flags() const { return flags_; }

  // The word int 16h 00h returns for a make code (extended: it came after E0) under the given
  // shift states; 0 for keys that put nothing in the buffer (modifiers, and the keys only the
  // enhanced service 10h reports, such as F11).
  static int translate(uint8_t scanCode, bool extended, const Flags& flags);

 private:
  void push(int word);

  Flags flags_;
  bool capsHeld_ = false;
  bool numHeld_ = false;
  bool extended_ = false;
  int pauseBytesLeft_ = 0;
  std::array<uint16_t, kCapacity> buffer_{};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace pc::sdl
