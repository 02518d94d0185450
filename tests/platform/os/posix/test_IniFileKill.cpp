// A settings writer killed at any moment: a child process makes a sequence of
// 1,000 TIniFile writes, each flipping one of a set of keys between a short and
// a long value, and is killed with SIGKILL at seeded random points and started
// again where it stopped. After every kill the file must read whole: every key
// holds the value it had before the interrupted write or after it, the lines
// the writer does not own are untouched, and no key line is lost or doubled;
// at the end no temporary file of a killed writer is left.
//
// The short form (run by ctest) kills the writer about 50 times over one
// sequence. KORVANI_LONG_TESTS=1 in the environment runs 20 sequences, about
// 1,000 kills.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/IniFile.h"
#include "support/Fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWrites = 1000;
constexpr int kKeys = 8;
constexpr unsigned kSeed = 20261222;

std::string Section(int key) { return key % 2 == 0 ? "Fotos" : "Timers"; }
std::string Name(int key) { return "key" + std::to_string(key); }
// The two values a key alternates between; the long one moves every later
// line of the file when it comes or goes.
std::string Value(int key, bool flipped) {
  return flipped ? std::string(150 + 10 * key, static_cast<char>('a' + key))
                 : "short" + std::to_string(key);
}
// Write i flips key i % kKeys; a key's value after n writes follows from how
// many of them were its own.
int KeyOfWrite(int i) { return i % kKeys; }
bool FlippedAfter(int key, int writes) {
  const int own = writes > key ? (writes - key + kKeys - 1) / kKeys : 0;
  return own % 2 == 1;
}

using fixtures::Slurp;

bool LongTests() {
  const char* v = std::getenv("KORVANI_LONG_TESTS");
  return v != nullptr && std::string(v) == "1";
}

// A process kill leaves the file system as it is, whatever it is backed by;
// memory-backed storage keeps a thousand flushed writes quick.
std::string ScratchFolder() {
  const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : ::testing::TempDir();
  std::string tmpl = base + "korvani-kill-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) return "";
  return tmpl;
}

// Runs writes first..kWrites-1 in a child that reports the index of each
// write and waits for the go-ahead before starting it, so that it is never
// more than one write ahead of the test, however loaded the machine is.
// Returns the child, the read end of its reports and the write end of the
// go-aheads.
pid_t StartWriter(const std::string& path, int first, int& reports, int& goAhead) {
  int up[2], down[2];
  if (::pipe(up) != 0) return -1;
  if (::pipe(down) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(up[0]);
    ::close(down[1]);
    TIniFile ini(path);
    for (int i = first; i < kWrites; ++i) {
      if (::write(up[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(3);
      char go;
      if (::read(down[0], &go, 1) != 1) ::_exit(4);
      const int key = KeyOfWrite(i);
      try {
        ini.WriteString(Section(key), Name(key), Value(key, FlippedAfter(key, i + 1)));
      } catch (const EKorvani&) {
        ::_exit(2);
      }
    }
    ::_exit(0);
  }
  ::close(up[1]);
  ::close(down[0]);
  reports = up[0];
  goAhead = down[1];
  return pid;
}

bool ReadReport(int fd, int& index) {
  size_t got = 0;
  char* p = reinterpret_cast<char*>(&index);
  while (got < sizeof index) {
    const ssize_t n = ::read(fd, p + got, sizeof index - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

class IniFileKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ScratchFolder();
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/korvani.ini";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The file every sequence starts from: the keys at their short values among
  // lines that no write may touch.
  void WriteStart() {
    std::string text = "; kept comment\r\n[Fotos]\r\nuntouched=1\r\n";
    for (int k = 0; k < kKeys; k += 2) text += Name(k) + "=" + Value(k, false) + "\r\n";
    text += "\r\n[Timers]\r\n";
    for (int k = 1; k < kKeys; k += 2) text += Name(k) + "=" + Value(k, false) + "\r\n";
    text += "[Other]\r\nkey0=elsewhere\r\n";
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
  }

  // The file as it must be after `done` writes, or after one more when the
  // write numbered `done` was under way.
  void CheckFile(int done) {
    const std::string text = Slurp(path_);
    ASSERT_EQ(text.rfind("; kept comment\r\n[Fotos]\r\nuntouched=1\r\n", 0), 0u) << text;
    ASSERT_NE(text.find("\r\n[Other]\r\nkey0=elsewhere\r\n"), std::string::npos) << text;
    size_t lines = 0;
    for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2))
      ++lines;
    ASSERT_EQ(lines, 7u + kKeys) << text;

    TIniFile ini(path_);
    for (int k = 0; k < kKeys; ++k) {
      const std::string got = ini.ReadString(Section(k), Name(k), "absent");
      const std::string before = Value(k, FlippedAfter(k, done));
      if (got == before) continue;
      // Only the key of the interrupted write may have moved on.
      ASSERT_LT(done, kWrites) << Name(k);
      ASSERT_EQ(k, KeyOfWrite(done)) << Name(k) << " = " << got;
      ASSERT_EQ(got, Value(k, FlippedAfter(k, done + 1))) << Name(k);
    }
    ASSERT_EQ(ini.ReadString("Fotos", "untouched", ""), "1");
    ASSERT_EQ(ini.ReadString("Other", "key0", ""), "elsewhere");
  }

  std::string dir_;
  std::string path_;
};

TEST_F(IniFileKillTest, EveryKillLeavesOldOrNewValues) {
  const int sequences = LongTests() ? 20 : 1;
  std::mt19937 random(kSeed);
  int kills = 0;
  for (int s = 0; s < sequences; ++s) {
    WriteStart();
    int done = 0;  // writes known complete
    while (done < kWrites) {
      SCOPED_TRACE("sequence " + std::to_string(s) + ", after write " + std::to_string(done));
      // The kill comes once the writer reports a write 0..39 ahead, after a
      // random amount of work that spreads it over that write's steps.
      const int target = done + static_cast<int>(random() % 40);
      const unsigned spin = random() % 20000;
      int reports = -1, goAhead = -1;
      const pid_t pid = StartWriter(path_, done, reports, goAhead);
      ASSERT_GT(pid, 0);
      int last = done;
      int index = done;
      bool killed = false;
      while (ReadReport(reports, index)) {
        last = index;
        [[maybe_unused]] const ssize_t sent = ::write(goAhead, "g", 1);
        if (index >= target) {
          for (unsigned i = 0; i < spin; ++i) asm volatile("" ::: "memory");
          ::kill(pid, SIGKILL);
          killed = true;
          break;
        }
      }
      while (ReadReport(reports, index)) last = index;  // a report sent before the kill landed
      ::close(reports);
      ::close(goAhead);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      if (WIFEXITED(status)) {
        // Finished before the kill, or between its last report and the kill.
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer failed to write";
        CheckFile(kWrites);
        done = kWrites;
        continue;
      }
      ASSERT_TRUE(killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      ++kills;
      CheckFile(last);
      if (HasFatalFailure()) return;
      // Where the next writer starts: after the interrupted write if it landed.
      const int key = KeyOfWrite(last);
      const bool landed = TIniFile(path_).ReadString(Section(key), Name(key), "") ==
                          Value(key, FlippedAfter(key, last + 1));
      done = landed ? last + 1 : last;
    }
    CheckFile(kWrites);
    if (HasFatalFailure()) return;
    // A kill between a temporary file and its rename leaves the file; the
    // next writer removes it, so none outlives the sequence.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"korvani.ini"});
  }
  EXPECT_GE(kills, sequences * 25);
  RecordProperty("kills", kills);
}

}  // namespace
