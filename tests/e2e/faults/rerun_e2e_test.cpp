// An installation killed in the middle (as a power cut or a closed DOS box ends it) and then run
// again to the end: the result is byte for byte that of a clean installation on a fresh machine,
// the settings file included, and the plain files carry their sources' times.

#include <string>
#include <vector>

#include "fault_fixture.h"

namespace {

using faults::FaultMachine;
namespace fs = std::filesystem;

// Esc goes down `frames` after the copying starts and stays down: the installer stops in the
// quit dialog (which waits for Esc to be let go) right after the block or chunk it was
// writing, and is killed there once the snap shows it arrived.
std::string KilledInput(int frames) {
  return std::string(faults::kToMenu) + "press Enter\nwait 20\npress Enter\nwait " +
         std::to_string(frames) + "\ndown Esc\nwait 3\nsnap killed\nwait 10000000\n";
}

TEST(RerunE2e, AKilledInstallationRunAgainEndsAsACleanOne) {
  const faults::TreeSnapshot clean = faults::CleanInstallation();
  struct Case {
    const char* what;
    int frames;           // from the start of the copying to Esc
    const char* cutFile;  // a file of the destination that the kill leaves unfinished
  };
  const Case cases[] = {
      {"at the search question, before any file", 0, nullptr},
      {"after the last block of a file, before its time is set", 1, "TARNIX/DATA/BLOCK.DAT"},
      {"inside a plain file of three blocks", 2, "TARNIX/DATA/LARGE.DAT"},
      {"inside an archive member of two chunks", 9, "TARNIX/MAPS/LEVEL1.MAP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultMachine m;
    const fs::path snap = m.captures() / "killed.png";
    std::vector<std::string> outside;
    const faults::TreeSnapshot before = faults::Snapshot(m.root());
    const auto killed = m.run({}, KilledInput(c.frames), [&] { return fs::exists(snap); });
    EXPECT_TRUE(killed.killed) << killed.console << killed.errors;
    EXPECT_EQ(faults::ChangesOutside(before, faults::Snapshot(m.root()), faults::kDestinationOnly),
              std::vector<std::string>{});
    const faults::TreeSnapshot afterKill = faults::InstalledDisk(m.c());
    if (c.cutFile) {
      ASSERT_TRUE(afterKill.count(c.cutFile));
      EXPECT_NE(afterKill.at(c.cutFile), clean.at(c.cutFile));
    }
    EXPECT_FALSE(fs::exists(m.c() / "WINDOWS" / "tarnix.dat"));

    const auto again =
        m.runWatched({}, faults::InstallInput(), faults::kInstallationPaths, outside);
    EXPECT_EQ(again.exitCode, 0) << again.console << again.errors;
    EXPECT_EQ(outside, std::vector<std::string>{});
    EXPECT_EQ(faults::ChangesOutside(clean, faults::InstalledDisk(m.c()), {}),
              std::vector<std::string>{});
    for (const faults::SourceFile& f : faults::kPlainFiles) {
      if (std::string(f.name) == "DATA/SECRET.DAT") continue;
      EXPECT_EQ(fs::last_write_time(m.installed(f.name)), fs::last_write_time(m.cd() / f.name))
          << f.name;
    }
  }
}

}  // namespace
