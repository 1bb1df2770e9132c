#pragma once

// A recording stand-in for the virtual PC's devices: the screen library's tests see exactly
// what it asked of the machine (presents, DAC writes, retrace waits, mouse calls) and feed it
// keys, buttons and motion.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pc/backend.h"

namespace screenlib_test {

class FakeBackend : public pc::Backend {
 public:
  // --- What the library did.
  int mode = pc::kModeText;
  std::vector<int> modeSets;
  std::array<uint8_t, pc::kScreenBytes> video{};
  std::vector<std::pair<int, int>> presents;
  std::array<uint8_t, pc::kScreenBytes> lastPresented{};
  std::array<uint8_t, 768> dac{};
  // Every dacWrite as the whole DAC after it, with the retrace count at that moment.
  struct DacFrame {
    std::array<uint8_t, 768> rgb;
    int retraceStarts;
  };
  std::vector<DacFrame> dacFrames;
  int retraceStarts = 0;
  int retraceEnds = 0;
  pc::KeyboardHandler keyboard = nullptr;
  int keyboardSets = 0;
  std::string console;
  std::vector<int> sleeps;
  int pumps = 0;

  // --- What the machine offers.
  bool mousePresent = true;
  int mouseRatio = 0;
  std::pair<int, int> mousePosition{-1, -1};
  int buttons = 0;
  std::deque<std::pair<int, int>> motions;
  std::deque<int> biosKeys;
  // Runs at every pumpEvents(), e.g. to release keys a loop waits on.
  std::function<void()> onPump;
  // Console writes start with the video mode, the keyboard's owner, the number of presents and
  // how many pixels of colour 245 the last present showed, so a death test can see what a stop
  // did before it printed.
  bool traceStateOnConsole = false;

  // Sends a scan-code byte as interrupt 9 would.
  void sendScan(uint8_t code) {
    if (keyboard != nullptr) keyboard(code);
  }

  int getVideoMode() override { return mode; }
  void setVideoMode(int m) override {
    mode = m;
    modeSets.push_back(m);
    video.fill(0);
  }
  uint8_t* videoMemory() override { return video.data(); }
  void presentVideo(int firstRow, int endRow) override {
    presents.emplace_back(firstRow, endRow);
    lastPresented = video;
  }
  void dacWrite(int firstIndex, const uint8_t* rgb, int count) override {
    for (int i = 0; i < count * 3; ++i) dac[firstIndex * 3 + i] = rgb[i];
    dacFrames.push_back({dac, retraceStarts});
  }
  void dacRead(int firstIndex, uint8_t* rgb, int count) override {
    for (int i = 0; i < count * 3; ++i) rgb[i] = dac[firstIndex * 3 + i];
  }
  void waitRetraceStart() override { ++retraceStarts; }
  void waitRetraceEnd() override { ++retraceEnds; }
  void setKeyboardHandler(pc::KeyboardHandler handler) override {
    keyboard = handler;
    ++keyboardSets;
  }
  int biosKeyPeek() override { return biosKeys.empty() ? 0 : biosKeys.front(); }
  int biosKeyRead() override {
    const int key = biosKeys.empty() ? 0 : biosKeys.front();
    if (!biosKeys.empty()) biosKeys.pop_front();
    return key;
  }
  bool mouseReset() override { return mousePresent; }
  void mouseSetRatio(int mickeysPerPixel) override { mouseRatio = mickeysPerPixel; }
  void mouseSetPosition(int x, int y) override { mousePosition = {x, y}; }
  int mouseButtons() override { return buttons; }
  void mouseMotion(int& dx, int& dy) override {
    dx = dy = 0;
    if (!motions.empty()) {
      dx = motions.front().first;
      dy = motions.front().second;
      motions.pop_front();
    }
  }
  void pumpEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  void consoleWrite(std::string_view text) override;
  int consoleReadKey() override { return 27; }
  void sleepMs(int ms) override { sleeps.push_back(ms); }
  void childRunning(bool) override {}
};

// Installs a fresh FakeBackend as the process's backend, puts every module of the library
// back to its start state, and returns the fake.
FakeBackend& installFakeBackend();

}  // namespace screenlib_test
