// arctool extract on archives whose member or directory names try to leave the target or name a
// drive or a root: each is refused with the name in the message, and nothing is written, inside
// the target or outside it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "child_process.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct ToolRun {
  int exitCode;
  std::string err;
};

// Runs arctool in `dir` with its arguments (no shell between).
ToolRun Arctool(const fs::path& dir, const std::vector<std::string>& arguments) {
  testsupport::ChildRun child;
  child.program = ARCTOOL_PATH;
  child.args = arguments;
  child.workingDirectory = dir;
  const testsupport::ChildResult ran = testsupport::runChild(child);
  if (!ran.started) return {-1, ran.startError};
  return {ran.exited ? ran.exitCode : -1, ran.err};
}

// Every path below `root`, relative.
std::vector<std::string> PathsBelow(const fs::path& root) {
  std::vector<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    paths.push_back(fs::relative(e.path(), root).generic_string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

class FaultNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("arctool_fault_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "work" / "tree" / "MAPS");
    Spit(dir_ / "work" / "tree" / "README.TXT", std::string(3000, 'r'));
    Spit(dir_ / "work" / "tree" / "MAPS" / "LEVEL1.MAP", std::string(5000, 'm'));
    ASSERT_EQ(Arctool(work(), {"create", "tree", "good.arc"}).exitCode, 0);
    good_ = Slurp(work() / "good.arc");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path work() const { return dir_ / "work"; }

  // The archive with a name field overwritten: the first entry's member name (13 bytes) or
  // directory 1's name (60 bytes).
  std::string WithName(bool member, const std::string& name) const {
    std::string bytes = good_;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const std::size_t at = member ? base::readLe32(b) + 8 : base::readLe32(b + 4) + 60;
    const std::size_t field = member ? 13 : 60;
    std::memset(bytes.data() + at, 0, field);
    std::memcpy(bytes.data() + at, name.data(), name.size());
    return bytes;
  }

  fs::path dir_;
  std::string good_;
};

TEST_F(FaultNamesTest, ExtractRefusesNamesThatLeaveTheTargetAndWritesNothing) {
  struct Case {
    bool member;
    std::string name;
  };
  // An absolute directory inside the test's own folder, so that a write there would show.
  const std::string absolute = (dir_ / "abs").string();
  ASSERT_LT(absolute.size(), 60u);
  const Case cases[] = {
      {true, "../EVIL.EXE"}, {true, "/EVIL.EXE"},   {true, "\\EVIL.EXE"},
      {true, "C:EVIL.EXE"},  {true, "A/../../E.X"}, {true, ".."},
      {false, ".."},         {false, "../.."},      {false, absolute},
      {false, "C:\\"},       {false, "MAPS/../.."}, {false, "MAPS\\..\\..\\.."},
  };
  const std::vector<std::string> before = PathsBelow(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(fs::exists("/EVIL.EXE"));
    Spit(work() / "evil.arc", WithName(c.member, c.name));
    const ToolRun run = Arctool(work(), {"extract", "evil.arc", "out/inner"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(std::string("arctool: evil.arc: ") +
                           (c.member ? "member name \"" : "directory name \"") + c.name +
                           "\" would leave the target directory"),
              std::string::npos)
        << run.err;
    fs::remove(work() / "evil.arc");
    EXPECT_EQ(PathsBelow(dir_), before);
    EXPECT_FALSE(fs::exists("/EVIL.EXE"));
  }
}

}  // namespace
