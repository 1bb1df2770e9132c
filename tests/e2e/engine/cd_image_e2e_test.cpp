// The sample CD installed from its ISO image (build/<preset>/cd-image.iso, the D: drive of the
// machine configuration) leaves the same tree, byte for byte, as the same installation from the
// CD's directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "e2e_harness.h"

namespace {

namespace fs = std::filesystem;

// The player's way through the sample CD's menus (as in the journey): Install Tarnix, the full
// installation, No search for the earlier game, then OK to whatever follows: the sound set-up
// cannot start without a DOS emulator, and its message and the closing dialogs take Enter.
std::string sampleInstallation() {
  std::string input =
      "wait 400\nmouse 160 74\nwait 2\nclick\nwait 8\nmouse 160 81\nwait 2\nclick\nwait 8\n"
      "press Right\nwait 3\npress Enter\nwait 60\n";
  for (int i = 0; i < 12; ++i) input += "press Enter\nwait 20\n";
  return input;
}

// Every file below `root` by its path from there, with its bytes; directories as "/".
std::map<std::string, std::string> treeOf(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    out[name] = entry.is_directory() ? "/" : e2e::readFile(entry.path());
  }
  return out;
}

TEST(CdImageE2e, TheSampleCdInstalledFromItsImageLeavesTheSameTreeAsFromItsDirectory) {
  const fs::path iso = e2e::binaryDir() / "cd-image.iso";
  ASSERT_TRUE(fs::exists(iso)) << "the sample CD's image is built as " << iso;
  const std::string noEmulator = "[dos]\nemulator =\n";

  e2e::FixtureMachine fromDirectory;
  fromDirectory.useSampleCd();
  fromDirectory.setConfigExtra(noEmulator);
  const auto byDirectory = fromDirectory.run({}, sampleInstallation());
  ASSERT_EQ(byDirectory.exitCode, 0) << byDirectory.console << byDirectory.errors;

  e2e::FixtureMachine fromImage;
  fromImage.setCdMapped(false);
  fromImage.setConfigExtra("[drives]\nD = " + iso.string() + "\n" + noEmulator);
  const auto byImage = fromImage.run({}, sampleInstallation());
  ASSERT_EQ(byImage.exitCode, 0) << byImage.console << byImage.errors;

  const auto expected = treeOf(fromDirectory.c());
  ASSERT_TRUE(expected.count("TARNIX/TARNIX.EXE")) << "the installation from the directory";
  ASSERT_TRUE(expected.count("TARNIX/MAPS/LEVEL1.MAP"));
  const auto got = treeOf(fromImage.c());
  EXPECT_EQ(got.size(), expected.size());
  for (const auto& [name, bytes] : expected) {
    const auto it = got.find(name);
    ASSERT_NE(it, got.end()) << name << " is missing after the installation from the image";
    EXPECT_TRUE(it->second == bytes) << name << " differs";
  }
  // The same messages on the way, but for the fixture's own directory that they name.
  auto withoutRoot = [](std::string text, const fs::path& root) {
    for (std::size_t at; (at = text.find(root.string())) != std::string::npos;) {
      text.replace(at, root.string().size(), "ROOT");
    }
    return text;
  };
  EXPECT_EQ(withoutRoot(byImage.console, fromImage.root()),
            withoutRoot(byDirectory.console, fromDirectory.root()));
}

TEST(CdImageE2e, AFileThatIsNoImageIsRefusedWithItsName) {
  e2e::FixtureMachine m;
  m.writeFile(m.root() / "notes.iso", "some notes\n");
  m.setCdMapped(false);
  m.setConfigExtra("[drives]\nD = " + (m.root() / "notes.iso").string() + "\n");
  const auto r = m.run({}, "");
  EXPECT_EQ(r.exitCode, 2) << r.console << r.errors;
  EXPECT_NE(r.errors.find((m.root() / "notes.iso").string() + " is not a CD image: "),
            std::string::npos)
      << r.errors;
}

TEST(CdImageE2e, CdOptionNamesAnImage) {
  const fs::path iso = e2e::binaryDir() / "cd-image.iso";
  e2e::FixtureMachine m;
  m.setCdMapped(false);
  m.setConfigExtra("[dos]\nemulator =\n");
  const auto r = m.run({"--cd", iso.string()}, sampleInstallation());
  ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_TRUE(fs::exists(m.c() / "TARNIX" / "TARNIX.EXE"));
}

}  // namespace
