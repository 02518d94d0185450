// The folder lister on folders made here: what counts as a listed file, the
// mask parts, the merged sort, and how a picture-folder value is applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/os/Errors.h"
#include "platform/os/FileList.h"
#include "platform/os/FolderFixtures.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

using folders::Folder;
using folders::InFolder;

}  // namespace

TEST(MatchesMask, WildcardsOnTheWholeNameWithoutCase) {
  // The pattern has to cover the whole name: "a*b*c" fails on "aXbXcX" because the last X is left
  // over. A "?" takes one character and not one byte, so it covers the two UTF-8 bytes C3 A9.
  // "*.*" matches README although it has no dot, while an empty pattern matches nothing.
  const struct {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"a.jpg", "*.jpg", true},      {"A.JPG", "*.jpg", true},
      {"a.jpg", "*.JPG", true},      {"a.jpeg", "*.jpg", false},
      {"a.jpg.bak", "*.jpg", false}, {"xa.jpg", "a.jpg", false},
      {"abc", "a?c", true},          {"ac", "a?c", false},
      {"abbc", "a?c", false},        {"abc", "a*", true},
      {"abc", "*c", true},           {"abc", "*b", false},
      {"aXbXc", "a*b*c", true},      {"aXbXcX", "a*b*c", false},
      {"abc", "***", true},          {"\xC3\xA9.jpg", "?.jpg", true},
      {"README", "*.*", true},       {"a", "", false},
      {"a*b", "a*b", true},          {"photo 1.jpg", "photo ?.jpg", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMask(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(ListFolder, MergesTheMaskPartsInOneSortWithoutCase) {
  Folder f;
  f.Files({"b.JPG", "a.jpg", "c.bmp", "d.png"});
  // c.bmp comes last although its part stands first in the mask: the matches of all parts are
  // sorted together, not part by part.
  EXPECT_EQ(ListFolder(f.str(), "*.bmp;*.jpg"), (Names{"a.jpg", "b.JPG", "c.bmp"}));
  EXPECT_EQ(ListFolder(f.str(), "*.JPG"), (Names{"a.jpg", "b.JPG"}));
}

TEST(ListFolder, ANameTwoPartsMatchIsListedTwice) {
  Folder f;
  f.Files({"b.JPG", "a.jpg", "c.bmp"});
  // a.jpg fits both "*.jpg" and "a*" and appears once for each; the lister does not remove
  // duplicates, so a caller that counts entries sees both.
  EXPECT_EQ(ListFolder(f.str(), "*.jpg;a*"), (Names{"a.jpg", "a.jpg", "b.JPG"}));
  EXPECT_EQ(ListFolder(f.str(), "*.jpg;*.jpg"), (Names{"a.jpg", "a.jpg", "b.JPG", "b.JPG"}));
}

TEST(ListFolder, MaskPartsAndTheirEdges) {
  Folder f;
  f.Files({"a.jpg", "README", "c.bmp"});
  // Empty parts between, before or after semicolons match nothing, so a mask made only of them
  // gives an empty list. README sorts after c.bmp because case is ignored; by byte value the
  // capital R would come first.
  const struct {
    const char* mask;
    Names names;
  } cases[] = {
      {";;*.jpg;", {"a.jpg"}},
      {"", {}},
      {";", {}},
      {"*.*", {"a.jpg", "c.bmp", "README"}},
      {"*", {"a.jpg", "c.bmp", "README"}},
      {"readme", {"README"}},
      {"*.gif", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ListFolder(f.str(), c.mask), c.names) << "mask '" << c.mask << "'";
}

TEST(ListFolder, HiddenNamesAndFoldersAreNotListed) {
  Folder f;
  f.Files({"a.jpg", ".hidden.jpg"});
  // The folder's name fits the mask, so only its type can keep it out of the list.
  fs::create_directory(f.path / "folder.jpg");
  EXPECT_EQ(ListFolder(f.str(), "*.jpg"), (Names{"a.jpg"}));
}

TEST(ListFolder, MissingOrNonFolderPathsGiveNothing) {
  Folder f;
  f.Files({"a.jpg"});
  const std::string pipe = MakeSpecialFile(f.str(), "pipe");
  ASSERT_FALSE(pipe.empty());
  EXPECT_TRUE(ListFolder(f / "missing", "*.*").empty());
  EXPECT_TRUE(ListFolder(f / "a.jpg", "*.*").empty());
  EXPECT_TRUE(ListFolder(pipe, "*.*").empty());  // must not wait for a writer
}

TEST(FileListBox, StartsInTheWorkingFolderAndNeverMovesIt) {
  Folder f, other;
  f.Files({"a.jpg"});
  // The working folder has to be changed before the lister is made, since the lister takes its
  // starting folder from it at construction.
  InFolder in(f.path);
  TFileListBox lister;
  EXPECT_EQ(lister.Directory(), f.str());
  lister.ApplyFilePath(other.str());
  EXPECT_EQ(lister.Directory(), other.str());
  // ApplyFilePath moved only the lister's own folder; relative paths elsewhere in the process keep
  // their meaning.
  EXPECT_EQ(fs::current_path(), f.path);
}

TEST(FileListBox, AFailedPathLeavesFolderAndMask) {
  Folder f;
  fs::create_directory(f.path / "pics");
  f.Files({"top.jpg"});
  // Five ways to fail: a missing folder, a mask or a file inside one, a missing file in a folder
  // that exists, and a missing subfolder. In the last two pics itself is there, so a lister that
  // moved before checking the rest would be caught.
  for (std::string path : {f / "missing", f / "missing/*.jpg", f / "missing/a.jpg",
                           f / "pics/nothere.jpg", f / "pics/sub/"}) {
    // A new lister for each path keeps the state left by one failure from hiding the next.
    TFileListBox lister;
    lister.SetDirectory(f.str());
    lister.Mask = "*.jpg";
    EXPECT_THROW(lister.ApplyFilePath(path), EKorvani) << path;
    EXPECT_EQ(lister.Directory(), f.str()) << path;
    EXPECT_EQ(lister.Mask, "*.jpg") << path;
  }
  TFileListBox lister;
  EXPECT_THROW(lister.SetDirectory(f / "top.jpg"), EKorvani);
}

TEST(FileListBox, AMissingPictureFolderListsTheWorkingFolder) {
  Folder cwd;
  cwd.Files({"here.jpg", "here.txt"});
  InFolder in(cwd.path);
  TFileListBox lister;
  lister.Mask = "*.bmp;*.jpg";
  try {
    lister.ApplyFilePath("/nonexistent-korvani-folder/pictures");
  } catch (const EKorvani&) {
    // ignored, as the picture list does
  }
  // The failed path changed nothing, so the lister still stands in the folder it started in and
  // lists that with its mask; here.txt fits neither part.
  EXPECT_EQ(lister.Directory(), cwd.str());
  EXPECT_EQ(lister.Items(), (Names{"here.jpg"}));
}

TEST(FileListBox, ABigFolderListsInOrder) {
  Folder f;
  // Odd numbers get ".JPG" and even ones ".bmp", so each name fits exactly one mask part and the
  // count below has no duplicates.
  for (int i = 0; i < 3000; ++i)
    std::ofstream(f.path / ("p" + std::to_string(i) + (i % 2 ? ".JPG" : ".bmp")));
  TFileListBox lister;
  lister.SetDirectory(f.str());
  lister.Mask = "*.bmp;*.jpg";
  Names items = lister.Items();
  ASSERT_EQ(items.size(), 3000u);
  // The names differ even in lower case, so strict order must hold between neighbours, and a
  // doubled entry would fail as well. The order is that of text, not of numbers: p10.bmp comes
  // before p2.bmp.
  for (size_t i = 1; i < items.size(); ++i) {
    std::string a = items[i - 1], b = items[i];
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the step through unsigned char.
    for (char& ch : a) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : b) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    ASSERT_LT(a, b) << items[i - 1] << " / " << items[i];
  }
}
