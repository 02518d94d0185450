// The folder lister on folders made here: what counts as a listed file, the
// mask parts, the merged sort, and how a picture-folder value is applied.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/os/Errors.h"
#include "platform/os/FileList.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// A temporary folder that lives as long as the object. Copying is deleted because each copy's
// destructor would remove the same tree.
struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "korvani-fl-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs the string's own writable buffer.
    // The path is made canonical because the tests compare it as text with Directory(), which they
    // expect to have links resolved.
    path = fs::canonical(mkdtemp(pattern.data()));
  }
  ~Folder() {
    // The error code overload reports a failed removal here instead of throwing out of a
    // destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  void Files(std::initializer_list<const char*> names) const {
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before a test lists them.
    for (const char* n : names) std::ofstream(path / n) << n;
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  std::string str() const { return path.string(); }
};

// Puts the process in a folder for one test and back afterwards.
struct InFolder {
  // The initializer runs before the constructor body, so this holds the folder the process was in
  // before the move.
  fs::path old = fs::current_path();
  explicit InFolder(const fs::path& p) { fs::current_path(p); }
  ~InFolder() { fs::current_path(old); }
};

}  // namespace

// The less obvious rows: "?" takes the two UTF-8 bytes C3 A9 as one character, "*.*" also matches
// a name without a dot, and an empty pattern does not match "a".
TEST(MatchesMask, WildcardsOnTheWholeNameWithoutCase) {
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
  // c.bmp comes last although its mask part comes first: the sort runs over the names of both
  // parts together, not part by part.
  EXPECT_EQ(ListFolder(f.str(), "*.bmp;*.jpg"), (Names{"a.jpg", "b.JPG", "c.bmp"}));
  EXPECT_EQ(ListFolder(f.str(), "*.JPG"), (Names{"a.jpg", "b.JPG"}));
}

TEST(ListFolder, ANameTwoPartsMatchIsListedTwice) {
  Folder f;
  f.Files({"b.JPG", "a.jpg", "c.bmp"});
  // a.jpg matches "*.jpg" and "a*", b.JPG just the first, which makes 2 + 1 = 3 entries. The
  // repeats stand side by side after the sort.
  EXPECT_EQ(ListFolder(f.str(), "*.jpg;a*"), (Names{"a.jpg", "a.jpg", "b.JPG"}));
  EXPECT_EQ(ListFolder(f.str(), "*.jpg;*.jpg"), (Names{"a.jpg", "a.jpg", "b.JPG", "b.JPG"}));
}

// Empty parts between semicolons match nothing, so ";" lists no more than an empty mask does.
// README sorts after c.bmp because case is ignored; by plain bytes "R" would come before "a".
TEST(ListFolder, MaskPartsAndTheirEdges) {
  Folder f;
  f.Files({"a.jpg", "README", "c.bmp"});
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

// Every entry has a name that fits the mask, so what drops one is its type or its leading dot. A
// link is judged by its target: link.jpg leads to a regular file and stays, while links to a
// folder or to nothing go.
TEST(ListFolder, OnlyVisibleRegularFilesAreListed) {
  Folder f;
  f.Files({"a.jpg", ".hidden.jpg"});
  fs::create_directory(f.path / "folder.jpg");
  ASSERT_EQ(mkfifo((f / "pipe.jpg").c_str(), 0600), 0);
  fs::create_symlink(f.path / "a.jpg", f.path / "link.jpg");
  fs::create_symlink(f.path / "folder.jpg", f.path / "linkfolder.jpg");
  fs::create_symlink(f.path / "gone.jpg", f.path / "dangling.jpg");
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = f / "sock.jpg";
  // sun_path is a short fixed array. The strict comparison leaves room for the terminating zero
  // that strcpy writes, so a long temporary path ends the test here instead of overrunning the
  // array.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  // Binding is what creates the socket's entry in the folder. Closing the socket does not remove
  // that entry; it goes with the folder.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  EXPECT_EQ(ListFolder(f.str(), "*.jpg"), (Names{"a.jpg", "link.jpg"}));
  close(s);
}

TEST(ListFolder, TiesOfLetterCaseGoByByteOrder) {
  Folder f;
  // These names need a file system that tells b.jpg from B.jpg. "_" (5F) comes before "a" (61) but
  // after "Z" (5A), so its first place shows that names are compared in lower case. A10 precedes
  // a2 because digits compare as characters, not as numbers.
  f.Files({"b.jpg", "B.jpg", "Z.jpg", "a.jpg", "_x.jpg", "A10.jpg", "a2.jpg"});
  EXPECT_EQ(ListFolder(f.str(), "*.jpg"),
            (Names{"_x.jpg", "a.jpg", "A10.jpg", "a2.jpg", "B.jpg", "b.jpg", "Z.jpg"}));
}

TEST(ListFolder, MissingOrNonFolderPathsGiveNothing) {
  Folder f;
  f.Files({"a.jpg"});
  ASSERT_EQ(mkfifo((f / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(ListFolder(f / "missing", "*.*").empty());
  EXPECT_TRUE(ListFolder(f / "a.jpg", "*.*").empty());
  EXPECT_TRUE(ListFolder(f / "pipe", "*.*").empty());  // must not wait for a writer
}

TEST(FileListBox, StartsInTheWorkingFolderAndNeverMovesIt) {
  Folder f, other;
  f.Files({"a.jpg"});
  // Declared after the folders and so destroyed first: the process is back in its old folder
  // before this one is removed.
  InFolder in(f.path);
  TFileListBox lister;
  EXPECT_EQ(lister.Directory(), f.str());
  lister.ApplyFilePath(other.str());
  EXPECT_EQ(lister.Directory(), other.str());
  EXPECT_EQ(fs::current_path(), f.path);
}

TEST(FileListBox, ApplyFilePathTakesFolderPatternOrFile) {
  Folder f;
  fs::create_directory(f.path / "pics");
  fs::create_directory(f.path / "pics/sub");
  for (const char* n : {"b.JPG", "a.jpg", "c.bmp", "x.png"})
    std::ofstream(f.path / "pics" / n) << n;
  fs::create_symlink(f.path / "pics", f.path / "link");
  const std::string pics = f / "pics";
  const std::string filter = "*.bmp;*.jpg";

  // Each row gives a path and the folder, mask and items it must lead to. A pattern or an unlisted
  // file replaces the mask; a folder or a file the filter lists keeps it. "*.png" alone stays in
  // the starting folder, where there is no such file, so its list is empty.
  const struct {
    std::string path;
    std::string folder;
    std::string mask;
    Names items;
  } cases[] = {
      {pics, pics, filter, {"a.jpg", "b.JPG", "c.bmp"}},
      {pics + "/", pics, filter, {"a.jpg", "b.JPG", "c.bmp"}},
      {"pics", pics, filter, {"a.jpg", "b.JPG", "c.bmp"}},  // relative to the lister's folder
      {f / "link", pics, filter, {"a.jpg", "b.JPG", "c.bmp"}},
      {pics + "/sub/..", pics, filter, {"a.jpg", "b.JPG", "c.bmp"}},
      {pics + "/*.png", pics, "*.png", {"x.png"}},
      {pics + "/?.BMP", pics, "?.BMP", {"c.bmp"}},
      {"pics/*.jpg", pics, "*.jpg", {"a.jpg", "b.JPG"}},
      {"*.png", f.str(), "*.png", {}},
      // A file the filter lists: the whole folder by the filter.
      {pics + "/a.jpg", pics, filter, {"a.jpg", "b.JPG", "c.bmp"}},
      // A file it does not list: that file alone.
      {pics + "/x.png", pics, "x.png", {"x.png"}},
      {f / "link/x.png", pics, "x.png", {"x.png"}},
  };
  for (const auto& c : cases) {
    TFileListBox lister;
    // The relative rows are resolved against this folder, so it must be set before the path is
    // applied. A new lister for each row keeps one row's folder and mask out of the next.
    lister.SetDirectory(f.str());
    lister.Mask = filter;
    lister.ApplyFilePath(c.path);
    EXPECT_EQ(lister.Directory(), c.folder) << c.path;
    EXPECT_EQ(lister.Mask, c.mask) << c.path;
    EXPECT_EQ(lister.Items(), c.items) << c.path;
  }
}

TEST(FileListBox, AFailedPathLeavesFolderAndMask) {
  Folder f;
  fs::create_directory(f.path / "pics");
  f.Files({"top.jpg"});
  // pics exists, so "pics/nothere.jpg" fails on the file alone; the lister must not have moved
  // into pics by the time it throws.
  for (std::string path : {f / "missing", f / "missing/*.jpg", f / "missing/a.jpg",
                           f / "pics/nothere.jpg", f / "pics/sub/"}) {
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
  // The failed path leaves the lister in the folder it started in, which is the working folder,
  // and its mask still filters out here.txt.
  EXPECT_EQ(lister.Directory(), cwd.str());
  EXPECT_EQ(lister.Items(), (Names{"here.jpg"}));
}

// Elsewhere a trailing slash is dropped, but for the root the slash is the whole path.
TEST(FileListBox, TheRootKeepsItsSlash) {
  TFileListBox lister;
  lister.ApplyFilePath("/");
  EXPECT_EQ(lister.Directory(), "/");
  lister.ApplyFilePath("/tmp/..");
  EXPECT_EQ(lister.Directory(), "/");
}

TEST(FileListBox, ABigFolderListsInOrder) {
  Folder f;
  for (int i = 0; i < 3000; ++i)
    std::ofstream(f.path / ("p" + std::to_string(i) + (i % 2 ? ".JPG" : ".bmp")));
  TFileListBox lister;
  lister.SetDirectory(f.str());
  lister.Mask = "*.bmp;*.jpg";
  Names items = lister.Items();
  // Even numbers get .bmp and odd ones .JPG, so each name fits exactly one mask part and is listed
  // once.
  ASSERT_EQ(items.size(), 3000u);
  for (size_t i = 1; i < items.size(); ++i) {
    std::string a = items[i - 1], b = items[i];
    for (char& ch : a) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : b) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The names differ even in lower case, so the strict comparison catches a repeated entry as
    // well as a wrong order.
    ASSERT_LT(a, b) << items[i - 1] << " / " << items[i];
  }
}

// Names that agree in their first bytes, differ only in case, in length or
// in bytes above 127, around the eight bytes the sort looks at first: the
// listing is the plain rule, names lower-cased (A to Z) compared byte by
// byte, ties of case by the names' own bytes.
TEST(ListFolder, OrderIsTheCaseFreeByteOrderWhateverTheLength) {
  Folder f;
  const Names names = {"abcdefg.jpg",
                       "abcdefgh.jpg",
                       "ABCDEFGH.jpg",
                       "abcdefgh1.jpg",
                       "abcdefgH1.jpg",
                       "abcdefgh.jpgx",
                       "a.jpg",
                       "A.jpg",
                       "ab.jpg",
                       "abcdefghij.JPG",
                       "abcdefghiJ.jpg",
                       "Abcdefghij.jpg",
                       "\xC3\xA9t\xC3\xA9.jpg",
                       "zz.jpg",
                       "_.jpg",
                       "[.jpg",
                       "abcdefgh",
                       "abcdefg.JPG",
                       "x1234567.jpg",
                       "x12345678.jpg",
                       "x1234567~.jpg",
                       "X1234567.jpg"};
  for (const std::string& n : names) std::ofstream(f.path / n) << n;
  Names expected;
  // Taking the expected names from MatchesMask leaves the order as the thing under test here.
  for (const std::string& n : names)
    if (MatchesMask(n, "*.jpg")) expected.push_back(n);
  auto lower = [](std::string s) {
    // Folding just A to Z leaves bytes above 127 as they are, whatever the locale.
    for (char& ch : s)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
  };
  std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
    const std::string la = lower(a), lb = lower(b);
    // std::string compares bytes as unsigned, so the name starting with C3 comes after zz.jpg.
    // ABCDEFGH.jpg and abcdefgh.jpg are equal in lower case, and their own bytes put the capitals
    // first.
    return la != lb ? la < lb : a < b;
  });
  EXPECT_EQ(ListFolder(f.str(), "*.jpg"), expected);

  // The view-based listing holds the same names, duplicates included.
  TFolderListing listing;
  listing.List(f.str(), "*.jpg;a*");
  Names viewed;
  for (size_t i = 0; i < listing.Count(); ++i) viewed.emplace_back(listing.Name(i));
  EXPECT_EQ(viewed, ListFolder(f.str(), "*.jpg;a*"));
  size_t both = 0;
  // Each name adds one for every part it matches: abcdefg.jpg adds 2, zz.jpg 1 and "abcdefgh" 1,
  // through "a*". This checks the size without relying on either listing.
  for (const std::string& n : names) both += MatchesMask(n, "*.jpg") + MatchesMask(n, "a*");
  EXPECT_EQ(viewed.size(), both);
}
