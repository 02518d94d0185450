// The tree lister on what only POSIX systems give a tree: links to folders
// and files, loops of links, FIFOs, and folders nobody may read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/os/FolderTree.h"
#include "platform/os/TreeFixtures.h"

namespace fs = std::filesystem;
using trees::List;
using trees::Names;
using trees::Tree;

// Own files first, then each subfolder by name without case, depth first;
// hidden folders, link loops and second ways into one folder left out.
TEST(TreeListing, OwnFilesThenSubfoldersDepthFirstEachFolderOnce) {
  Tree t;
  t.Files({"b.jpg", "A.JPG", "notes.txt", "b/1.jpg", "A/z.jpg", "A/sub/x.jpg", "A/a.bmp",
           "a2/q.jpg", ".hidden/h.jpg", "c/.h.jpg", "c/deep/er/d.jpg"});
  fs::create_directory_symlink("..", t.root / "A" / "up");        // a loop back to the root
  fs::create_directory_symlink(t.root / "b", t.root / "Linked");  // b a second time
  fs::create_directory_symlink(t.root / "c" / "deep", t.root / "c" / "Again");
  fs::create_symlink(t.root / "b" / "1.jpg", t.root / "c" / "link.jpg");  // a file link is a file
  ASSERT_EQ(mkfifo((t.root / "c" / "pipe.jpg").c_str(), 0600), 0);

  EXPECT_EQ(List(t, "*.jpg;*.bmp"),
            (Names{"A.JPG", "b.jpg", "A/a.bmp", "A/z.jpg", "A/sub/x.jpg", "a2/q.jpg", "b/1.jpg",
                   "c/link.jpg", "c/Again/er/d.jpg"}));
  // One mask part: the same walk, fewer names; an overlapping mask lists twice as before.
  EXPECT_EQ(List(t, "*.bmp"), (Names{"A/a.bmp"}));
  EXPECT_EQ(List(t, "x*;*.jpg"), (Names{"A.JPG", "b.jpg", "A/z.jpg", "A/sub/x.jpg", "A/sub/x.jpg",
                                        "a2/q.jpg", "b/1.jpg", "c/link.jpg", "c/Again/er/d.jpg"}));
}

TEST(TreeListing, UnreadableFolderIsPassedOverAndTheRestListed) {
  Tree t;
  t.Files({"a/1.jpg", "b/locked/2.jpg", "b/3.jpg", "c/4.jpg"});
  fs::permissions(t.root / "b" / "locked", fs::perms::none);
  // Root reads any folder; then the locked one is listed like the others.
  const bool readable = access((t.root / "b" / "locked").c_str(), R_OK | X_OK) == 0;
  Names expected{"a/1.jpg", "b/3.jpg"};
  if (readable) expected.push_back("b/locked/2.jpg");
  expected.push_back("c/4.jpg");
  EXPECT_EQ(List(t, "*.jpg"), expected);
}
