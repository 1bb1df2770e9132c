// EXEC from the menu: a host program on the hard disk that writes down where and how it ran,
// a program that is not there, a file that is no program, and the menu afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "menu_fixture.h"

namespace {

namespace fs = std::filesystem;
using menu_e2e::ActiveItems;
using menu_e2e::ExpectEndedByEmergencyKeys;
using menu_e2e::kEmergency;
using menu_e2e::kMidX;
using menu_e2e::MenuLayout;
using menu_e2e::MenuRun;
using menu_e2e::PointerAt;
using menu_e2e::SameFrame;

// The installer starts in D:\, the CD; the programs are on C:, in the directory that the
// variable names.
std::string Menus(const std::string& tools) {
  return "#set tools=" + tools +
         "\n"
         "#menu main\n"
         "Run the recorder^:EXEC tools RECORD\n"
         "Run a missing program^:EXEC tools NOTHERE.EXE\n"
         "Run a file that is no program^:EXEC tools BROKEN.EXE\n"
         "Read me^:VIEW STAYED.TXT\n"
         "#endmenu\n";
}

enum Item { kRecorderItem, kMissing, kBroken, kReadMe };

MenuLayout Main() {
  return MenuLayout(
      {"Run the recorder", "Run a missing program", "Run a file that is no program", "Read me"});
}

// Writes its working directory, its argument count and its environment next to itself; its
// exit code is one the installer must not care about.
constexpr const char* kRecorderScript =
    "#!/bin/sh\n"
    "{ echo \"pwd=$(pwd -P)\"; echo \"args=$#\"; env; } > RECORD.TXT\n"
    "exit 3\n";

// A little left of the centre column, on the middle row of the item.
std::string PointAt(int item) {
  return "mouse " + std::to_string(kMidX - 10) + " " + std::to_string(Main().rows[item] + 4) +
         "\nwait 3\n";
}
std::string ClickOn(int item) {
  return PointAt(item) + "click\nwait 10\n";
}

// A fixture CD whose tools variable has the value `tools`, naming the host directory `dir`
// of C:, which holds the recorder and a file that is no program; STAYED.TXT is on the CD.
struct LaunchRun : MenuRun {
  explicit LaunchRun(const std::string& tools = "C:\\TOOLS", const fs::path& dir = "TOOLS")
      : MenuRun(Menus(tools)), programs(m.c() / dir) {
    const fs::path recorder = programs / "RECORD";
    m.writeFile(recorder, kRecorderScript);
    fs::permissions(recorder, fs::perms::owner_exec, fs::perm_options::add);
    m.writeFile(programs / "BROKEN.EXE", "not a program\r\n");
    m.writeFile(m.cd() / "STAYED.TXT", "The start directory\r\n");
  }
  std::string recorded() const { return e2e::readFile(programs / "RECORD.TXT"); }

  fs::path programs;
};

class LaunchE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(menu_e2e::Font().loaded())
        << "the sample CD is built into " << menu_e2e::SampleCdData();
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct DirectoryCase {
  const char* tools;  // the variable's value
  const char* dir;    // its host directory under C:
};

TEST_F(LaunchE2e, AHostProgramRunsInItsDirectoryWithTheDosEnvironmentAndTheMenuComesBack) {
  const DirectoryCase cases[] = {
      {"C:\\TOOLS", "TOOLS"},
      {"c:\\tools", "TOOLS"},
      // A drive alone: the program runs in that drive's current directory, its root.
      {"C:", "."},
  };
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.tools);
    LaunchRun run(c.tools, c.dir);
    // The pointer starts on the first item; a click there runs the recorder.
    const auto r = run.run("snap before\nclick\nwait 10\nsnap after\n" + std::string(kEmergency));
    // The emergency keys work again: the keyboard handler is back in place.
    ExpectEndedByEmergencyKeys(r);

    const std::vector<std::string> recorded = Lines(run.recorded());
    ASSERT_FALSE(recorded.empty()) << "the recorder did not run: " << r.console << r.errors;
    // C: became the current drive, with the program's directory current on it.
    EXPECT_EQ(recorded[0], "pwd=" + fs::canonical(run.programs).string());
    EXPECT_TRUE(Has(recorded, "args=0"));
    EXPECT_TRUE(Has(recorded, "DOS4G=QUIET"));
    EXPECT_TRUE(Has(recorded, "COMSPEC=C:\\COMMAND.COM"));

    // Mode, palette and frame as they were before the program ran.
    EXPECT_TRUE(SameFrame(run.capture("before"), run.capture("after")));
    EXPECT_EQ(run.golden("after", "menu_launch"), "");
  }
}

TEST_F(LaunchE2e, AfterTheProgramTheStartDirectoryIsCurrentAgain) {
  // STAYED.TXT is on the CD's root, where the installer started, and not beside the program:
  // if C:\TOOLS stayed current, the viewer could not open it and the installer would stop.
  LaunchRun run;
  const auto r =
      run.run("click\nwait 10\n" + ClickOn(kReadMe) + "press Esc\nwait 10\n" + kEmergency);
  ExpectEndedByEmergencyKeys(r);
  EXPECT_FALSE(run.recorded().empty());
  EXPECT_EQ(r.console.find("Unable to open"), std::string::npos) << r.console;
}

TEST_F(LaunchE2e, AMissingProgramShowsTheInformationDialog) {
  LaunchRun run;
  const auto r =
      run.run(ClickOn(kMissing) + "snap asked\npress Enter\nwait 10\nsnap back\n" + kEmergency);
  ExpectEndedByEmergencyKeys(r);
  EXPECT_EQ(run.golden("asked", "menu_information_dialog"), "");
  // The pointer comes back to the item's row at the menu's centre column.
  const e2e::Image back = run.capture("back");
  EXPECT_EQ(PointerAt(back), std::make_pair(kMidX, Main().rows[kMissing] + 4));
  EXPECT_EQ(ActiveItems(back, Main()), std::vector<int>{kMissing});
}

TEST_F(LaunchE2e, AFileThatCannotBeStartedBringsTheMenuBackWithoutADialog) {
  LaunchRun run;
  const auto r =
      run.run(PointAt(kBroken) + "snap before\nclick\nwait 10\nsnap after\n" + kEmergency);
  ExpectEndedByEmergencyKeys(r);
  EXPECT_TRUE(SameFrame(run.capture("before"), run.capture("after")));
  EXPECT_EQ(ActiveItems(run.capture("after"), Main()), std::vector<int>{kBroken});
}

}  // namespace
