/*
 * Checks the way from DOS names and paths to files on the host. The first tests need no files:
 * host names are turned into DOS names, path components are cut to size, wildcards are matched,
 * and paths are parsed against a current directory for each drive. The fixture's tests then join
 * the parts: a parsed path goes to a DriveTable, which looks it up in a temporary tree and returns
 * a Resolution with the outcome and the host path. Where listings are kept between calls, the
 * order of lookup, change and second lookup is what is tested.
 */
#include "machine/dos_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "machine/config.h"
#include "temp_tree.h"

namespace machine {
namespace {

TEST(DosName, HostNamesThatFitShowInUpperCase) {
  struct Case {
    const char* host;
    const char* dos;  // nullptr: invisible
    bool hidden;
  };
  // A name shows only if it fits 8 characters, a dot and 3 more; nothing is shortened here. The
  // first row of signs fails by length alone, with 15 characters, while the next splits into 7 and
  // 3. A single leading dot is dropped and marks the name hidden, after which the rest has to fit:
  // ".a.b" becomes A.B, but ".longer-than8" leaves 12 characters.
  const Case cases[] = {
      {"readme.txt", "README.TXT", false},
      {"A", "A", false},
      {"12345678.123", "12345678.123", false},
      {"Mixed~1.Ab", "MIXED~1.AB", false},
      {"$!#%&'()-@^_`{}", nullptr, false},  // base longer than 8
      {"$!#%&'(.)-@", "$!#%&'(.)-@", false},
      {".profile", "PROFILE", true},
      {".git", "GIT", true},
      {".a.b", "A.B", true},
      {"123456789", nullptr, false},
      {"name.text", nullptr, false},
      {"two.dots.x", nullptr, false},
      {"with space", nullptr, false},
      {"plus+sign", nullptr, false},
      {"brack[et]", nullptr, false},
      {"trailing.", nullptr, false},
      {".", nullptr, false},
      {"..", nullptr, false},
      {"..x", nullptr, false},
      {".longer-than8", nullptr, false},
      {"caf\xc3\xa9", nullptr, false},
      {"", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const auto got = dosNameForHost(c.host);
    if (c.dos == nullptr) {
      EXPECT_FALSE(got.has_value());
      // There is no name to compare, and reading through an empty optional would be undefined.
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->name, c.dos);
    EXPECT_EQ(got->hidden, c.hidden);
  }
}

TEST(DosName, PathComponentsAreCutLikeDos) {
  struct Case {
    const char* text;
    const char* component;  // nullptr: names nothing
  };
  // Unlike host names, what a program types is cut to 8 and 3: LONGFILENAME.TEXT becomes
  // LONGFILE.TEX. The case is kept, so that a new file can be created as it was spelled. An empty
  // base, a second dot, a blank or a wildcard still makes the component name nothing.
  const Case cases[] = {
      {"Tarnix", "Tarnix"}, {"LONGFILENAME.TEXT", "LONGFILE.TEX"},
      {"abc.", "abc"},      {"16061973.cpr", "16061973.cpr"},
      {".txt", nullptr},    {"a.b.c", nullptr},
      {"a b", nullptr},     {"a*", nullptr},
      {"a?.txt", nullptr},  {"x|y", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = dosComponent(c.text);
    if (c.component == nullptr) {
      EXPECT_FALSE(got.has_value());
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.component);
    }
  }
}

TEST(DosName, WildcardsWorkWithinNameAndExtension) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // Name and extension are matched apart, as if padded with blanks to 8 and 3. "A?C.*" fails on AC
  // because the ? takes the C and the pattern's C then meets a blank. "*.T?T" fails on A.TT in the
  // same way. A pattern without a dot asks for an empty extension, so "*" matches NOEXT but not
  // FILE.A.
  const Case cases[] = {
      {"*.TXT", "README.TXT", true},
      {"*.txt", "README.TXT", true},
      {"*.TXT", "README.DOC", false},
      {"*.TXT", "TXT", false},
      {"A?C.*", "ABC.EXE", true},
      {"A?C.*", "ABC", true},
      {"A?C.*", "AC", false},
      {"A?C.*", "ABBC.X", false},
      {"*.*", "NOEXT", true},
      {"*.*", "FILE.A", true},
      {"*", "NOEXT", true},
      {"*", "FILE.A", false},
      {"FILE?.*", "FILE.X", true},   // a trailing ? matches the blank padding
      {"F*X.DAT", "FOO.DAT", true},  // what follows * in its part is ignored
      {"*.T?T", "A.TXT", true},
      {"*.T?T", "A.TT", false},
      {"README.TXT", "readme.txt", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"A*.*", "..", false},
      {"????????.???", "12345678.123", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.match);
  }
}

TEST(DosPathParse, AbsoluteRelativeAndClamped) {
  std::array<std::vector<std::string>, 26> current{};
  // The array counts from 0 for A, while the drive numbers in the table count from 1: drive 3 is C
  // and uses entry 2.
  current[2] = {"TARNIX", "MAPS"};  // C:\TARNIX\MAPS
  current[3] = {"SETUP"};           // D:\SETUP
  struct Case {
    const char* text;
    int currentDrive;
    const char* expected;  // nullptr: error
    PathError error;
  };
  // ".." stops at the root: from C:\TARNIX\MAPS two steps reach C:\, the third stays there, and
  // "..\..\..\x" gives C:\x. A path with a letter but no backslash starts from that drive's own
  // directory, so "D:SETUP.EXE" becomes D:\SETUP\SETUP.EXE although C is current. A leading
  // backslash without a letter means the root of the current drive.
  const Case cases[] = {
      {"C:\\GAME\\DATA", 3, "C:\\GAME\\DATA", PathError::kNone},
      {"c:/game/data/", 3, "C:\\game\\data", PathError::kNone},
      {"C:\\..\\..\\etc", 3, "C:\\etc", PathError::kNone},
      {"..\\..\\..\\x", 3, "C:\\x", PathError::kNone},
      {"..", 3, "C:\\TARNIX", PathError::kNone},
      {"FILE.TXT", 3, "C:\\TARNIX\\MAPS\\FILE.TXT", PathError::kNone},
      {"D:SETUP.EXE", 3, "D:\\SETUP\\SETUP.EXE", PathError::kNone},
      {"\\INSTALL.SCR", 4, "D:\\INSTALL.SCR", PathError::kNone},
      {"C:", 4, "C:\\TARNIX\\MAPS", PathError::kNone},
      {".\\A\\.\\B", 3, "C:\\TARNIX\\MAPS\\A\\B", PathError::kNone},
      {"C:\\LONGDIRECTORY\\LONGFILENAME.TEXT", 3, "C:\\LONGDIRE\\LONGFILE.TEX", PathError::kNone},
      {"C:\\\\double", 3, "C:\\double", PathError::kNone},
      {"", 3, nullptr, PathError::kPathNotFound},
      {"1:\\x", 3, nullptr, PathError::kInvalidDrive},
      {"C:\\a b\\c", 3, nullptr, PathError::kPathNotFound},
      {"C:\\*.TXT", 3, nullptr, PathError::kPathNotFound},
      {"C:\\A*\\B", 3, nullptr, PathError::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedPath parsed = parseDosPath(c.text, c.currentDrive, current);
    EXPECT_EQ(parsed.error, c.error);
    // Rows that expect an error leave the path out; only the error code is fixed for them.
    if (c.expected != nullptr) {
      EXPECT_EQ(parsed.path.text(), c.expected);
    }
  }
}

TEST(DosPathParse, WildcardsOnlyInTheLastComponentOfASearch) {
  // The empty lists put each drive at its root.
  const std::array<std::vector<std::string>, 26> current{};
  // The last argument allows wildcards, but just in the final component. It does not relax the
  // other rules: "A?C.*.*" still fails for its second dot.
  EXPECT_EQ(parseDosPath("C:\\DIR\\*.TXT", 3, current, true).path.text(), "C:\\DIR\\*.TXT");
  EXPECT_EQ(parseDosPath("C:\\D*\\X", 3, current, true).error, PathError::kPathNotFound);
  EXPECT_EQ(parseDosPath("C:\\A?C.*.*", 3, current, true).error, PathError::kPathNotFound);
}

class DriveTableTest : public ::testing::Test {
 protected:
  // C has a real directory behind it. E is mapped to one that is never made, which gives a drive
  // that is not ready; the other letters are not mapped at all.
  DriveTableTest() {
    tree.dir("c");
    tree.dir("outside");
    config.drive('C').hostRoot = tree.path("c");
    config.drive('E').hostRoot = tree.path("missing-cd");
  }
  // Builds a new table on each call, so files made between two calls are seen. A test about kept
  // listings has to hold on to one table instead.
  DriveTable table() const { return DriveTable(config); }
  // The parse error is not looked at, so a test must pass a well-formed absolute path.
  Resolution resolve(const std::string& dos) const {
    return table().resolve(parseAbsoluteDosPath(dos).path);
  }

  testing_tree::TempTree tree;
  MachineConfig config;
};

TEST_F(DriveTableTest, LooksUpEveryComponentIgnoringCase) {
  // The host path keeps the spelling found on disk, while the DOS path comes back in upper case
  // whatever was typed.
  tree.file("c/Game/Data/Level1.map", "x");
  const Resolution r = resolve("C:\\GAME\\data\\LEVEL1.MAP");
  EXPECT_EQ(r.lookup, Lookup::kFound);
  EXPECT_EQ(r.hostPath, tree.path("c/Game/Data/Level1.map"));
  EXPECT_EQ(r.dosPath.text(), "C:\\GAME\\DATA\\LEVEL1.MAP");
  EXPECT_FALSE(r.isDirectory);
  EXPECT_TRUE(resolve("C:\\game").isDirectory);
}

TEST_F(DriveTableTest, MissingEntriesKeepTheCaseTheyWereGiven) {
  tree.dir("c/Game");
  const Resolution leaf = resolve("C:\\GAME\\NewFile.Txt");
  EXPECT_EQ(leaf.lookup, Lookup::kMissing);
  EXPECT_EQ(leaf.hostPath, tree.path("c/Game/NewFile.Txt"));
  // Sub is missing before the last component is reached, hence kParentMissing and not kMissing.
  // The host path still carries the remaining components as typed.
  const Resolution deep = resolve("C:\\game\\Sub\\x.txt");
  EXPECT_EQ(deep.lookup, Lookup::kParentMissing);
  EXPECT_EQ(deep.hostPath, tree.path("c/Game/Sub/x.txt"));
  tree.file("c/plain.txt");
  // A plain file in the middle of a path counts as a missing parent too.
  EXPECT_EQ(resolve("C:\\PLAIN.TXT\\X").lookup, Lookup::kParentMissing);
}

TEST_F(DriveTableTest, FirstInByteOrderWinsAndPlainNamesBeatDotFiles) {
  // The three names are different files only where the host's file system tells case apart.
  tree.file("c/readme.txt", "lower");
  tree.file("c/README.TXT", "upper");
  tree.file("c/ReadMe.txt", "mixed");
  // Upper case letters come before lower case ones in byte order, so README.TXT is ahead of
  // ReadMe.txt, which differs at its second letter.
  EXPECT_EQ(resolve("C:\\readme.txt").hostPath, tree.path("c/README.TXT"));
  tree.file("c/.config", "dot");
  tree.file("c/config", "plain");
  // A dot sorts before any letter, so byte order alone would pick .config. The rule that plain
  // names win has to be applied first.
  EXPECT_EQ(resolve("C:\\CONFIG").hostPath, tree.path("c/config"));
  tree.file("c/.hidden", "dot");
  EXPECT_EQ(resolve("C:\\HIDDEN").hostPath, tree.path("c/.hidden"));
}

TEST_F(DriveTableTest, NamesThatDoNotFitAreInvisible) {
  tree.file("c/averylongname.txt");
  tree.file("c/with space.txt");
  EXPECT_EQ(resolve("C:\\AVERYLONGNAME.TXT").lookup, Lookup::kMissing);
  // This is what the long name would be cut to, but cutting applies to typed components and not to
  // names on disk, so the file cannot be reached this way either.
  EXPECT_EQ(resolve("C:\\AVERYLON.TXT").lookup, Lookup::kMissing);
  const auto entries = table().list(tree.path("c"), 3);
  EXPECT_TRUE(entries.empty());
}

TEST_F(DriveTableTest, SymbolicLinksAreFollowedOnlyInsideTheRoot) {
  tree.file("outside/secret.txt", "s");
  tree.file("c/real/inside.txt", "i");
  tree.link(tree.path("outside"), "c/out");
  tree.link(tree.path("outside/secret.txt"), "c/secret.txt");
  tree.link(tree.path("c/real"), "c/alias");
  tree.link("real/inside.txt", "c/rel.txt");
  // This link leads back to the drive's root. Its target is inside, so it may be followed, even in
  // a circle.
  tree.link(tree.path("c"), "c/real/loop");
  // OUT counts as not there at all, and as it is not the last component the result is
  // kParentMissing. The file link in the next check is the last one and gives kMissing.
  EXPECT_EQ(resolve("C:\\OUT\\SECRET.TXT").lookup, Lookup::kParentMissing);
  EXPECT_EQ(resolve("C:\\SECRET.TXT").lookup, Lookup::kMissing);
  EXPECT_EQ(resolve("C:\\ALIAS\\INSIDE.TXT").lookup, Lookup::kFound);
  EXPECT_EQ(resolve("C:\\REL.TXT").lookup, Lookup::kFound);
  EXPECT_EQ(resolve("C:\\REAL\\LOOP\\REAL\\INSIDE.TXT").lookup, Lookup::kFound);

  // A listing shows the file links that stay inside and no links to directories.
  std::vector<std::string> names;
  for (const auto& e : table().list(tree.path("c"), 3)) names.push_back(e.dosName);
  // ALIAS can be opened by name but is not listed. A program that walks the tree through listings
  // therefore does not run round the loop in real.
  EXPECT_EQ(names, (std::vector<std::string>{"REAL", "REL.TXT"}));
  names.clear();
  for (const auto& e : table().list(tree.path("c/real"), 3)) names.push_back(e.dosName);
  EXPECT_EQ(names, (std::vector<std::string>{"INSIDE.TXT"}));
}

TEST_F(DriveTableTest, AKeptListingTakesInTheOwnersNewEntriesAndStillSeesOtherChanges) {
  tree.file("c/Game/b.txt", "b");
  tree.dir("c/Game/Maps");
  DriveTable kept = table();
  kept.keepListings(true);
  auto lookup = [&](const std::string& dos) {
    return kept.resolve(parseAbsoluteDosPath(dos).path);
  };
  auto names = [](const std::vector<DriveTable::Entry>& entries) {
    std::string out;
    // The slash marks directories, so a wrong kind shows in the comparison as well as a wrong name
    // or order.
    for (const auto& e : entries) out += e.dosName + (e.directory ? "/ " : " ");
    return out;
  };
  // This lookup makes the table read the directory while A.TXT does not exist. Without it the
  // later lookups might pass on a first read and say nothing about addToListing.
  ASSERT_EQ(lookup("C:\\GAME\\A.TXT").lookup, Lookup::kMissing);
  // What the owner makes and tells the table about is there at once, as a fresh read has it.
  for (const char* made : {"a.txt", "C.DAT", "averylongname.txt", ".hidden"}) {
    // The file is made before the table is told. The long name is told too, and must stay
    // invisible as it would after a fresh read.
    tree.file(std::string("c/Game/") + made, made);
    kept.addToListing(tree.path("c/Game"), made);
  }
  EXPECT_EQ(lookup("C:\\GAME\\A.TXT").hostPath, tree.path("c/Game/a.txt"));
  EXPECT_EQ(lookup("C:\\game\\c.dat").lookup, Lookup::kFound);
  EXPECT_EQ(lookup("C:\\GAME\\HIDDEN").hostPath, tree.path("c/Game/.hidden"));
  EXPECT_TRUE(lookup("C:\\GAME\\MAPS").isDirectory);
  EXPECT_FALSE(lookup("C:\\GAME\\B.TXT").isDirectory);
  EXPECT_EQ(names(kept.list(tree.path("c/Game"), 3)), names(table().list(tree.path("c/Game"), 3)));
  // The order follows the bytes of the host names and not the DOS names: .hidden, C.DAT, Maps,
  // a.txt, b.txt.
  EXPECT_EQ(names(kept.list(tree.path("c/Game"), 3)), "HIDDEN C.DAT MAPS/ A.TXT B.TXT ");

  // Another program's file under a DOS name already listed, and first in byte order, wins it
  // (the directory's time is kept, so only the report of the change tells).
  const auto time = std::filesystem::last_write_time(tree.path("c/Game"));
  tree.file("c/Game/A.TXT", "other");
  std::filesystem::last_write_time(tree.path("c/Game"), time);
  EXPECT_EQ(lookup("C:\\GAME\\A.TXT").hostPath, tree.path("c/Game/A.TXT"));

  // A change nobody told the table about moves the directory's time: the listing is read again.
  // (The time is set by hand: two changes within one tick of the file system's clock share it.)
  std::filesystem::remove(tree.path("c/Game/b.txt"));
  // The name stays and only its kind changes, so a stale listing would show as a wrong
  // isDirectory.
  std::filesystem::create_directory(tree.path("c/Game/b.txt"));
  std::filesystem::last_write_time(
      tree.path("c/Game"),
      std::filesystem::last_write_time(tree.path("c/Game")) + std::chrono::seconds(10));
  EXPECT_TRUE(lookup("C:\\GAME\\B.TXT").isDirectory);
  // A listing that is not kept takes nothing in.
  DriveTable fresh = table();
  // There is no x.txt on disk, so finding it could only come from the entry told to the table.
  fresh.addToListing(tree.path("c/Game"), "x.txt");
  EXPECT_EQ(fresh.resolve(parseAbsoluteDosPath("C:\\GAME\\X.TXT").path).lookup, Lookup::kMissing);
}

// Changes by others within one tick of the file system's clock leave the directory's time as it
// was; the kept listings see them all the same, in the table and in a copy of it.
TEST_F(DriveTableTest, AKeptListingSeesChangesByOthersThatLeaveTheDirectoryTime) {
  namespace fs = std::filesystem;
  tree.file("c/Game/b.txt", "b");
  tree.file("c/Game/Maps/m.txt", "m");
  DriveTable kept = table();
  kept.keepListings(true);
  // Takes the table as an argument because a copy is questioned later as well.
  auto lookup = [&](const DriveTable& t, const std::string& dos) {
    return t.resolve(parseAbsoluteDosPath(dos).path).lookup;
  };
  // Runs a change and puts the directory's old time back, so a table that compared only that time
  // would go on using its stale listing.
  auto behindTheTablesBack = [&](const std::function<void()>& change) {
    const auto time = fs::last_write_time(tree.path("c/Game"));
    change();
    fs::last_write_time(tree.path("c/Game"), time);
  };
  // These two lookups fill the listings of Game and Maps. They are ASSERTs because a later
  // "missing" proves nothing if the files were not found before.
  ASSERT_EQ(lookup(kept, "C:\\GAME\\B.TXT"), Lookup::kFound);
  ASSERT_EQ(lookup(kept, "C:\\GAME\\MAPS\\M.TXT"), Lookup::kFound);
  behindTheTablesBack([&] {
    fs::remove(tree.path("c/Game/b.txt"));
    tree.file("c/Game/x.txt", "x");
  });
  EXPECT_EQ(lookup(kept, "C:\\GAME\\B.TXT"), Lookup::kMissing);
  EXPECT_EQ(lookup(kept, "C:\\GAME\\X.TXT"), Lookup::kFound);

  // A file renamed over by a link that leads out of the drive: the name no longer names a file.
  fs::create_symlink("/etc/passwd", tree.path("c/Game/a link DOS cannot see"));
  // The rename puts the link in place of x.txt in one step, so the name stays in the directory and
  // only what it stands for changes. The link itself was made outside the helper, under a name
  // with blanks that no DOS path can reach.
  behindTheTablesBack(
      [&] { fs::rename(tree.path("c/Game/a link DOS cannot see"), tree.path("c/Game/x.txt")); });
  EXPECT_EQ(lookup(kept, "C:\\GAME\\X.TXT"), Lookup::kMissing);
  // Removes the link and not its target; a real file then takes its place for the checks at the
  // end.
  fs::remove(tree.path("c/Game/x.txt"));
  tree.file("c/Game/x.txt", "x");

  // Another directory under the same name: nothing of the old one is kept.
  const DriveTable copy = kept;
  // Looks the file up through the copy as well, before Maps is swapped, so that both tables have
  // seen the old directory.
  ASSERT_EQ(lookup(copy, "C:\\GAME\\MAPS\\M.TXT"), Lookup::kFound);
  behindTheTablesBack([&] {
    fs::rename(tree.path("c/Game/Maps"), tree.path("c/Game/Old"));
    tree.file("c/Game/Maps/n.txt", "n");
  });
  // The list needs one element type: &kept is a pointer to a non-const table and &copy to a const
  // one, so the first is cast.
  for (const DriveTable* t : {static_cast<const DriveTable*>(&kept), &copy}) {
    // m.txt moved away with the old directory. Finding it here would mean that the listing was
    // kept for the name Maps and not for the directory behind it.
    EXPECT_EQ(lookup(*t, "C:\\GAME\\MAPS\\M.TXT"), Lookup::kMissing);
    EXPECT_EQ(lookup(*t, "C:\\GAME\\OLD\\M.TXT"), Lookup::kFound);
    EXPECT_EQ(lookup(*t, "C:\\GAME\\MAPS\\N.TXT"), Lookup::kFound);
  }

  // A root that goes is a drive that is not ready.
  fs::remove_all(tree.path("c"));
  // With the root itself gone the answer is about the drive, and not about a missing parent.
  EXPECT_EQ(lookup(kept, "C:\\GAME\\X.TXT"), Lookup::kNotReady);
  // Brings the root back with the file in it; the same table has to recover without being built
  // anew.
  tree.file("c/Game/x.txt", "x");
  EXPECT_EQ(lookup(kept, "C:\\GAME\\X.TXT"), Lookup::kFound);
}

TEST_F(DriveTableTest, UnmappedAndNotReadyDrives) {
  EXPECT_EQ(resolve("F:\\X").lookup, Lookup::kUnmapped);
  EXPECT_EQ(resolve("E:\\X").lookup, Lookup::kNotReady);
  // An unmapped drive has no host path at all. One that is not ready still gives the path its
  // mapping leads to, as the next check shows.
  EXPECT_EQ(table().hostPath(parseAbsoluteDosPath("F:\\X").path), "");
  EXPECT_EQ(table().hostPath(parseAbsoluteDosPath("E:\\SETUP\\A.EXE").path),
            tree.path("missing-cd/SETUP/A.EXE"));
  // The two ".." stop at the drive's root, so the result lies below the directory of C and does
  // not reach the host's own /etc.
  EXPECT_EQ(hostPathForDos(table(), "C:\\..\\..\\etc\\passwd"), tree.path("c/etc/passwd"));
  // Without a drive and a backslash there is nothing to start from, as no current directory is
  // passed in.
  EXPECT_EQ(hostPathForDos(table(), "relative"), "");
  EXPECT_EQ(resolve("C:\\").lookup, Lookup::kFound);
  EXPECT_TRUE(resolve("C:\\").isDirectory);
}

}  // namespace
}  // namespace machine
