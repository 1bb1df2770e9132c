// Installations that meet a full disk, a read-only destination or a source that cannot be read:
// each stops with its message and exit code and changes nothing outside the destination, and
// after a full disk the run that the message asks for ends as a clean installation would.

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "fault_fixture.h"

namespace {

using faults::FaultMachine;
namespace fs = std::filesystem;

constexpr const char* kDiskFull =
    "\n\n\aFATAL ERROR: You ran out of free diskspace.\n\n"
    "SOLUTION   : Free up some room and run installer again.\n\n";

// Drives of up to 128 MB have 2,048-byte clusters; a limited drive counts each file's clusters.
constexpr uint64_t kCluster = 2048;
uint64_t Clusters(uint64_t bytes) {
  return (bytes + kCluster - 1) / kCluster;
}
// What the plain files and the first two members take on the disk, with one cluster for the
// settings file written before them.
uint64_t ClustersBeforeTheMaps() {
  uint64_t n = 1;
  for (const faults::SourceFile& f : faults::kPlainFiles) {
    if (std::string(f.name) != "DATA/SECRET.DAT") n += Clusters(f.size);
  }
  return n + Clusters(faults::kMembers[0].size) + Clusters(faults::kMembers[1].size);
}

std::string SizeLimit(uint64_t bytes) {
  return "[windows]\ndirectory = C:\\WINDOWS\n[drives]\nC.size = " + std::to_string(bytes) + "\n";
}

struct FullDiskCase {
  const char* what;
  uint64_t limitBytes;
  std::function<void(FaultMachine&)> prepare;
  // What the stop left in the destination.
  std::function<void(FaultMachine&)> check;
};

TEST(DiskFaultsE2e, AFullDiskStopsWith255AndTheRunAfterFreeingRoomCompletesTheInstallation) {
  const faults::TreeSnapshot clean = faults::CleanInstallation();
  const FullDiskCase cases[] = {
      {"at the first file: the settings file takes the only cluster", kCluster,
       [](FaultMachine&) {},
       [](FaultMachine& m) {
         EXPECT_TRUE(fs::exists(m.installed("TARNIX.CFG")));
         EXPECT_EQ(fs::file_size(m.installed("README.TXT")), 0u);
         EXPECT_FALSE(fs::exists(m.installed("DATA")));
       }},
      {"in the middle of an archive member: 60 clusters for MAPS\\LEVEL1.MAP",
       (ClustersBeforeTheMaps() + 60) * kCluster, [](FaultMachine&) {},
       [](FaultMachine& m) {
         EXPECT_EQ(e2e::readFile(m.installed("EXACT.BIN")), e2e::readFile(m.tree() / "EXACT.BIN"));
         EXPECT_EQ(fs::file_size(m.installed("MAPS/LEVEL1.MAP")), 60 * kCluster);
         EXPECT_FALSE(fs::exists(m.installed("MAPS/LEVEL2.MAP")));
       }},
      {"at the settings file: another file fills the drive", 4 * kCluster,
       [](FaultMachine& m) { m.writeFile(m.c() / "FILLER.BIN", std::string(4 * kCluster, 'f')); },
       [](FaultMachine& m) {
         // A half settings file would be read back as the whole one: there is none.
         EXPECT_TRUE(fs::is_directory(m.installed()));
         EXPECT_TRUE(fs::is_empty(m.installed()));
       }},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.what);
    FaultMachine m;
    c.prepare(m);
    m.setConfigExtra(SizeLimit(c.limitBytes));
    // Update mode leaves out the space check, so the run meets the full disk.
    std::vector<std::string> outside;
    auto r = m.runWatched({"/u"}, "press Space\n" + faults::InstallInput(),
                          faults::kDestinationOnly, outside);
    EXPECT_EQ(r.exitCode, 255) << r.console << r.errors;
    EXPECT_NE(r.console.find(kDiskFull), std::string::npos) << r.console;
    EXPECT_EQ(outside, std::vector<std::string>{});
    c.check(m);

    // Free up some room and run the installer again, as the message says.
    fs::remove(m.c() / "FILLER.BIN");
    m.setConfigExtra("[windows]\ndirectory = C:\\WINDOWS\n");
    r = m.runWatched({}, faults::InstallInput(), faults::kInstallationPaths, outside);
    EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
    EXPECT_EQ(outside, std::vector<std::string>{});
    EXPECT_EQ(faults::ChangesOutside(clean, faults::InstalledDisk(m.c()), {}),
              std::vector<std::string>{});
  }
}

TEST(DiskFaultsE2e, AReadOnlyDestinationDriveChangesNothing) {
  struct Case {
    const char* what;
    bool destinationExists;
  };
  const Case cases[] = {{"the destination cannot be made", false},
                        {"the destination is there but takes no file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultMachine m;
    if (c.destinationExists) fs::create_directories(m.installed());
    m.setConfigExtra("[windows]\ndirectory = C:\\WINDOWS\n[drives]\nC.readonly = yes\n");
    std::vector<std::string> outside;
    const std::string input = std::string(faults::kToMenu) +
                              "press Enter\nwait 20\nsnap answer\npress Enter\nwait 30\n" +
                              faults::kLeave;
    const auto r = m.runWatched({}, input, {}, outside);
    EXPECT_EQ(outside, std::vector<std::string>{});
    if (c.destinationExists) {
      // The directory is found by changing into it; the settings file is the first write.
      EXPECT_EQ(r.exitCode, 255) << r.console << r.errors;
      EXPECT_NE(r.console.find("Unable to create C:\\TARNIX\\TARNIX.CFG\n"), std::string::npos)
          << r.console;
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
      EXPECT_NE(r.console.find(faults::kMagic), std::string::npos) << r.console;
      EXPECT_EQ(m.screen("answer"),
                std::vector<std::string>{"The game directory could not be created."});
    }
  }
}

TEST(DiskFaultsE2e, ASourceThatCannotBeReadStopsWithItsName) {
  struct Case {
    const char* what;
    const char* file;  // on the CD, made unreadable
    int exitCode;
    const char* message;
    // Whether the stop comes before the installation writes anything (while measuring).
    bool beforeAnyWrite;
  };
  const Case cases[] = {
      {"a plain file", "DATA/SOUND.DAT", 255, "\n\aERROR: Unable to read DATA\\SOUND.DAT\n", false},
      {"the data archive", "GAME.ARC", 1, "DOS: File not found: GAME.ARC\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultMachine m;
    fs::permissions(m.cd() / c.file, fs::perms::none);
    std::vector<std::string> outside;
    const auto r = m.runWatched(
        {}, faults::InstallInput(),
        c.beforeAnyWrite ? std::vector<std::string>{} : faults::kDestinationOnly, outside);
    fs::permissions(m.cd() / c.file, fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.console << r.errors;
    EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
    EXPECT_EQ(outside, std::vector<std::string>{});
    if (!c.beforeAnyWrite) {
      // No empty or short copy that a later run could take for the file.
      EXPECT_FALSE(fs::exists(m.installed(c.file)));
      EXPECT_FALSE(fs::exists(m.c() / "WINDOWS" / "tarnix.dat"));
    }
  }
}

}  // namespace
