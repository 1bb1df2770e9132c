/*
 * Gives each test its own C and D drives, backed by two directories in the host's temporary
 * folder, with helpers to write and read files through the DOS calls. SetUp creates the
 * directories before remount points the drives at them, and TearDown resets the DOS layer before
 * deleting them.
 */
#include "dos_fixture.h"

#include <unistd.h>

#include "machine/config.h"
#include "pc/dos.h"

namespace screenlib_test {

void DosTest::SetUp() {
  ScreenTest::SetUp();
  // Process id and test name keep tests running side by side apart.
  root = std::filesystem::temp_directory_path() /
         ("screenlib-dos-" + std::to_string(::getpid()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "c");
  std::filesystem::create_directories(root / "d");
  remount();
}

void DosTest::remount() {
  machine::MachineConfig config;
  // Drives count from A as 0, so 2 is C and 3 is D.
  config.drives[2].hostRoot = (root / "c").string();
  config.drives[2].sizeLimitBytes = cLimitBytes;
  config.drives[3].hostRoot = (root / "d").string();
  config.drives[3].readOnly = true;
  config.cdDrive = 'D';
  config.windowsDirectory.clear();
  pc::dos::init(config);
  pc::dos::setCurrentDrive(3);
}

void DosTest::TearDown() {
  ScreenTest::TearDown();
  pc::dos::reset();
  std::error_code ignored;
  // The error code form keeps a failed deletion from throwing.
  std::filesystem::remove_all(root, ignored);
}

void DosTest::putFile(const std::string& dosPath, const std::vector<uint8_t>& bytes) {
  // The directories on the way first; those that exist already just fail.
  for (size_t at = dosPath.find('\\', 3); at != std::string::npos;
       at = dosPath.find('\\', at + 1)) {
    // The search starts after "C:\", so C:\GAME\PLAIN.PAL makes just C:\GAME.
    pc::dos::makeDirectory(dosPath.substr(0, at));
  }
  const int h = pc::dos::create(dosPath, 0);
  ASSERT_GT(h, 0) << dosPath;
  if (!bytes.empty()) {
    ASSERT_EQ(pc::dos::write(h, bytes.data(), static_cast<uint32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
  }
  pc::dos::close(h);
}

std::vector<uint8_t> DosTest::getFile(const std::string& dosPath) {
  std::vector<uint8_t> out;
  const int h = pc::dos::open(dosPath, pc::dos::OpenMode::kRead);
  // A file that cannot be opened gives the same empty result as an empty one.
  if (h <= 0) return out;
  uint8_t buf[4096];
  for (;;) {
    const int32_t n = pc::dos::read(h, buf, sizeof buf);
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  pc::dos::close(h);
  return out;
}

}  // namespace screenlib_test
