/*
 * Builds a small PC in a temporary host directory and brings the engine's global state to a known
 * start. SetUp creates the drives and the font and background files, then hands over to Restart,
 * which a test may call again after changing the configuration. LoadScript relies on the load
 * directory that Restart sets, so it comes after it. TearDown frees the background and resets the
 * virtual DOS before it deletes the directory.
 */
#include "engine_fixture.h"

#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <random>
#include <sstream>

#include "core/engine_screens.h"
#include "engine/file_list.h"
#include "engine/install_files.h"
#include "engine/make_directories.h"
#include "engine/settings_file.h"
#include "machine/dos_time.h"
#include "pc/backend.h"
#include "pc/dos.h"
#include "pc/headless.h"
#include "screenlib/screenlib.h"
#include "screens/progress_screen.h"
#include "script/script.h"
#include "script/values.h"

namespace fixture {

namespace fs = std::filesystem;

namespace {

// A font of 6-pixel glyphs, 4 wide, each a hollow box: enough for texts to leave pixels.
std::string FontBytes() {
  std::string out;
  // Appends a 16-bit value with its low byte first.
  auto word = [&out](uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  constexpr int kFirst = 33, kLast = 126, kHeight = 6;
  word(5);
  word(kHeight);
  // The glyph data starts after two header words and one 4-byte entry for each of the 94
  // characters: 4 + 94 * 4 = 380.
  const int tableEnd = 4 + (kLast - kFirst + 1) * 4;
  for (int c = kFirst; c <= kLast; ++c) {
    // A glyph takes 6 rows of 2 bytes, so character 33 lies at 380 and character 34 at 392.
    word(static_cast<uint16_t>(tableEnd + (c - kFirst) * kHeight * 2));
    word(4);
  }
  for (int c = kFirst; c <= kLast; ++c) {
    // 0xF000 sets the four leftmost pixels for the top and bottom rows; 0x9000 sets only the outer
    // two of them.
    for (int row = 0; row < kHeight; ++row) word(row == 0 || row == kHeight - 1 ? 0xF000 : 0x9000);
  }
  return out;
}

std::string BackgroundBytes() {
  // The 12-byte header holds the width 320 as 0x40, 0x01 and the height 200 in one byte; the bytes
  // not set here stay zero.
  std::string out(12, '\0');
  out[4] = static_cast<char>(320 & 0xFF);
  out[5] = static_cast<char>(320 >> 8);
  out[6] = static_cast<char>(200);
  for (int y = 0; y < 200; ++y) {
    // Colours run from 16 to 79 in diagonal stripes, so neighbouring pixels differ and a shifted
    // copy of the background shows.
    for (int x = 0; x < 320; ++x) out += static_cast<char>(16 + (x + y) % 64);
  }
  return out;
}

}  // namespace

// The extra text follows #endtext, so it starts outside the InstallText block and can open blocks
// of its own.
std::string EngineScript(const std::string& extra) {
  return "#set installpath=C:\\GAME\n"
         "#set installtype=full\n"
         "#set sourcepath=\n"
         "#type full :Full :full.lst :1\n"
         "#type small :Small :small.lst :1\n"
         "datafiles=D:\\\n"
         "NamePos  =149\n"
         "StartX   =60\n"
         "StartY   =130\n"
         "Length   =195\n"
         "Hight    =6\n"
         "Color    =15\n"
         "outp_file=tarnix.cfg\n"
         "Seperator=61\n"
         "AddToInstallPath=\n"
         "AddToCDROMPath=\n"
         "#text InstallText\n"
         "20\n"
         "15\n"
         "First page\n"
         "<NEXT>\n"
         "20\n"
         "15\n"
         "Second page\n"
         "#endtext\n" +
         extra;
}

void EngineTest::SetUp() {
  std::random_device rd;
  // The random number and the process id keep test processes that run side by side out of each
  // other's directories.
  root_ = fs::temp_directory_path() /
          ("tarnix-engine-" + std::to_string(rd()) + "-" + std::to_string(::getpid()));
  fs::create_directories(cd());
  fs::create_directories(c());
  config_ = machine::MachineConfig{};
  config_.drive('C').hostRoot = c().string();
  config_.drive('D').hostRoot = cd().string();
  // Read-only holds for the virtual DOS; tests still add files to the CD through its host path.
  config_.drive('D').readOnly = true;
  config_.cdDrive = 'D';
  config_.windowsDirectory.clear();
  // These must exist before Restart, which loads them through the virtual D: drive.
  WriteFile(cd() / "FONT0001.FNT", FontBytes());
  WriteFile(cd() / "BACK.IMG", BackgroundBytes());
  Restart();
}

void EngineTest::Restart() {
  screenlibResetForTest();
  pc::dos::reset();
  pc::dos::init(config_);
  pc::HeadlessOptions options;
  // Plenty of frames: no test here ends for want of input.
  auto script = pc::parseInputScript("wait 10000000\n", "engine-test-input");
  // A failed assertion leaves Restart only; a test that calls Restart itself would carry on in its
  // own body.
  ASSERT_TRUE(script.ok()) << script.error().message;
  options.script = script.value();
  options.captureDirectory = root_.string();
  pc::installBackend(pc::makeHeadlessBackend(options));

  // The engine keeps its state in globals that outlive a test, so each part is reset here or one
  // test would see what another left.
  resetScriptForTest();
  resetValuesForTest();
  resetFileListForTest();
  resetDirectoriesForTest();
  resetInstallFilesForTest();
  resetProgressScreenForTest();
  // Puts the real screens back in case an earlier test installed its own interface. A test that
  // wants another one must set it after this call.
  setEngineUi(engineScreens());
  resetSettingsForTest();

  // BACK.IMG is named below without a directory, so the load directory has to be set first.
  dosSetLoadDirectory("D:\\");
  dataDirectory.assign("D:\\");
  workMemAlloc(65536);
  ASSERT_EQ(gfxSetMode(0x13, 1), 0);
  fontInit();
  fontLoad(1, 1);
  fontSet(1);
  // On a second Restart this frees the block loaded by the first; the pointer starts as null, so
  // the first call has nothing to free.
  if (background_) dosFreeBlock(background_);
  background_ = dosLoadFile("BACK.IMG", nullptr);
  backgroundImage = background_;
  activeColour = 15;
  install1Colour = 14;
  install2Colour = 13;
  passiveColour = 7;
  midx = 160;
  midy = 100;
}

void EngineTest::TearDown() {
  // The fixture owns the block and backgroundImage points to the same one, so both pointers are
  // cleared once it is freed.
  if (background_) dosFreeBlock(background_);
  background_ = nullptr;
  backgroundImage = nullptr;
  screenlibResetForTest();
  pc::dos::reset();
  std::error_code ec;
  // The error_code form keeps a directory that cannot be removed from throwing out of TearDown.
  fs::remove_all(root_, ec);
}

void EngineTest::WriteFile(const fs::path& path, const std::string& bytes) const {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string EngineTest::ReadFile(const fs::path& path) {
  // A file that cannot be opened reads as an empty string, so check that it exists where the
  // difference matters.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void EngineTest::WriteLines(const fs::path& path, const std::string& text) const {
  std::string bytes;
  for (char ch : text) {
    // Pass bare "\n" only: a text that already has CR LF would end up with two CRs.
    if (ch == '\n') bytes += '\r';
    bytes += ch;
  }
  WriteFile(path, bytes);
}

void EngineTest::LoadScript(const std::string& text) {
  // The script goes to the root of the CD, where the engine's loader then finds it by its bare
  // name.
  WriteLines(cd() / "SCRIPT.TXT", text);
  ::LoadScript("SCRIPT.TXT", scriptLines, 0);
  ParseVariables();
  ParseInstallTypes();
  CountPageBreaks();
}

void EngineTest::SetDosTime(const fs::path& path, uint16_t time, uint16_t date) {
  const auto host = machine::hostTimeFromDos(machine::DosDateTime{time, date});
  ASSERT_TRUE(host.has_value());
  // Access and modification time get the same value.
  struct utimbuf times {
    *host, *host
  };
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

}  // namespace fixture
