// Location files that do not name the game's own directory: a drive root however it is spelt,
// a path that climbs out of where it points, the Windows directory, a drive that is not there
// and a link that leads off the drive. Uninstall deletes none of them, says why when there is
// something it kept, and still removes the location file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "launcher/ids.h"
#include "launcher/launcher_logic.h"

namespace launcher {
namespace {

using testing::FakePlatform;
using testing::MakePif;

void InstallGame(FakePlatform& p, const std::string& d) {
  p.addFileBytes(d + "\\INSTALL.PIF", MakePif(d + "\\INSTALL.EXE", d));
  p.addFileBytes(d + "\\TARNIX.PIF", MakePif(d + "\\tarnix.exe", d));
  p.addFile(d + "\\TARNIX.EXE", "game");
  p.addFile(d + "\\TARNIX.CFG", "\r\n[tarnix]\r\ninstallpath=" + d + "\r\n");
}

TEST(FaultLocationFileTest, UninstallKeepsWhatTheLocationFileMustNotName) {
  struct Case {
    const char* location;
    const char* reason;  // of the "was kept" message; none when nothing is there to keep
    std::vector<std::string> removed;  // host paths besides the location file
  };
  const Case cases[] = {
      {"C:\\", "it is the root of drive C:", {}},
      {"C:", "it is the root of drive C:", {}},
      {"c:\\tarnix\\..\\..", "it is the root of drive C:", {}},
      // Relative to the launcher's current directory, the CD's root.
      {"..", "it is the root of drive D:", {}},
      {"C:\\TARNIX\\..\\WINDOWS", "it is the Windows directory", {}},
      {"E:\\TARNIX", nullptr, {}},
      // The link goes; what it leads to, off the drive, stays.
      {"C:\\LINK", nullptr, {"/C/LINK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    FakePlatform p;
    InstallGame(p, "C:\\TARNIX");
    p.addFile("C:\\TARNIX.PIF", "a mark at the root");  // so that only the root rule keeps it
    p.addFile("C:\\WINDOWS\\TARNIX.PIF", "a mark in the Windows directory");
    p.addFile("D:\\TARNIX.PIF", "a mark on the CD");
    FakePlatform::Node elsewhere;
    elsewhere.type = EntryType::kDirectory;
    p.nodes["/ELSEWHERE"] = elsewhere;
    FakePlatform::Node mark;
    mark.bytes = {'x'};
    p.nodes["/ELSEWHERE/TARNIX.PIF"] = mark;
    p.addLink("C:\\LINK", "/ELSEWHERE");
    p.addFile("C:\\WINDOWS\\TARNIX.DAT", c.location);
    p.answers = {Answer::kYes};

    LauncherLogic logic(p);
    logic.OnInitDialog();
    auto before = p.nodes;
    logic.OnUninstall();

    before.erase(p.host("C:\\WINDOWS\\TARNIX.DAT"));
    for (const std::string& path : c.removed) before.erase(path);
    std::vector<std::string> expected, after;
    for (const auto& [path, node] : before) expected.push_back(path);
    for (const auto& [path, node] : p.nodes) after.push_back(path);
    EXPECT_EQ(after, expected);
    EXPECT_FALSE(logic.installed());
    EXPECT_FALSE(p.controls[kIdUninstall].enabled);
    if (c.reason) {
      EXPECT_EQ(p.messages.size(), 2u);
      if (p.messages.size() < 2) continue;
      EXPECT_EQ(p.messages[1].kind, MessageKind::kWarning);
      EXPECT_EQ(p.messages[1].text, std::string("The directory ") + logic.gameDirectory().c_str() +
                                        " was kept: " + c.reason +
                                        ".\nOnly the record of the installation was removed.");
    } else {
      EXPECT_EQ(p.messages.size(), 1u);  // the question alone
    }
  }
}

}  // namespace
}  // namespace launcher
