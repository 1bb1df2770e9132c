// The Windows side of an installation when Windows is not what the installer expects: no
// registry file, no Windows directory at all, or one that names a directory that is not there.
// The game is installed whole in every case, and only what can be written is written.

#include <string>
#include <vector>

#include "../../installer/engine/pif_table.h"
#include "fault_fixture.h"

namespace {

using faults::FaultMachine;
namespace fs = std::filesystem;

bool IsTheGamesPif(const fs::path& path) {
  if (!fs::exists(path)) return false;
  const std::string bytes = e2e::readFile(path);
  return pif_table::Check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                          "C:\\TARNIX\\tarnix.exe", "C:\\TARNIX", "C:\\TARNIX\\tarnix.ico")
      .empty();
}

TEST(WindowsFaultsE2e, TheGameIsInstalledWholeAndOnlyWhatCanBeWrittenIs) {
  struct Case {
    const char* what;
    const char* windowsDirectory;  // the configuration's value
    bool removeRegistry;
    bool desktopPif;
    bool locationFile;
    bool ownPif;
  };
  const Case cases[] = {
      // Without the registry there is no current user; the other shortcuts and the location
      // file do not need one.
      {"no system.dat", "C:\\WINDOWS", true, true, true, true},
      // Plain DOS: no WINDIR, so nothing of the Windows side.
      {"no Windows directory", "", false, false, false, false},
      {"a Windows directory that is not there", "C:\\WIN95", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultMachine m;
    if (c.removeRegistry) fs::remove(m.c() / "WINDOWS" / "SYSTEM.DAT");
    m.setConfigExtra(std::string("[windows]\ndirectory = ") + c.windowsDirectory + "\n");
    std::vector<std::string> outside;
    const auto r = m.runWatched({}, faults::InstallInput(), faults::kInstallationPaths, outside);
    EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
    EXPECT_NE(r.console.find("Thank you for installing Tarnix."), std::string::npos) << r.console;
    EXPECT_EQ(outside, std::vector<std::string>{});
    for (const faults::SourceFile& f : faults::kMembers) {
      EXPECT_EQ(e2e::readFile(m.installed(f.name)), e2e::readFile(m.tree() / f.name)) << f.name;
    }
    EXPECT_EQ(IsTheGamesPif(m.c() / "WINDOWS" / "DESKTOP" / "TARNIX.PIF"), c.desktopPif);
    EXPECT_EQ(fs::exists(m.c() / "WINDOWS" / "tarnix.dat"), c.locationFile);
    if (c.locationFile) {
      EXPECT_EQ(e2e::readFile(m.c() / "WINDOWS" / "tarnix.dat"), "C:\\TARNIX");
    }
    EXPECT_EQ(IsTheGamesPif(m.installed("TARNIX.PIF")), c.ownPif);
  }
}

}  // namespace
