// Faults the end-to-end fault runs found, shown where they live: the CRC-32 of a chunk that was
// recorded and is not met, and settings-file values that lead the next installation elsewhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/format.h"
#include "engine/install_files.h"
#include "engine/settings_file.h"
#include "engine_fixture.h"
#include "fixture_archive.h"
#include "script/script.h"
#include "script/shutdown.h"

namespace {

namespace fs = std::filesystem;

class FaultCrcTest : public fixture::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LoadScript(fixture::EngineScript());
    members_ = {
        {".", "SMALL.TXT", fixture::MakeBytes(1000, 1, true)},
        {".", "EXACT.BIN", fixture::MakeBytes(262144, 2)},
        {".", "LARGE.BIN", fixture::MakeBytes(300000, 3)},
    };
    built_ = fixture::BuildArchive(members_);
    WriteLines(cd() / "FULL.LST", "#GAME.ARC *.* x\n");
  }
  // The CRC-32 of a chunk's expanded bytes, into its header.
  void RecordCrc(std::string& bytes, std::size_t member, std::size_t chunk) const {
    const std::string& data = members_[member].bytes;
    const std::size_t from = std::min(data.size(), chunk * archive::kChunkBytes);
    const std::size_t n = std::min<std::size_t>(archive::kChunkBytes, data.size() - from);
    const uint32_t crc =
        archive::chunkCrc32({reinterpret_cast<const uint8_t*>(data.data()) + from, n});
    fixture::WriteWord(bytes, built_.chunkHeaders[member][chunk] + 28, crc);
  }
  int Run() {
    continueFlag = 1;
    return InstallFiles("installtype", "installpath");
  }
  std::vector<fixture::Member> members_;
  fixture::BuiltArchive built_;
};

TEST_F(FaultCrcTest, ARecordedCrcIsCheckedAndAFieldOfZeroIsNot) {
  struct Case {
    const char* what;
    bool record;           // every chunk gets its CRC
    int spoilMember = -1;  // then this member's first chunk's CRC is off by one bit
  };
  const Case cases[] = {
      {"no CRC recorded, as other tools leave the field", false},
      {"every CRC recorded and right", true},
      {"a wrong CRC in the last member", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = built_.bytes;
    for (std::size_t m = 0; m < members_.size() && c.record; ++m) {
      for (std::size_t k = 0; k < built_.chunkHeaders[m].size(); ++k) RecordCrc(bytes, m, k);
    }
    if (c.spoilMember >= 0) {
      const std::size_t at = built_.chunkHeaders[c.spoilMember][0] + 28;
      fixture::WriteWord(bytes, at, fixture::ReadWord(bytes, at) ^ 1u);
    }
    WriteFile(cd() / "GAME.ARC", bytes);
    fs::remove_all(this->c() / "GAME");
    if (c.spoilMember < 0) {
      ASSERT_EQ(Run(), 1);
      for (const fixture::Member& m : members_) {
        EXPECT_EQ(ReadFile(this->c() / "GAME" / m.name), m.bytes) << m.name;
      }
    } else {
      EXPECT_EXIT(Run(), ::testing::ExitedWithCode(255), "");
      EXPECT_FALSE(fs::exists(this->c() / "GAME" / members_[c.spoilMember].name));
      EXPECT_EQ(ReadFile(this->c() / "GAME" / "SMALL.TXT"), members_[0].bytes);
    }
  }
}

class FaultSettingsValueTest : public fixture::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LoadScript(
        "#set installpath=C:\\GAME\n#set sourcepath=\n#set savepath=C:\\SAVE\n#set title=x\n"
        "outp_file=tarnix.cfg\nSeperator=61\nAddToInstallPath=\nAddToCDROMPath=\\\n");
    fs::create_directories(cd() / "CD");
  }
};

TEST_F(FaultSettingsValueTest, DrivePathsThatLeaveTheirDirectoryOrNameARootAreRefused) {
  struct Case {
    const char* line;
    bool refused;
  };
  const Case cases[] = {
      {"installpath=C:\\GAME", false},
      {"installpath=c:\\games\\tarnix", false},
      {"sourcepath=d:\\", false},  // the CD's root, where the source usually is
      {"sourcepath=d:\\cd\\", false},
      {"title=Tarnix...", false},  // not a path
      {"title=..\\..", false},     // not a drive path: never used as a directory
      {"installpath=C:\\GAME\\..\\..", true},
      {"installpath=C:\\..\\WINDOWS", true},
      {"installpath=C:\\GAME\\...", true},
      {"installpath=C:/GAME/../..", true},
      {"installpath=C:\\", true},
      {"installpath=C:", true},
      {"savepath=C:\\", true},
      {"sourcepath=d:\\..\\", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The file is read from the current directory, which a read before moved to its source.
    ASSERT_EQ(ChangeDirectory("D:\\"), 1);
    // The source is reachable unless the case says otherwise; the later line wins.
    WriteLines(cd() / "tarnix.cfg", std::string("\n[tarnix]\nsourcepath=d:\\\n") + c.line + "\n");
    if (c.refused) {
      EXPECT_EXIT(ReadSettingsFile(), ::testing::ExitedWithCode(255), "");
    } else {
      ReadSettingsFile();
      const std::string line = c.line;
      const std::string name = line.substr(0, line.find('='));
      std::string value = line.substr(line.find('=') + 1);
      if (name == "sourcepath" && value.size() > 3) value.pop_back();  // AddToCDROMPath
      EXPECT_EQ(GetVariable(name.c_str()), value);
    }
  }
}

}  // namespace
