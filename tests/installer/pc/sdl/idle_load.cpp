// Load generator for measuring the window's CPU share (not a test; nothing here asserts a time).
//   pc_sdl_idle_load present SECONDS   the same frame presented in a loop, as the menus do
//   pc_sdl_idle_load menu SECONDS      a menu's frame: present, then poll mouse and keyboard
//   pc_sdl_idle_load poll SECONDS      a tight loop of polls with nothing happening
// Prints the frames, the polls and the CPU time used per second of wall time.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/sdl/sdl_window.h"

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "present") && std::strcmp(argv[1], "menu") &&
                    std::strcmp(argv[1], "poll"))) {
    std::fprintf(stderr, "usage: %s present|menu|poll SECONDS\n", argv[0]);
    return 2;
  }
  const std::string what = argv[1];
  const double seconds = std::atof(argv[2]);
  std::string error;
  auto pc = pc::sdl::SdlBackend::open(pc::sdl::sdlOptionsFromEnvironment(), &error);
  if (!pc) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  pc->setVideoMode(pc::kModeGraphics);
  for (int i = 0; i < pc::kScreenBytes; ++i)
    pc->videoMemory()[i] = static_cast<uint8_t>(i % 320 ^ i / 320);
  pc->mouseReset();
  pc->mouseSetRatio(4);

  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = cpuSeconds();
  long frames = 0, polls = 0;
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
         seconds) {
    if (what == "poll") {
      pc->pumpEvents();
      ++polls;
      continue;
    }
    pc->presentVideo(0, pc::kScreenHeight);
    ++frames;
    if (what == "menu") {
      int dx = 0, dy = 0;
      pc->mouseButtons();
      pc->mouseMotion(dx, dy);
      pc->biosKeyPeek();
      polls += 3;
    }
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpuSeconds() - cpuStart;
  std::printf(
      "%s: %.1f s, %ld frames (%.1f a second), %ld polls, %llu drawn, CPU %.2f s = %.1f %% of one "
      "core\n",
      what.c_str(), wall, frames, frames / wall, polls,
      static_cast<unsigned long long>(pc->refreshCount()), cpu, 100.0 * cpu / wall);
  return 0;
}
