// DeleteTree on the host's own files, as Quellan's Uninstall runs it: links, permissions, depth,
// a failure in the middle, and the directories it holds open.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher/posix_host_files.h"
#include "launcher/uninstall.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// Each test gets a new scratch directory. game_ does not exist until a test creates it, and what
// lies beside it in scratch_ shows whether a removal went too far.
class HostDeleteTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tarnix-delete-tree-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the string's own buffer.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    game_ = scratch_ / "TARNIX";
  }
  void TearDown() override {
    // Whatever a failing case left, read-only or not.
    for (const auto& entry : fs::recursive_directory_iterator(scratch_)) {
      // The iterator enters a directory only when it moves on, so the mode set here lets it into
      // one that could not be listed. Links are left out because chmod would change what they lead
      // to.
      if (!entry.is_symlink()) ::chmod(entry.path().c_str(), 0700);
    }
    fs::remove_all(scratch_);
  }

  static void write(const fs::path& path, const std::string& bytes = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Everything left at or below `path`, relative to the scratch directory.
  std::vector<std::string> left(const fs::path& path) const {
    std::vector<std::string> names;
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link still counts as left over.
    if (!fs::exists(fs::symlink_status(path, ec))) return names;
    names.push_back(path.lexically_relative(scratch_).string());
    if (!fs::is_directory(fs::symlink_status(path))) return names;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
      names.push_back(entry.path().lexically_relative(scratch_).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The listing includes the descriptor that reads it. An open takes the lowest free number, so
  // two calls give equal sets when nothing was left open between them, while a leaked descriptor
  // adds a number.
  static std::set<std::string> openDescriptors() {
    std::set<std::string> fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      fds.insert(entry.path().filename().string());
    }
    return fds;
  }

  fs::path scratch_;
  fs::path game_;
  PosixHostFiles files_;
};

// Links stand at the top and one level down, and lead to directories, to a file and to nothing, so
// both levels of the walk have to remove them without entering them.
TEST_F(HostDeleteTree, ALinkToADirectoryOutsideGoesAsALinkAndItsTargetStays) {
  write(game_ / "TARNIX.EXE");
  write(game_ / "MAPS" / "A.MAP");
  write(scratch_ / "SAVES" / "GAME1.SAV");
  write(scratch_ / "SAVES" / "DEEP" / "GAME2.SAV");
  fs::create_directory_symlink(scratch_ / "SAVES", game_ / "SAVES");
  fs::create_directory_symlink(scratch_ / "SAVES" / "DEEP", game_ / "MAPS" / "DEEP");
  fs::create_symlink(scratch_ / "SAVES" / "GAME1.SAV", game_ / "MAPS" / "GAME1.LNK");
  fs::create_symlink(scratch_ / "NOWHERE", game_ / "DANGLING");

  DeleteTree(files_, game_.string());

  EXPECT_EQ(left(game_), std::vector<std::string>{});
  const std::vector<std::string> kept = {"SAVES", "SAVES/DEEP", "SAVES/DEEP/GAME2.SAV",
                                         "SAVES/GAME1.SAV"};
  EXPECT_EQ(left(scratch_ / "SAVES"), kept);
}

// The path given is itself a link, so the link goes and the directory it leads to keeps its file.
TEST_F(HostDeleteTree, ALinkInPlaceOfTheDirectoryGoesAlone) {
  write(scratch_ / "ELSEWHERE" / "LETTER.TXT");
  fs::create_directory_symlink(scratch_ / "ELSEWHERE", game_);

  DeleteTree(files_, game_.string());

  EXPECT_FALSE(fs::exists(fs::symlink_status(game_)));
  EXPECT_TRUE(fs::exists(scratch_ / "ELSEWHERE" / "LETTER.TXT"));
}

TEST_F(HostDeleteTree, ReadOnlyFilesAndDirectoriesInsideGo) {
  struct Case {
    const char* directory;
    mode_t directoryMode;
    mode_t fileMode;
  };
  const Case cases[] = {
      {"MAPS", 0500, 0400},   // read and search only
      {"SAVES", 0300, 0600},  // cannot be listed
      {"SOUND", 0600, 0000},  // cannot be searched
      {"MUSIC", 0000, 0444},  // nothing at all
  };
  write(game_ / "README.TXT");
  ::chmod((game_ / "README.TXT").c_str(), 0444);
  // Modes are set from the inside out: once a directory loses its search bit, a chmod of anything
  // below it would fail for an ordinary user.
  for (const Case& c : cases) {
    write(game_ / c.directory / "FILE.DAT");
    write(game_ / c.directory / "INNER" / "FILE.DAT");
    ::chmod((game_ / c.directory / "FILE.DAT").c_str(), c.fileMode);
    ::chmod((game_ / c.directory / "INNER").c_str(), c.directoryMode);
    ::chmod((game_ / c.directory).c_str(), c.directoryMode);
  }
  ::chmod(game_.c_str(), 0500);

  DeleteTree(files_, game_.string());

  EXPECT_FALSE(fs::exists(fs::symlink_status(game_)));
}

TEST_F(HostDeleteTree, ATreeFarDeeperThanAFewLevelsGoes) {
  fs::path deep = game_;
  // Each level adds a directory and a file of as many bytes as its number, from an empty one up to
  // 59 bytes.
  for (int level = 0; level < 60; ++level) {
    deep /= "LEVEL" + std::to_string(level);
    write(deep / "FILE.DAT", std::string(static_cast<std::size_t>(level), 'x'));
  }
  const auto before = openDescriptors();

  DeleteTree(files_, game_.string());

  EXPECT_FALSE(fs::exists(fs::symlink_status(game_)));
  EXPECT_EQ(openDescriptors(), before);  // every directory opened was closed
}

TEST_F(HostDeleteTree, WithOrWithoutATrailingSeparatorTheDirectoryGoesAndItsNeighbourStays) {
  struct Case {
    const char* spelling;
  };
  const Case cases[] = {{""}, {"/"}};
  for (const Case& c : cases) {
    // The tree is built again for each spelling because the round before deleted it. TARNIXX
    // begins with the game directory's name, so a match by prefix alone would take it as well.
    write(game_ / "A" / "FILE.DAT");
    write(scratch_ / "TARNIXX" / "NEIGHBOUR.TXT");

    DeleteTree(files_, game_.string() + c.spelling);

    EXPECT_FALSE(fs::exists(fs::symlink_status(game_))) << c.spelling;
    EXPECT_TRUE(fs::exists(scratch_ / "TARNIXX" / "NEIGHBOUR.TXT")) << c.spelling;
  }
}

// The host's files with one name that cannot be removed, like a file in use elsewhere.
class OneUndeletable : public PosixHostFiles {
 public:
  explicit OneUndeletable(std::string name) : name_(std::move(name)) {}
  // Matches the bare name in whichever directory it turns up and reports failure without touching
  // the disk. Other names are removed for real.
  bool removeAt(int directory, const std::string& name, bool isDirectory) override {
    if (name == name_) return false;
    return PosixHostFiles::removeAt(directory, name, isDirectory);
  }

 private:
  std::string name_;
};

// INUSE.DAT has siblings in its own directory and one level up, so a walk that stopped at the
// failure could leave some of them behind. MIDDLE and TARNIX stay because they are not empty.
TEST_F(HostDeleteTree, AFailureInTheMiddleKeepsItsDirectoriesAndTheRestGoes) {
  write(game_ / "A.DAT");
  write(game_ / "MIDDLE" / "BEFORE" / "B.DAT");
  write(game_ / "MIDDLE" / "INUSE.DAT");
  write(game_ / "MIDDLE" / "NEXT" / "C.DAT");
  write(game_ / "Z" / "D.DAT");
  OneUndeletable files("INUSE.DAT");
  const auto before = openDescriptors();

  DeleteTree(files, game_.string());

  const std::vector<std::string> kept = {"TARNIX", "TARNIX/MIDDLE", "TARNIX/MIDDLE/INUSE.DAT"};
  EXPECT_EQ(left(game_), kept);
  EXPECT_EQ(openDescriptors(), before);
}

// The first path lacks only its last part, the second its parent too. The scratch directory
// relative to itself is ".", so that entry alone means nothing was created and the directory
// itself is still there.
TEST_F(HostDeleteTree, AMissingDirectoryOrParentIsNoError) {
  DeleteTree(files_, (scratch_ / "GONE").string());
  DeleteTree(files_, (scratch_ / "GONE" / "TOO").string());
  EXPECT_EQ(left(scratch_), std::vector<std::string>{"."});
}

// The calls the walk is made of, on the host's own files.
TEST_F(HostDeleteTree, OpenedDirectoriesNeverFollowALink) {
  write(game_ / "FILE.DAT");
  fs::create_directories(game_ / "SUB");
  fs::create_directory_symlink(game_ / "SUB", game_ / "LINK");
  ::mkfifo((game_ / "PIPE").c_str(), 0600);

  auto top = files_.openDirectory(game_.string());
  ASSERT_TRUE(top);
  // LINK leads to a real directory, so the refusal is due to the link and not to a missing target.
  EXPECT_FALSE(files_.openDirectoryAt(top->handle, "LINK"));
  EXPECT_FALSE(files_.openDirectoryAt(top->handle, "FILE.DAT"));
  auto sub = files_.openDirectoryAt(top->handle, "SUB");
  ASSERT_TRUE(sub);
  files_.closeDirectory(sub->handle);

  auto entries = files_.listOpenDirectory(top->handle);
  ASSERT_TRUE(entries);
  std::map<std::string, EntryType> types;
  for (const FileEntry& entry : *entries) types[entry.name] = entry.type;
  const std::map<std::string, EntryType> expected = {{"FILE.DAT", EntryType::kFile},
                                                     {"LINK", EntryType::kSymlink},
                                                     {"PIPE", EntryType::kOther},
                                                     {"SUB", EntryType::kDirectory}};
  EXPECT_EQ(types, expected);

  ::chmod((game_ / "SUB").c_str(), 0500);
  // SUB has just lost its write bit, so a change made through the link would show in its mode.
  EXPECT_FALSE(files_.makeWritableAt(top->handle, "LINK"));
  struct stat st {};
  ASSERT_EQ(::stat((game_ / "SUB").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0500u);                       // not through the link
  EXPECT_FALSE(files_.removeAt(top->handle, "SUB", false));  // a directory is no file
  EXPECT_TRUE(files_.removeAt(top->handle, "LINK", false));
  EXPECT_TRUE(fs::is_directory(game_ / "SUB"));
  files_.closeDirectory(top->handle);
}

}  // namespace
}  // namespace launcher
