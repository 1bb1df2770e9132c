// The search of the local disks for Cold Meridian when the user agrees to it, seen in the
// settings file of the installation.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e_harness.h"
#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace engine_e2e;

TEST(PredecessorE2e, TheSearchFindsThePlantedGameOnlyWhereItMayLook) {
  struct Case {
    const char* what;
    std::vector<const char*> files;  // below the fixture's root: c/ is C:, cd/ the CD
    std::vector<std::pair<const char*, const char*>> links;  // link, its target
    const char* cmpath;                                      // nullptr: not found
  };
  const Case cases[] = {
      {"a plain directory",
       {"c/GAMES/COLDMER/merid.exe", "c/GAMES/COLDMER/gamedata/mtmtmaps.arc"},
       {},
       "C:\\GAMES\\COLDMER"},
      {"the program without its maps below it",
       {"c/GAMES/COLDMER/merid.exe", "c/GAMES/COLDMER/mtmtmaps.arc",
        "c/GAMES/gamedata/mtmtmaps.arc"},
       {},
       nullptr},
      {"only in a hidden directory",
       {"c/.oldgames/COLDMER/merid.exe", "c/.oldgames/COLDMER/gamedata/mtmtmaps.arc"},
       {},
       nullptr},
      // Followed, the links would lead round and round C: and the find would lie below them.
      {"links back to parent directories",
       {"c/A/B/note.txt", "c/Z/COLDMER/merid.exe", "c/Z/COLDMER/gamedata/mtmtmaps.arc"},
       {{"c/A/UP", ".."}, {"c/A/B/ROOT", "../.."}, {"c/Z/COLDMER/gamedata/BACK", "../.."}},
       "C:\\Z\\COLDMER"},
      // Once found, the walk still looks at the top of the directories left at each level.
      {"a later find at a higher level",
       {"c/A/COLDMER/merid.exe", "c/A/COLDMER/gamedata/mtmtmaps.arc", "c/B/merid.exe",
        "c/B/gamedata/mtmtmaps.arc", "c/C/DEEPER/merid.exe", "c/C/DEEPER/gamedata/mtmtmaps.arc"},
       {},
       "C:\\B"},
      {"only on the CD, which is no local disk",
       {"cd/COLDMER/merid.exe", "cd/COLDMER/gamedata/mtmtmaps.arc"},
       {},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::FixtureMachine m;
    m.useSampleCd();
    m.writeScript(kScript);
    m.writeFile(m.cd() / "README.TXT", "readme");
    m.writeFile(m.cd() / "INSTALL" / "FULL.LST", "README.TXT\r\n");
    m.setConfigExtra("[windows]\ndirectory =\n");
    for (const char* file : c.files) m.writeFile(m.root() / file, "planted");
    for (const auto& [link, target] : c.links)
      fs::create_directory_symlink(target, m.root() / link);

    // Yes to the search (the second button), then Enter for the dialogs after it and at the end.
    std::string input = "wait 400\npress Enter\nwait 20\npress Right\nwait 5\npress Enter\n";
    for (int i = 0; i < 20; ++i) input += "wait 25\npress Enter\n";
    const auto r = m.run({}, input);
    ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
    const std::string cmpath = c.cmpath ? std::string("cmpath=") + c.cmpath + "\r\n" : "";
    EXPECT_EQ(e2e::readFile(m.c() / "TARNIX" / "TARNIX.CFG"),
              "\r\n[tarnix]\r\n" + cmpath +
                  "installpath=C:\\TARNIX\r\ninstalltype=full\r\nsourcepath=d:\\\r\n");
  }
}

}  // namespace
