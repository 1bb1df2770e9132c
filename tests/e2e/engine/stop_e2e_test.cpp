// Esc during an installation: the quit dialog over the copy, what a confirmed stop leaves behind,
// and the run after it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "e2e_harness.h"
#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace engine_e2e;

// Far enough back that a copy stamped with its own creation time cannot pass for the source's.
constexpr auto kSourceAge = std::chrono::hours(24 * 400);

class StopE2e : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    m_.writeFile(m_.cd() / "DATA" / "BIG.DAT", Bytes(16 * kBlockBytes + 1000, 21));
    const fs::path big = m_.cd() / "DATA" / "BIG.DAT";
    fs::last_write_time(big, fs::last_write_time(big) - kSourceAge);
    MakeArchive("BIG.ARC", {{"HUGE.BIN", HugeMember()}});
  }

  // The one member of BIG.ARC: several chunks.
  static std::string HugeMember() { return Bytes(6 * kBlockBytes + 500, 22); }

  // Esc goes down a few blocks into the first file of the list and up again; the quit dialog
  // that follows is answered with `answer`.
  static std::string EscDuringCopy(const std::string& answer) {
    return "wait 5\ndown Esc\nwait 3\nup Esc\nwait 10\nsnap quit\n" + answer;
  }
};

bool SameImage(const fs::path& a, const fs::path& b) {
  return e2e::readPng(a).rgb == e2e::readPng(b).rgb;
}

TEST_F(StopE2e, ConfirmedQuitStopsTheRunAndTheNextRunCopiesTheCutFileAgain) {
  struct Case {
    const char* what;
    const char* list;
    const char* cutFile;  // installed
    const char* source;   // the plain source file, or the archive member's bytes
    bool stampedLikeSource;
  };
  const Case cases[] = {
      {"a plain file", "DATA\\BIG.DAT DATA\\\r\nREADME.TXT\r\n", "DATA/BIG.DAT", "DATA/BIG.DAT",
       true},
      // An expanded member keeps the time of its making; the next run expands it anyway.
      {"an archive member", "#BIG.ARC *.* x\r\nREADME.TXT\r\n", "HUGE.BIN", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What the case before left: the installation, its shortcut and location file, captures.
    for (const fs::path& p : {m_.c() / "TARNIX", m_.c() / "WINDOWS" / "DESKTOP" / "TARNIX.PIF",
                              m_.c() / "WINDOWS" / "tarnix.dat", m_.captures()}) {
      fs::remove_all(p);
    }
    fs::create_directories(m_.captures());
    m_.writeFile(m_.cd() / "INSTALL" / "FULL.LST", c.list);
    const std::string source = c.source ? e2e::readFile(m_.cd() / c.source) : HugeMember();

    // Yes in the quit dialog, then "Quit at once", which only the main menu offers.
    const auto r = m_.run({}, "wait 400\nsnap menu_before\npress Enter\nwait 20\npress Enter\n" +
                                  EscDuringCopy("press Enter\nwait 30\nsnap menu_after\n"
                                                "press Down\nwait 5\npress Enter\nwait 100\n"));
    ASSERT_EQ(r.exitCode, 1) << r.console << r.errors;
    EXPECT_EQ(r.console.find("Thank you for installing Tarnix."), std::string::npos) << r.console;
    EXPECT_EQ(e2e::compareWithGolden(m_.captures() / "quit.png", "engine_quit_during_copy"), "");
    EXPECT_TRUE(SameImage(m_.captures() / "menu_after.png", m_.captures() / "menu_before.png"));

    const fs::path cut = Installed(c.cutFile);
    ASSERT_TRUE(fs::exists(cut));
    const auto cutSize = fs::file_size(cut);
    EXPECT_GT(cutSize, 0u);
    EXPECT_LT(cutSize, source.size());
    EXPECT_EQ(cutSize % kBlockBytes, 0u) << cutSize;
    EXPECT_EQ(e2e::readFile(cut), source.substr(0, cutSize));
    if (c.stampedLikeSource) {
      // DOS keeps times in two-second steps.
      EXPECT_LE(
          std::chrono::abs(fs::last_write_time(cut) - fs::last_write_time(m_.cd() / c.source)),
          std::chrono::seconds(2));
    }
    // Nothing after the stop: no later file of the list, no shortcut, no location file.
    EXPECT_FALSE(fs::exists(Installed("README.TXT")));
    EXPECT_FALSE(fs::exists(m_.c() / "WINDOWS" / "DESKTOP" / "TARNIX.PIF"));
    EXPECT_FALSE(fs::exists(m_.c() / "WINDOWS" / "tarnix.dat"));

    const auto again = m_.run({}, Input());
    ASSERT_EQ(again.exitCode, 0) << again.console << again.errors;
    EXPECT_EQ(e2e::readFile(cut), source);
    EXPECT_EQ(e2e::readFile(Installed("README.TXT")), e2e::readFile(m_.cd() / "README.TXT"));
    EXPECT_EQ(e2e::readFile(m_.c() / "WINDOWS" / "tarnix.dat"), "C:\\TARNIX");
  }
}

TEST_F(StopE2e, NoInTheQuitDialogLetsTheRunGoOn) {
  m_.writeFile(m_.cd() / "INSTALL" / "FULL.LST", "DATA\\BIG.DAT DATA\\\r\nREADME.TXT\r\n");
  const auto r = m_.run({}, Input(EscDuringCopy("press Right\nwait 5\npress Enter\n")));
  ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_NE(r.console.find("Thank you for installing Tarnix."), std::string::npos) << r.console;
  EXPECT_EQ(e2e::compareWithGolden(m_.captures() / "quit.png", "engine_quit_during_copy"), "");
  EXPECT_EQ(e2e::readFile(Installed("DATA/BIG.DAT")), e2e::readFile(m_.cd() / "DATA" / "BIG.DAT"));
  EXPECT_EQ(e2e::readFile(Installed("README.TXT")), e2e::readFile(m_.cd() / "README.TXT"));
}

}  // namespace
