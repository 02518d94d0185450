// The tree lister on trees made here: the order of files and subfolders,
// folders reached twice, unreadable and deep folders, the limits, and the
// scanner that lists on its own thread.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/os/FolderTree.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

struct Tree {
  fs::path root;
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "korvani-tree-XXXXXX").string();
    root = fs::canonical(mkdtemp(pattern.data()));
  }
  ~Tree() {
    std::error_code ec;
    for (const auto& e :
         fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec))
      if (e.is_directory(ec) && !e.is_symlink(ec))
        fs::permissions(e.path(), fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  // Makes the files (and their folders) named relative to the root.
  void Files(std::initializer_list<std::string> names) const {
    for (const std::string& n : names) {
      fs::create_directories((root / n).parent_path());
      std::ofstream(root / n) << n;
    }
  }
  std::string str() const { return root.string(); }
};

// The listed paths, relative to the root.
Names Relative(const TTreeListing& t, const Tree& tree) {
  Names out;
  const std::string prefix = tree.str() + "/";
  for (size_t i = 0; i < t.Count(); ++i) {
    const std::string p = t.Path(i);
    out.push_back(p.rfind(prefix, 0) == 0 ? p.substr(prefix.size()) : p);
  }
  return out;
}

Names List(const Tree& tree, const std::string& mask, const TTreeLimits& limits = {}) {
  TTreeListing t;
  t.List(tree.str(), mask, limits);
  return Relative(t, tree);
}

}  // namespace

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
