// The CD image reader on small images made here with xorriso: names, sizes, times and bytes
// from an ISO and from CUE sheets with plain and raw BINs, and each kind of damaged image with
// the words that tell it.

#include "cdimage/image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cd_image_maker.h"

namespace {

namespace fs = std::filesystem;
using testsupport::BinKind;

// 2001-02-03 04:05:06 UTC and a day later.
constexpr std::time_t kTextTime = 981173106;
constexpr std::time_t kDeepTime = kTextTime + 86400;

// Each test works on its own small disc: the folder name joins the process id and the test name,
// so tests running at the same time in separate processes do not share files.
class CdImage : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("tarnix-cdimage-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // A leftover folder of the same name would put its old files into the tree, and so into the
    // image and the expected list of names.
    fs::remove_all(root_);
    fs::create_directories(root_ / "tree" / "SUB" / "DEEP");
    write("tree/A.TXT", "alpha text\r\n");
    // A name with no dot is stored on the disc as "README.;1", which the reader must bring back to
    // plain "README".
    write("tree/README", "no extension");
    write("tree/EMPTY.DAT", "");
    // 5000 bytes fill two sectors of 2048 and 904 bytes of a third. i * 7 alone repeats every 256
    // bytes and would make the sectors alike; i / 251 shifts them, so byte 0 is 0 but byte 2048 is
    // 8, and a read from the wrong sector shows.
    big_ = std::string(5000, '\0');
    for (std::size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>(i * 7 + i / 251);
    write("tree/SUB/DEEP/BIG.BIN", big_);
    // The times are set after the files are written, since writing would change them again, and
    // before makeIso, which records them in the image.
    stamp("tree/A.TXT", kTextTime);
    stamp("tree/SUB/DEEP/BIG.BIN", kDeepTime);
    iso_ = root_ / "t.iso";
    // An empty string means success, anything else is the error text. A fatal failure here keeps
    // the test body from running.
    ASSERT_EQ(testsupport::makeIso(root_ / "tree", iso_), "");
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& relative, const std::string& bytes) {
    testsupport::writeBytes(root_ / relative, bytes);
  }
  void stamp(const std::string& relative, std::time_t t) {
    // The first entry is the access time, the second the modification time.
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / relative).c_str(), times, 0), 0);
  }
  // The made image with `patch` applied, written as bad.iso.
  std::string patched(const std::function<void(std::string&)>& patch) {
    // The patch works on a copy in memory, so iso_ stays whole. Each call overwrites the same
    // bad.iso, so a result must be opened before the next call.
    std::string bytes = testsupport::fileBytes(iso_);
    patch(bytes);
    const fs::path bad = root_ / "bad.iso";
    testsupport::writeBytes(bad, bytes);
    return bad.string();
  }
  // An image that opens in spite of its damage gives "opened", which then fails the search for the
  // expected message and says why.
  static std::string openError(const std::string& path) {
    auto image = cdimage::Image::open(path);
    return image ? std::string("opened") : image.error().message;
  }

  fs::path root_;
  fs::path iso_;
  std::string big_;
};

TEST_F(CdImage, NamesComeWithoutVersionOrEmptyExtensionAndLookUpIgnoresCase) {
  auto image = cdimage::Image::open(iso_.string());
  ASSERT_TRUE(image) << image.error().message;
  // One star takes the value out of the result, the other follows the pointer it holds; cd is good
  // only while image is in scope.
  const cdimage::Image& cd = **image;
  EXPECT_EQ(cd.format(), cdimage::Format::kIso);
  EXPECT_EQ(cd.volumeId(), "TEST");
  // The root, SUB and DEEP.
  EXPECT_EQ(cd.directoryCount(), 3u);
  std::vector<std::string> names;
  for (const cdimage::Entry& e : cd.children(cd.root())) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "EMPTY.DAT", "README", "SUB"}));

  // Both kinds of slash and mixed case in one path; the entry found still carries the name as it
  // is on the disc.
  const cdimage::Entry* big = cd.find("sub\\Deep/big.bin");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->name, "BIG.BIN");
  EXPECT_FALSE(big->directory);
  EXPECT_EQ(big->sizeBytes, big_.size());
  EXPECT_EQ(big->time, kDeepTime);
  EXPECT_EQ(cd.parent(*big).name, "DEEP");
  const std::string_view path[] = {"SUB", "deep"};
  ASSERT_NE(cd.find(path), nullptr);
  EXPECT_TRUE(cd.find(path)->directory);
  EXPECT_EQ(cd.find("SUB/NOPE"), nullptr);
  // A.TXT is a file, so a path that goes on below it finds nothing.
  EXPECT_EQ(cd.find("A.TXT/X"), nullptr);
  EXPECT_EQ(cd.find(""), &cd.root());
  EXPECT_EQ(cd.find("a.txt")->time, kTextTime);
  EXPECT_FALSE(cd.find("a.txt")->hidden);
}

TEST_F(CdImage, BytesReadBackAtAnyOffsetFromIsoAndFromBothKindsOfBin) {
  // The same volume in sectors of 2048 bytes, then in raw ones of 2352, where the reader must step
  // over the bytes around the data.
  testsupport::writeCueBin(iso_, root_ / "plain.cue", "plain.bin", BinKind::kMode1Plain);
  testsupport::writeCueBin(iso_, root_ / "raw.cue", "raw.bin", BinKind::kMode1Raw);
  for (const char* name : {"t.iso", "plain.cue", "raw.cue"}) {
    auto image = cdimage::Image::open((root_ / name).string());
    ASSERT_TRUE(image) << name << ": " << image.error().message;
    const cdimage::Image& cd = **image;
    EXPECT_EQ(cd.format(), name[0] == 't' ? cdimage::Format::kIso : cdimage::Format::kCueBin);
    const cdimage::Entry* big = cd.find("SUB/DEEP/BIG.BIN");
    ASSERT_NE(big, nullptr) << name;
    EXPECT_EQ(*cd.readAll(*big), big_) << name;
    // Across a sector boundary, and cut at the end.
    std::string part(100, '?');
    // Bytes 2000 to 2099: 48 from the first sector and 52 from the second.
    ASSERT_EQ(*cd.read(*big, 2000, part.data(), part.size()), 100u) << name;
    EXPECT_EQ(part, big_.substr(2000, 100)) << name;
    // Only 50 of the 5000 bytes are left from 4950 on. The rest of the buffer is not compared, as
    // the count says how much is valid.
    ASSERT_EQ(*cd.read(*big, 4950, part.data(), part.size()), 50u) << name;
    EXPECT_EQ(part.substr(0, 50), big_.substr(4950)) << name;
    // Reading exactly at the end is a success with no bytes, not an error.
    EXPECT_EQ(*cd.read(*big, 5000, part.data(), part.size()), 0u) << name;
    EXPECT_EQ(*cd.readAll(*cd.find("A.TXT")), "alpha text\r\n") << name;
    EXPECT_EQ(*cd.readAll(*cd.find("EMPTY.DAT")), "") << name;
    EXPECT_EQ(cd.find("A.TXT")->time, kTextTime) << name;
  }
}

TEST_F(CdImage, CopyOutWritesTheFileWithItsTime) {
  auto image = cdimage::Image::open(iso_.string());
  ASSERT_TRUE(image);
  const fs::path out = root_ / "copied.bin";
  ASSERT_TRUE((*image)->copyOut(*(*image)->find("SUB/DEEP/BIG.BIN"), out.string()));
  EXPECT_EQ(testsupport::fileBytes(out), big_);
  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, kDeepTime);
  // The folder no/such does not exist and copyOut is expected to fail rather than make it.
  const auto failed = (*image)->copyOut(*(*image)->find("A.TXT"), (root_ / "no/such/x").string());
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("no/such/x: cannot create"), std::string::npos);
}

TEST_F(CdImage, TheExistenceBitMakesAnEntryHidden) {
  const std::string bad = patched([](std::string& bytes) {
    const std::size_t record = testsupport::findRecord(bytes, "README.;1");
    ASSERT_NE(record, std::string::npos);
    // Byte 25 of a directory record holds the file flags, and bit 0 is the existence bit; the "or"
    // leaves the other flags as they were.
    bytes[record + 25] = static_cast<char>(bytes[record + 25] | 1);
  });
  auto image = cdimage::Image::open(bad);
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_TRUE((*image)->find("README")->hidden);
  EXPECT_FALSE((*image)->find("A.TXT")->hidden);
}

TEST_F(CdImage, TheKindIsToldByContentNotByName) {
  // The ISO itself serves as the BIN, since it is already a run of 2048-byte sectors; its name is
  // looked up beside the sheet.
  write("sheet.txt",
        "REM a sheet\nFILE \"t.iso\" BINARY\n  TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n");
  fs::copy_file(iso_, root_ / "disc.bin");
  write("notes.cue", "These are notes, not a sheet.\n");
  EXPECT_EQ(cdimage::probe((root_ / "sheet.txt").string()), cdimage::Format::kCueBin);
  EXPECT_EQ(cdimage::probe((root_ / "disc.bin").string()), cdimage::Format::kIso);
  EXPECT_EQ(cdimage::probe((root_ / "notes.cue").string()), std::nullopt);
  EXPECT_EQ(cdimage::probe((root_ / "tree/A.TXT").string()), std::nullopt);
  auto viaSheet = cdimage::Image::open((root_ / "sheet.txt").string());
  ASSERT_TRUE(viaSheet) << viaSheet.error().message;
  EXPECT_EQ(*(*viaSheet)->readAll(*(*viaSheet)->find("A.TXT")), "alpha text\r\n");
}

TEST_F(CdImage, EachKindOfDamageIsToldWithTheFileAndWhatIsWrong) {
  struct Case {
    const char* what;
    std::function<std::string()> make;
    const char* message;
  };
  const std::string sub = "SUB";
  const Case cases[] = {
      {"no image", [&] { return (root_ / "tree/A.TXT").string(); },
       "A.TXT is not a CD image: it holds neither an ISO 9660 volume"},
      {"cut short",
       [&] {
         std::string bytes = testsupport::fileBytes(iso_);
         // Half the size, rounded down to whole sectors: 101 sectors become 50. What is wrong is
         // then missing sectors, not a torn last one.
         bytes.resize(bytes.size() / 2 / 2048 * 2048);
         testsupport::writeBytes(root_ / "bad.iso", bytes);
         return (root_ / "bad.iso").string();
       },
       "bad.iso is a damaged CD image: it is cut short (its volume has"},
      {"missing BIN",
       [&] {
         write("lost.cue", "FILE \"lost.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
         return (root_ / "lost.cue").string();
       },
       "lost.cue: the CUE sheet names the BIN "},
      {"short BIN",
       [&] {
         testsupport::writeCueBin(iso_, root_ / "short.cue", "short.bin", BinKind::kMode1Raw);
         // Rounded to 2352 here, the size of a raw sector.
         fs::resize_file(root_ / "short.bin", fs::file_size(root_ / "short.bin") / 2 / 2352 * 2352);
         return (root_ / "short.cue").string();
       },
       "short.cue: its BIN is shorter than the sheet needs (its volume has"},
      {"directory past the end",
       [&] {
         return patched([](std::string& bytes) {
           // The extent's sector number starts at byte 2 of the record and is stored in both byte
           // orders, so both copies are changed. Sector 900000 would lie about 1.8 GB in, far past
           // this small image.
           testsupport::patchBothEndian(bytes, testsupport::findRecord(bytes, "SUB") + 2, 900000);
         });
       },
       "bad.iso is a damaged CD image: the directory record of /SUB points past the end of the "
       "image"},
      {"directory loop",
       [&] {
         return patched([](std::string& bytes) {
           // DEEP's record is given the extent of its own parent, so walking down from SUB would
           // come back to SUB without end.
           const uint32_t sub =
               testsupport::recordExtent(bytes, testsupport::findRecord(bytes, "SUB"));
           testsupport::patchBothEndian(bytes, testsupport::findRecord(bytes, "DEEP") + 2, sub);
         });
       },
       "bad.iso is a damaged CD image: a directory loop: the record of /SUB/DEEP leads back to "
       "/SUB"},
      {"file past the end",
       [&] {
         return patched([](std::string& bytes) {
           testsupport::patchBothEndian(bytes, testsupport::findRecord(bytes, "BIG.BIN;1") + 2,
                                        900000);
         });
       },
       "bad.iso is a damaged CD image: the file /SUB/DEEP/BIG.BIN lies past the end of the image"},
  };
  // Each image is made just before it is opened: several cases share bad.iso, so making them all
  // first would leave only the last damage.
  for (const Case& c : cases) {
    const std::string path = c.make();
    const std::string error = openError(path);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    // The message must also hold the folder, so that the user can tell which file is meant.
    EXPECT_NE(error.find(root_.string()), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
