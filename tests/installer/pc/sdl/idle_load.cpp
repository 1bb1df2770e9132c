// Load generator for measuring the window's CPU share (not a test; nothing here asserts a time).
//   pc_sdl_idle_load present SECONDS   the same frame presented in a loop, as the menus do
//   pc_sdl_idle_load menu SECONDS      a menu's frame: present, then poll mouse and keyboard
//   pc_sdl_idle_load poll SECONDS      a tight loop of polls with nothing happening
//   pc_sdl_idle_load fade SECONDS      a new palette at every retrace, as a fade does
// Prints the frames, the polls and the CPU time used per second of wall time.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/sdl/sdl_window.h"

namespace {

double cpuSeconds(int who = RUSAGE_SELF) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "present") && std::strcmp(argv[1], "menu") &&
                    std::strcmp(argv[1], "poll") && std::strcmp(argv[1], "fade"))) {
    std::fprintf(stderr, "usage: %s present|menu|poll|fade SECONDS\n", argv[0]);
    return 2;
  }
  const std::string what = argv[1];
  const double seconds = std::atof(argv[2]);
  std::string error;
  auto pc = pc::sdl::SdlBackend::open(pc::sdl::programWindowHost(),
                                      pc::sdl::sdlOptionsFromEnvironment(), &error);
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
  const double threadStart = cpuSeconds(RUSAGE_THREAD);
  long frames = 0, polls = 0;
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
         seconds) {
    if (what == "fade") {
      uint8_t dac[768];
      pc->dacRead(0, dac, 256);
      for (uint8_t& v : dac) v = static_cast<uint8_t>((v + 1) & 63);
      pc->waitRetraceStart();
      pc->dacWrite(0, dac, 256);
      ++frames;
      continue;
    }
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
  const double thread = cpuSeconds(RUSAGE_THREAD) - threadStart;
  std::printf(
      "%s (renderer %s, picture %dx%d): %.1f s, %ld frames (%.1f a second), %ld polls, "
      "%llu drawn; CPU %.2f s = %.1f %% of one core, of which the program's thread %.1f %%\n",
      what.c_str(), pc->rendererName().c_str(), pc->pictureRect().w, pc->pictureRect().h, wall,
      frames, frames / wall, polls, static_cast<unsigned long long>(pc->refreshCount()), cpu,
      100.0 * cpu / wall, 100.0 * thread / wall);
  return 0;
}
