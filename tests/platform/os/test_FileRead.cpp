// Whole-file and first-bytes reads: the size cap holds to the byte, and what
// is no regular file is refused without being read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/FileRead.h"
#include "support/TestFolders.h"

namespace {

TEST(FileRead, RespectsItsSizeCapAndRefusesWhatIsNoRegularFile) {
  const std::string dir = MakeTestFolder("korvani-fileread");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/ten";
  std::ofstream(path, std::ios::binary) << std::string(10, '\x07');
  std::vector<uint8_t> out;
  EXPECT_TRUE(ReadRegularFile(path, out, 10));
  EXPECT_EQ(out, std::vector<uint8_t>(10, 7));
  EXPECT_FALSE(ReadRegularFile(path, out, 9));
  // A FIFO with no writer would block a plain read for ever.
  const std::string fifo = MakeSpecialFile(dir, "fifo");
  ASSERT_FALSE(fifo.empty());
  EXPECT_FALSE(ReadRegularFile(fifo, out));
  EXPECT_FALSE(ReadRegularFile(dir, out));
  EXPECT_FALSE(ReadRegularFile(dir + "/missing", out));
  // The first bytes alone, on the same terms, with the whole file's size.
  uint64_t size = 0;
  EXPECT_TRUE(ReadFileHead(path, 4, out, &size));
  EXPECT_EQ(out, std::vector<uint8_t>(4, 7));
  EXPECT_EQ(size, 10u);
  EXPECT_TRUE(ReadFileHead(path, 32, out));
  EXPECT_EQ(out.size(), 10u);
  EXPECT_FALSE(ReadFileHead(path, 4, out, &size, 9));
  EXPECT_FALSE(ReadFileHead(fifo, 4, out));
  EXPECT_FALSE(ReadFileHead(dir, 4, out));
  std::filesystem::remove_all(dir);
}

}  // namespace
