// Settings-file durability beyond test_IniFile.cpp: two processes writing 500
// keys each into one file at the same moment lose none, and the size cap
// holds on both sides: a file of 16 MiB reads and writes, one byte more reads
// as empty and refuses writes with the file left byte for byte as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/IniFile.h"
#include "support/Fixtures.h"

namespace fs = std::filesystem;

namespace {

using fixtures::Put;
using fixtures::Slurp;

class IniDurabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "ini-durable-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/korvani.ini";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string WriteOutcome(const std::string& section, const std::string& ident,
                           const std::string& value) {
    try {
      TIniFile(path_).WriteString(section, ident, value);
      return "ok";
    } catch (const EKorvani& e) {
      return e.what();
    }
  }
  std::string dir_;
  std::string path_;
};

TEST_F(IniDurabilityTest, TwoProcessesWritingFiveHundredKeysEachLoseNone) {
  constexpr int kKeys = 500;
  Put(path_, "; shared\r\n[Fotos]\r\nf0=/pictures\r\n");
  // Both start on one signal: a byte written to a pipe each child waits on.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> pids;
  for (int child = 0; child < 2; ++child) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      char c;
      if (::read(go[0], &c, 1) != 1) ::_exit(2);
      int rc = 0;
      try {
        TIniFile ini(path_);
        for (int k = 0; k < kKeys; ++k) {
          // Half into a section both write, half into one of its own.
          const std::string section = k % 2 ? "Fotos" : "Child" + std::to_string(child);
          ini.WriteString(section, "c" + std::to_string(child) + "_" + std::to_string(k),
                          std::to_string(k * 7));
        }
      } catch (...) {
        rc = 1;
      }
      ::_exit(rc);
    }
    pids.push_back(pid);
  }
  ::close(go[0]);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(::write(go[1], "gg", 2), 2);
  ::close(go[1]);
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::printf(
      "2 x %d writes at once: %.0f ms\n", kKeys,
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());

  const TIniFile ini(path_);
  int lost = 0;
  for (int child = 0; child < 2; ++child) {
    for (int k = 0; k < kKeys; ++k) {
      const std::string section = k % 2 ? "Fotos" : "Child" + std::to_string(child);
      if (ini.ReadString(section, "c" + std::to_string(child) + "_" + std::to_string(k), "") !=
          std::to_string(k * 7))
        ++lost;
    }
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(ini.ReadString("Fotos", "f0", ""), "/pictures");
  const std::string text = Slurp(path_);
  EXPECT_TRUE(text.starts_with("; shared\r\n[Fotos]\r\nf0=/pictures\r\n"));
  size_t lines = 0;
  for (size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos; pos += 2) ++lines;
  EXPECT_EQ(lines, size_t{3 + 2 * kKeys + 2});  // every key once, two sections added
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"korvani.ini"});
}

TEST_F(IniDurabilityTest, TheSizeCapHoldsOnBothSides) {
  constexpr size_t kCap = size_t{16} << 20;
  const std::string head = "[Timers]\r\nFotoBlijfTimer=7\r\n";
  // Comment lines pad the file to the size wanted.
  auto fileOf = [&](size_t size) {
    std::string text = head;
    const std::string line = ";" + std::string(97, 'p') + "\r\n";
    while (text.size() + line.size() <= size) text += line;
    text += std::string(size - text.size(), ';');
    return text;
  };

  const std::string atCap = fileOf(kCap);
  ASSERT_EQ(atCap.size(), kCap);
  Put(path_, atCap);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TIniFile(path_).ReadInteger("Timers", "FotoBlijfTimer", 5), 7);
  const double readMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // A write that keeps it within the cap goes through; one that takes it past
  // refuses, since the file could not be read back.
  EXPECT_EQ(WriteOutcome("Timers", "FotoBlijfTimer", "8"), "ok");
  EXPECT_EQ(Slurp(path_).size(), kCap);
  const std::string written = Slurp(path_);
  EXPECT_EQ(WriteOutcome("Timers", "FotoBlijfTimer", "12345"), "Unable to write to " + path_);
  EXPECT_TRUE(Slurp(path_) == written) << "the file changed";

  const std::string over = fileOf(kCap + 1);
  Put(path_, over);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(TIniFile(path_).ReadInteger("Timers", "FotoBlijfTimer", 5), 5);
  const double overMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  TStringList list;
  TIniFile(path_).ReadSectionValues("Timers", list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(WriteOutcome("Timers", "FotoBlijfTimer", "9"), "Unable to write to " + path_);
  EXPECT_TRUE(Slurp(path_) == over) << "the file changed";
  std::printf("a read of a 16 MiB settings file: %.1f ms; of one byte more: %.1f ms\n", readMs,
              overMs);
}

}  // namespace
