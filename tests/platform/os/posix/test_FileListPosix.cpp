// The folder lister on what only POSIX systems have in a folder: FIFOs,
// sockets, links, the root "/", and names told apart by letter case alone.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/FileList.h"
#include "platform/os/FolderFixtures.h"

namespace fs = std::filesystem;
using folders::Folder;
using Names = std::vector<std::string>;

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
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  EXPECT_EQ(ListFolder(f.str(), "*.jpg"), (Names{"a.jpg", "link.jpg"}));
  close(s);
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
    lister.SetDirectory(f.str());
    lister.Mask = filter;
    lister.ApplyFilePath(c.path);
    EXPECT_EQ(lister.Directory(), c.folder) << c.path;
    EXPECT_EQ(lister.Mask, c.mask) << c.path;
    EXPECT_EQ(lister.Items(), c.items) << c.path;
  }
}

TEST(FileListBox, TheRootKeepsItsSlash) {
  TFileListBox lister;
  lister.ApplyFilePath("/");
  EXPECT_EQ(lister.Directory(), "/");
  lister.ApplyFilePath("/tmp/..");
  EXPECT_EQ(lister.Directory(), "/");
}

TEST(ListFolder, TiesOfLetterCaseGoByByteOrder) {
  Folder f;
  f.Files({"b.jpg", "B.jpg", "Z.jpg", "a.jpg", "_x.jpg", "A10.jpg", "a2.jpg"});
  EXPECT_EQ(ListFolder(f.str(), "*.jpg"),
            (Names{"_x.jpg", "a.jpg", "A10.jpg", "a2.jpg", "B.jpg", "b.jpg", "Z.jpg"}));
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
  for (const std::string& n : names)
    if (MatchesMask(n, "*.jpg")) expected.push_back(n);
  auto lower = [](std::string s) {
    for (char& ch : s)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
  };
  std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
    const std::string la = lower(a), lb = lower(b);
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
  for (const std::string& n : names) both += MatchesMask(n, "*.jpg") + MatchesMask(n, "a*");
  EXPECT_EQ(viewed.size(), both);
}
