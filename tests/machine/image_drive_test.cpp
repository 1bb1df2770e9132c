// A drive mapped to a CD image file: the configuration opens and checks it, the drive is
// read-only whatever its line says, and DOS paths resolve to the image's entries.

#include "machine/image_drive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cd_image_maker.h"
#include "cdimage/image.h"
#include "machine/config.h"
#include "machine/dos_path.h"
#include "temp_tree.h"

namespace machine {
namespace {

class ImageDriveTest : public ::testing::Test {
 protected:
  // The image is made last, so that it holds all three files. The check is an EXPECT because the
  // fatal ASSERT macros return from the function, which a constructor does not allow.
  ImageDriveTest() {
    tree.file("cd/INSTALL.SCR", "script");
    tree.file("cd/DATA/MAPS/LEVEL1.MAP", "level one");
    tree.file("cd/LONGFILENAME.TEXT", "too long for 8.3 on level 3");
    tree.dir("home");
    context.home = tree.path("home");
    context.currentDirectory = tree.path("home");
    EXPECT_EQ(testsupport::makeIso(tree.path("cd"), tree.path("cd.iso")), "");
  }
  // Each call writes machine.conf anew. Names such as "cd.iso" are found beside that file, not in
  // home, although home is also the current directory.
  base::Expected<MachineConfig> load(const std::string& text) {
    tree.file("machine.conf", text);
    context.configOverride = tree.path("machine.conf");
    return loadMachineConfig(context);
  }

  testing_tree::TempTree tree;
  ConfigContext context;
};

TEST_F(ImageDriveTest, AnImageFileIsAReadOnlyCdDriveWhateverItsLineSays) {
  // The read-only line stands once after and once before the mapping, so neither order may let
  // "no" win.
  for (const char* lines : {"D = cd.iso\nD.readonly = no\n", "D.readonly = no\nD = cd.iso\n"}) {
    const auto config = load(std::string("[drives]\n") + lines + "E = cd.iso\nE.readonly = no\n");
    ASSERT_TRUE(config) << config.error().message;
    for (char letter : {'D', 'E'}) {
      const DriveConfig& d = config->drive(letter);
      EXPECT_TRUE(d.isImage()) << letter;
      EXPECT_TRUE(d.readOnly) << lines << letter;
      EXPECT_EQ(d.hostRoot, tree.path("cd.iso"));
      EXPECT_TRUE(holdsInstallScript(d));
    }
  }
  // The contrast: a mapped directory is no image, yet its install script is found as well.
  const auto directory = load("[drives]\nD = cd\n");
  ASSERT_TRUE(directory);
  EXPECT_FALSE(directory->drive('D').isImage());
  EXPECT_TRUE(holdsInstallScript(directory->drive('D')));
}

TEST_F(ImageDriveTest, AFileThatIsNoImageStopsTheLoad) {
  tree.file("notes.iso", "just some text\n");
  const auto config = load("[drives]\nC = home\nD = notes.iso\n");
  ASSERT_FALSE(config);
  // D stands on the third line of the text, hence ":3:". Searching backwards from position 0 tests
  // only whether the message starts so; the detail after the prefix is left open.
  EXPECT_EQ(
      config.error().message.rfind(
          tree.path("machine.conf") + ":3: " + tree.path("notes.iso") + " is not a CD image: ", 0),
      0u)
      << config.error().message;
}

TEST_F(ImageDriveTest, DosPathsResolveToTheImagesEntriesIgnoringCase) {
  const auto config = load("[drives]\nD = cd.iso\ncd = D\n");
  ASSERT_TRUE(config) << config.error().message;
  const DriveTable table(config.value());
  // Drives are numbered from A: as 1, so 4 is D:.
  ASSERT_NE(table.drive(4), nullptr);
  EXPECT_TRUE(table.drive(4)->readOnly);
  EXPECT_TRUE(table.drive(4)->isImage());
  struct Case {
    const char* path;
    Lookup lookup;
    bool directory;
    const char* dosPath;
  };
  // A name is kMissing when only its last part is absent. It is kParentMissing when an earlier
  // part is absent or, like INSTALL.SCR, is a file. Found paths come back in the image's own
  // spelling.
  const Case cases[] = {
      {"D:\\", Lookup::kFound, true, "D:\\"},
      {"d:\\data\\maps\\level1.map", Lookup::kFound, false, "D:\\DATA\\MAPS\\LEVEL1.MAP"},
      {"D:\\Data\\Maps", Lookup::kFound, true, "D:\\DATA\\MAPS"},
      {"D:\\DATA\\NEW.TXT", Lookup::kMissing, false, "D:\\DATA\\NEW.TXT"},
      {"D:\\NOPE\\NEW.TXT", Lookup::kParentMissing, false, "D:\\NOPE\\NEW.TXT"},
      {"D:\\INSTALL.SCR\\X", Lookup::kParentMissing, false, "D:\\INSTALL.SCR\\X"},
  };
  for (const Case& c : cases) {
    const Resolution r = table.resolve(parseAbsoluteDosPath(c.path).path);
    EXPECT_EQ(r.lookup, c.lookup) << c.path;
    EXPECT_EQ(r.dosPath.text(), c.dosPath) << c.path;
    if (c.lookup == Lookup::kFound) {
      ASSERT_NE(r.imageEntry, nullptr) << c.path;
      EXPECT_EQ(r.isDirectory, c.directory) << c.path;
    }
  }
  const Resolution map = table.resolve(parseAbsoluteDosPath("D:\\DATA\\MAPS\\LEVEL1.MAP").path);
  EXPECT_EQ(*config->drive('D').image->readAll(*map.imageEntry), "level one");
}

TEST_F(ImageDriveTest, ImageNamesThatDoNotFitEightThreeAreInvisibleToDos) {
  // Level 3 is asked for so that the long name survives in the image.
  ASSERT_EQ(testsupport::makeIso(tree.path("cd"), tree.path("long.iso"), {"-iso-level", "3"}), "");
  auto image = cdimage::Image::open(tree.path("long.iso"));
  ASSERT_TRUE(image) << image.error().message;
  // Without this check the names below could be absent because the image never held them, not
  // because the view hides them.
  ASSERT_NE((*image)->find("LONGFILENAME.TEXT"), nullptr);
  const ImageView view(*image);
  std::vector<std::string> names;
  for (const ImageDosEntry& e : view.list((*image)->root())) names.push_back(e.dosName);
  EXPECT_EQ(names, (std::vector<std::string>{"DATA", "INSTALL.SCR"}));
  // LONGFILE.TEX is the long name cut to eight and three characters; no such alias is made up.
  EXPECT_EQ(view.find((*image)->root(), "LONGFILE.TEX"), nullptr);
  EXPECT_NE(view.find((*image)->root(), "install.scr"), nullptr);
}

}  // namespace
}  // namespace machine
