// Stand-in for the parts of tarnix_pc the window calls, linked only into these tests while that
// library has no sources of its own: no disk work ever happens, and the PNG writer writes a
// marker file instead of a picture.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "pc/backend.h"
#include "pc/dos.h"
#include "pc/png.h"

namespace pc {
namespace {
StopHook hook = nullptr;
}
void setStopHook(StopHook h) {
  hook = h;
}
StopHook stopHook() {
  return hook;
}
void terminate(int code) {
  std::fflush(stdout);
  std::exit(code);
}
base::Status writePng(const std::string& path, const uint8_t* pixels, const uint8_t* dac) {
  std::ofstream out(path, std::ios::binary);
  out << "stand-in png " << int(pixels[0]) << ' ' << int(dac[0]) << '\n';
  if (!out) return base::Error{"cannot write " + path};
  return base::okStatus();
}
namespace dos {
uint64_t diskWorkCount() {
  return 0;
}
}  // namespace dos
}  // namespace pc
