// Output files: written whole under a non-ASCII name, moved over an older
// file, and removed only where they are regular files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/OutputFile.h"
#include "support/TestFolders.h"

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OutputFile, WritesInPiecesMovesOverAnOlderFileAndSaysWhyItCannot) {
  const std::string dir = MakeTestFolder("korvani-output");
  ASSERT_FALSE(dir.empty());
  const std::string part = dir + "/r\xC3\xA9sum\xC3\xA9.part", name = dir + "/r\xC3\xA9sum\xC3\xA9";
  std::ofstream(PathOf(name), std::ios::binary) << "older and longer";
  {
    TOutputFile file;
    ASSERT_TRUE(file.Create(part)) << file.Why();
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_TRUE(file.Write("\0!", 2));
    EXPECT_TRUE(file.Close()) << file.Why();
  }
  std::string why;
  ASSERT_TRUE(MoveFileOver(part, name, why)) << why;
  EXPECT_EQ(Contents(name), std::string("new\0!", 5));
  EXPECT_FALSE(std::filesystem::exists(PathOf(part)));

  // An existing file is emptied; a file in a missing folder is not made.
  TOutputFile again;
  ASSERT_TRUE(again.Create(name));
  EXPECT_TRUE(again.Close());
  EXPECT_EQ(Contents(name), "");
  TOutputFile lost;
  EXPECT_FALSE(lost.Create(dir + "/missing/file"));
  EXPECT_FALSE(lost.Why().empty());
  EXPECT_FALSE(MoveFileOver(dir + "/missing/a", name, why));
  EXPECT_FALSE(why.empty());

  // A folder or a special file named as the output stays.
  const std::string special = MakeSpecialFile(dir, "special");
  ASSERT_FALSE(special.empty());
  RemoveRegularFile(dir);
  RemoveRegularFile(special);
  RemoveRegularFile(name);
  EXPECT_TRUE(std::filesystem::is_directory(PathOf(dir)));
  EXPECT_FALSE(std::filesystem::exists(PathOf(name)));
  std::filesystem::remove_all(PathOf(dir));
}

}  // namespace
