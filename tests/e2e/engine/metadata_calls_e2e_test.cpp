// How often an installation asks the file system about names (stat, access, readlink, opening a
// directory) for each file it installs: the difference between two installations that differ
// only in their number of files, counted under strace.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace engine_e2e;

bool onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path == nullptr ? "" : path;
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (end > start && fs::exists(fs::path(dirs.substr(start, end - start)) / name)) return true;
    start = end + 1;
  }
  return false;
}

// The metadata calls in a trace: look-ups by name and of open files; an open counts when it
// opens a directory.
int metadataCalls(const fs::path& trace) {
  static const std::regex kCall(R"(^(?:\d+ +)?(\w+)\()");
  std::ifstream in(trace);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, kCall)) continue;
    const std::string call = m[1];
    if (call == "open" || call == "openat" || call == "openat2") {
      if (line.find("O_DIRECTORY") != std::string::npos) ++count;
    } else {
      ++count;
    }
  }
  return count;
}

class MetadataCallsE2e : public EngineFixture {
 protected:
  // Adds plain files and archive members up to `count` of each, installs onto an empty C:
  // under strace and gives the trace's metadata calls; -1 when the run failed.
  int InstallWith(int count) {
    std::vector<std::pair<std::string, std::string>> members = members_;
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "X%04d.DAT", i);
      m_.writeFile(m_.cd() / "DATA" / name, Bytes(100 + i, uint32_t(100 + i)));
      std::snprintf(name, sizeof name, "MAPS/Y%04d.MAP", i);
      members.emplace_back(name, Bytes(200 + i, uint32_t(5000 + i)));
    }
    fs::remove_all(m_.root() / "tree-GAME.ARC");
    fs::remove(m_.cd() / "GAME.ARC");
    MakeArchive("GAME.ARC", members);
    fs::remove_all(m_.c() / "TARNIX");
    const fs::path trace = m_.root() / ("trace-" + std::to_string(count) + ".txt");
    // By name: strace's classes of calls differ between its versions.
    m_.setRunUnder({"strace", "-f", "-qq", "-o", trace.string(), "-e",
                    "trace=stat,lstat,fstat,newfstatat,statx,access,faccessat,faccessat2,"
                    "readlink,readlinkat,open,openat,openat2"});
    // The leak checker of a sanitizer build cannot work under a tracer and would fail the run.
    const char* asan = std::getenv("ASAN_OPTIONS");
    m_.setEnvironment("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
    const auto r = m_.run({}, Input());
    EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
    if (r.exitCode != 0) return -1;
    EXPECT_TRUE(fs::exists(Installed("DATA") / "X0000.DAT"));
    return metadataCalls(trace);
  }
};

TEST_F(MetadataCallsE2e, AnInstalledFileCostsAtMostThreeMetadataCalls) {
  if (!onPath("strace")) GTEST_SKIP() << "strace is not installed";
  // A tracer may be refused (a container without ptrace): then there is nothing to count.
  if (RunTool({"strace", "-qq", "-o", "/dev/null", "true"}) != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  constexpr int kFewer = 20;
  constexpr int kMore = 60;
  const int fewer = InstallWith(kFewer);
  const int more = InstallWith(kMore);
  ASSERT_GT(fewer, 0);
  ASSERT_GT(more, fewer);
  // Each step adds a plain file and an archive member.
  const double perFile = double(more - fewer) / (2 * (kMore - kFewer));
  EXPECT_LE(perFile, 3.0) << fewer << " calls for " << kFewer << " files of each kind, " << more
                          << " for " << kMore;
}

}  // namespace
