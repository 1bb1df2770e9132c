#pragma once

// The virtual DOS on a fresh temporary drive tree: C: a writable disk, D: the CD.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screen_fixture.h"

namespace screenlib_test {

class DosTest : public ScreenTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file through the DOS calls (so it ends where the library will look for it).
  void putFile(const std::string& dosPath, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> getFile(const std::string& dosPath);

  std::filesystem::path root;
  // Gives C: a size limit; takes effect at the next remount().
  std::optional<uint64_t> cLimitBytes;
  void remount();
};

}  // namespace screenlib_test
