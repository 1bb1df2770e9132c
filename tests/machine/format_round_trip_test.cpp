// The files that the installer writes and the launcher reads, taken from one side to the
// other: what the installer puts in a PIF and a location file is what the launcher gets out.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/pif.h"
#include "engine/shortcuts.h"
#include "launcher/location_file.h"
#include "launcher/pif.h"
#include "machine/config.h"
#include "machine/location_file_format.h"
#include "machine/pif_format.h"
#include "pc/dos.h"
#include "temp_tree.h"

namespace {

// Binary mode keeps every byte as it is on disk. A file that cannot be opened gives an empty
// vector, because the iterator over a failed stream already equals the end iterator.
std::vector<uint8_t> hostBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(FormatRoundTrip, TheLauncherStartsWhatTheInstallersPifNames) {
  // In the last entry 1 byte of the field is kept for the terminator, 11 go to "\\tarnix.exe" and
  // 3 to "C:\\"; the rest is filled with A.
  const std::string directories[] = {
      "C:\\GAME", "C:\\", "d:\\games\\tarnix",
      // the longest the program file allows with "\\tarnix.exe" after it
      "C:\\" + std::string(machine::pif::kProgram.bytes - 1 - 11 - 3, 'A')};
  for (const std::string& directory : directories) {
    // The result goes into the shared pifImage, so the bytes must be copied after this call, anew
    // for each directory.
    ASSERT_TRUE(fillPif(directory)) << directory;
    const std::vector<uint8_t> bytes(pifImage.begin(), pifImage.end());
    const auto read = launcher::readPif(bytes, "TARNIX.PIF");
    ASSERT_TRUE(read.ok()) << read.error().message;
    // A root already ends in a backslash: "C:\\" gives "C:\\tarnix.exe", while "C:\\GAME" needs
    // one put in between.
    const std::string join = directory.back() == '\\' ? directory : directory + "\\";
    EXPECT_EQ(read->program, join + "tarnix.exe");
    EXPECT_EQ(read->startupDirectory, directory);
    EXPECT_EQ(read->parameters, "");
    EXPECT_EQ(machine::pif::fieldText(bytes, machine::pif::kIcon), join + "tarnix.ico");
  }
}

TEST(FormatRoundTrip, AProgramFieldFilledToItsEndIsReadWhole) {
  machine::pif::Image image = machine::pif::gameTemplate();
  const std::string program(machine::pif::kProgram.bytes - 1, 'P');
  ASSERT_TRUE(machine::pif::putText(image, machine::pif::kProgram, program));
  // One character more is refused, and the read below shows that the refused text left the earlier
  // one whole in the field.
  EXPECT_FALSE(machine::pif::putText(image, machine::pif::kProgram, program + "Q"));
  const auto read = launcher::readPif(std::vector<uint8_t>(image.begin(), image.end()), "X.PIF");
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->program, program);
}

class LocationFileRoundTrip : public ::testing::Test {
 protected:
  // The directories and drive settings are complete before init is given the configuration.
  LocationFileRoundTrip() {
    tree.dir("c/WINDOWS/DESKTOP");
    tree.dir("c/GAMES/TARNIX");
    tree.dir("cd");
    config.drive('C').hostRoot = tree.path("c");
    config.drive('D').hostRoot = tree.path("cd");
    config.cdDrive = 'D';
    config.windowsDirectory = "C:\\WINDOWS";
    pc::dos::init(config);
  }
  // The body runs before the members are destroyed, so the DOS layer is reset while tree and
  // config still exist.
  ~LocationFileRoundTrip() override { pc::dos::reset(); }

  testing_tree::TempTree tree;
  machine::MachineConfig config;
};

TEST_F(LocationFileRoundTrip, TheLauncherFindsTheDirectoryTheInstallerRecorded) {
  struct Case {
    const char* installed;
    const char* found;
  };
  const Case cases[] = {
      {"C:\\GAMES\\TARNIX", "C:\\GAMES\\TARNIX"},
      {"c:\\games\\tarnix", "C:\\GAMES\\TARNIX"},
      {"C:\\", "C:\\"},
  };
  for (const Case& c : cases) {
    WriteShortcuts(c.installed);
    // The launcher asks for the file under its own spelling of the name.
    const std::string host =
        pc::dos::hostPath("C:\\WINDOWS\\" + std::string(machine::location_file::kName));
    ASSERT_FALSE(host.empty()) << c.installed;
    const auto bytes = hostBytes(host);
    // The file keeps the spelling the installer was given; the parser raises it, so
    // "c:\\games\\tarnix" is read as "C:\\GAMES\\TARNIX".
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.installed);
    EXPECT_EQ(std::string(launcher::parseLocationFile(bytes).view()), c.found);
  }
}

}  // namespace
