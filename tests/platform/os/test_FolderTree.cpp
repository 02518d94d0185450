// The tree lister on trees made here: the order of files and subfolders,
// folders reached twice, unreadable and deep folders, the limits, and the
// scanner that lists on its own thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/os/FolderTree.h"
#include "platform/os/TreeFixtures.h"

namespace fs = std::filesystem;
using trees::Names;

namespace {

using trees::List;
using trees::Tree;

}  // namespace

// Own files first, then each subfolder by name without case, depth first;
// hidden folders and files left out.
TEST(TreeListing, OwnFilesThenSubfoldersByNameDepthFirst) {
  Tree t;
  t.Files({"b.jpg", "A.JPG", "notes.txt", "b/1.jpg", "A/z.jpg", "A/sub/x.jpg", "A/a.bmp",
           "a2/q.jpg", ".hidden/h.jpg", "c/.h.jpg", "c/deep/er/d.jpg"});
  EXPECT_EQ(List(t, "*.jpg;*.bmp"), (Names{"A.JPG", "b.jpg", "A/a.bmp", "A/z.jpg", "A/sub/x.jpg",
                                           "a2/q.jpg", "b/1.jpg", "c/deep/er/d.jpg"}));
}

TEST(TreeListing, DepthFoldersAndFilesAreBounded) {
  Tree t;
  // 70 levels, one picture on each.
  std::string rel;
  for (int level = 0; level < 70; ++level) {
    t.Files({rel + "p" + std::to_string(level) + ".jpg"});
    rel += "d/";
  }
  const struct {
    TTreeLimits limits;
    size_t files, folders;
    bool truncated;
  } cases[] = {
      {{}, 65, 65, true},  // the listed folder and 64 levels below it
      {{.MaxDepth = 100}, 70, 70, false},
      {{.MaxDepth = 0}, 1, 1, true},
      {{.MaxFolders = 3}, 3, 3, true},
      {{.MaxFiles = 5}, 5, 5, true},
  };
  for (const auto& c : cases) {
    TTreeListing l;
    l.List(t.str(), "*.jpg", c.limits);
    EXPECT_EQ(l.Count(), c.files) << c.limits.MaxDepth << " " << c.limits.MaxFolders << " "
                                  << c.limits.MaxFiles;
    EXPECT_EQ(l.FolderCount(), c.folders);
    EXPECT_EQ(l.Truncated(), c.truncated);
    if (l.Count() > 0) {
      EXPECT_EQ(l.Name(l.Count() - 1), "p" + std::to_string(c.files - 1) + ".jpg");
    }
  }
}

TEST(TreeListing, MissingFolderListsNothing) {
  TTreeListing l;
  l.List("/nonexistent/korvani-tree", "*.jpg");
  EXPECT_EQ(l.Count(), 0u);
  EXPECT_FALSE(l.Truncated());
}

// The scanner gives the last finished listing and starts a new one; a folder
// that is no longer asked for is dropped.
TEST(TreeScanner, GivesTheLastFinishedListingOfTheSameFolderAndMask) {
  Tree a, b;
  a.Files({"x/1.jpg"});
  b.Files({"2.jpg", "y/3.jpg"});
  TTreeScanner scanner;
  EXPECT_EQ(scanner.Take(a.str(), "*.jpg"), nullptr);
  scanner.Wait();
  auto first = scanner.Take(a.str(), "*.jpg");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Relative(*first, a), (Names{"x/1.jpg"}));

  // Handed out once, the listing is given again while a new one is made.
  a.Files({"0.jpg"});
  EXPECT_FALSE(scanner.Busy());
  EXPECT_EQ(scanner.Take(a.str(), "*.jpg"), first);
  scanner.Wait();
  auto second = scanner.Take(a.str(), "*.jpg");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Relative(*second, a), (Names{"0.jpg", "x/1.jpg"}));
  EXPECT_EQ(Relative(*first, a), (Names{"x/1.jpg"}));  // a listing handed out stays as it was

  EXPECT_EQ(scanner.Take(a.str(), "*.bmp"), nullptr);  // another mask is another listing
  EXPECT_EQ(scanner.Take(b.str(), "*.jpg"), nullptr);
  scanner.Wait();
  auto other = scanner.Take(b.str(), "*.jpg");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Relative(*other, b), (Names{"2.jpg", "y/3.jpg"}));
  EXPECT_EQ(scanner.Take(a.str(), "*.jpg"), nullptr);
}
