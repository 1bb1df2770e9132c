/*
 * Checks how a directory tree is removed and how a settings file is recognised. The removal tests
 * build a tree of files, directories and links in a FakePlatform, call DeleteTree on the host form
 * of a DOS path, and compare what is left with what had to survive. Between them they fix the
 * limits of the walk: it does not go through links or into another file system, and an entry that
 * cannot be deleted does not stop it. The last test needs no platform and passes the start of a
 * file straight to looksLikeSettingsFile.
 */
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "launcher/uninstall.h"

namespace launcher {
namespace {

using testing::FakePlatform;

TEST(DeleteTree, NestedDirectoriesWithReadOnlyEntriesGoCompletely) {
  FakePlatform p;
  p.addFile("C:\\TARNIX\\TARNIX.EXE");
  p.addFile("C:\\TARNIX\\README.TXT", "", true);
  p.addDirectory("C:\\TARNIX\\MAPS", true);  // read-only directory with a read-only file
  p.addFile("C:\\TARNIX\\MAPS\\A.MAP", "", true);
  // The directories DEEP and DEEPER come into being with the file, so the walk has to go down
  // three levels below TARNIX.
  p.addFile("C:\\TARNIX\\MAPS\\DEEP\\DEEPER\\B.MAP");
  p.addDirectory("C:\\TARNIX\\EMPTY");
  p.addFile("C:\\TARNIXX\\NEIGHBOUR.TXT");  // a name that begins the same is not below it

  DeleteTree(p, p.host("C:\\TARNIX"));

  EXPECT_TRUE(p.below("C:\\TARNIX").empty());
  EXPECT_TRUE(p.exists("C:\\TARNIXX\\NEIGHBOUR.TXT"));
}

TEST(DeleteTree, WhatCannotGoStaysAndTheWalkGoesOn) {
  FakePlatform p;
  p.addFile("C:\\TARNIX\\A\\INUSE.DAT");
  p.node("C:\\TARNIX\\A\\INUSE.DAT").undeletable = true;
  p.addFile("C:\\TARNIX\\A\\OTHER.DAT");
  p.addFile("C:\\TARNIX\\B\\FILE.DAT");
  p.addFile("C:\\TARNIX\\Z.DAT");

  DeleteTree(p, p.host("C:\\TARNIX"));

  // The file in use keeps the directories above it, A and TARNIX, since they are not empty. Its
  // neighbour OTHER.DAT, the directory B and Z.DAT must still go.
  const std::vector<std::string> left = {"/C/TARNIX", "/C/TARNIX/A", "/C/TARNIX/A/INUSE.DAT"};
  EXPECT_EQ(p.below("C:\\TARNIX"), left);
}

TEST(DeleteTree, LinksAreRemovedNeverFollowed) {
  FakePlatform p;
  p.addFile("C:\\PRECIOUS\\LETTER.TXT");
  p.addFile("C:\\TARNIX\\TARNIX.EXE");
  p.addLink("C:\\TARNIX\\SAVES", "/C/PRECIOUS");
  p.addLink("C:\\TARNIX\\LETTER.LNK", "/C/PRECIOUS/LETTER.TXT");
  // A link without a target must go too, so the walk has to judge the link itself and not what it
  // points to.
  p.addLink("C:\\TARNIX\\DANGLING", "/C/NOWHERE");

  DeleteTree(p, p.host("C:\\TARNIX"));

  EXPECT_TRUE(p.below("C:\\TARNIX").empty());
  EXPECT_TRUE(p.exists("C:\\PRECIOUS\\LETTER.TXT"));
}

TEST(DeleteTree, ALinkInPlaceOfTheDirectoryGoesAlone) {
  FakePlatform p;
  p.addFile("C:\\PRECIOUS\\LETTER.TXT");
  // Here the starting directory is itself a link, so the check for links must cover the top of the
  // tree as well as its entries.
  p.addLink("C:\\TARNIX", "/C/PRECIOUS");

  DeleteTree(p, p.host("C:\\TARNIX"));

  EXPECT_FALSE(p.exists("C:\\TARNIX"));
  EXPECT_TRUE(p.exists("C:\\PRECIOUS\\LETTER.TXT"));
}

TEST(DeleteTree, AnotherFileSystemIsNotEntered) {
  FakePlatform p;
  p.addFile("C:\\TARNIX\\TARNIX.EXE");
  p.addDirectory("C:\\TARNIX\\MOUNTED");
  // The fake keeps a device number for each node, so the file inside is given the same one below.
  // MOUNTED stays with its contents and thereby keeps TARNIX, while TARNIX.EXE goes.
  p.node("C:\\TARNIX\\MOUNTED").device = 2;
  p.addFile("C:\\TARNIX\\MOUNTED\\OTHERS.DAT");
  p.node("C:\\TARNIX\\MOUNTED\\OTHERS.DAT").device = 2;

  DeleteTree(p, p.host("C:\\TARNIX"));

  const std::vector<std::string> left = {"/C/TARNIX", "/C/TARNIX/MOUNTED",
                                         "/C/TARNIX/MOUNTED/OTHERS.DAT"};
  EXPECT_EQ(p.below("C:\\TARNIX"), left);
}

TEST(DeleteTree, EveryDirectoryOpenedIsClosed) {
  FakePlatform p;
  p.addFile("C:\\TARNIX\\A\\INUSE.DAT");
  p.node("C:\\TARNIX\\A\\INUSE.DAT").undeletable = true;
  p.addFile("C:\\TARNIX\\B\\C\\FILE.DAT");
  p.addDirectory("C:\\TARNIX\\MOUNTED");
  p.node("C:\\TARNIX\\MOUNTED").device = 2;
  p.addLink("C:\\TARNIX\\SAVES", "/C/PRECIOUS");

  DeleteTree(p, p.host("C:\\TARNIX"));

  // A closed directory keeps its place in the list as an empty string, so the size counts
  // openings. MOUNTED is opened although its contents are left alone, and must be closed on that
  // path too; the link SAVES is not opened.
  EXPECT_EQ(p.openDirectories.size(), 6u);  // the drive, TARNIX, A, B, C, MOUNTED
  for (const std::string& open : p.openDirectories) EXPECT_EQ(open, "");
}

TEST(DeleteTree, MissingDirectoryIsNoError) {
  FakePlatform p;
  const auto before = p.nodes.size();
  DeleteTree(p, p.host("C:\\GONE"));
  EXPECT_EQ(p.nodes.size(), before);
}

TEST(DeleteTree, SettingsFileIsKnownByItsFirstLines) {
  struct Case {
    const char* start;
    bool settings;
  };
  // The file must begin with an empty line and then the section name in either case, both ended by
  // CR LF. What follows is free, but a name without its line end is refused.
  const Case cases[] = {{"\r\n[tarnix]\r\n", true}, {"\r\n[TARNIX]\r\nsourcepath=d:\\", true},
                        {"[tarnix]\r\n", false},    {"\r\n[tarnix]", false},
                        {"\n[tarnix]\n", false},    {"", false}};
  for (const Case& c : cases) EXPECT_EQ(looksLikeSettingsFile(c.start), c.settings) << c.start;
}

}  // namespace
}  // namespace launcher
