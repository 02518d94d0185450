// The settings file on what only POSIX systems have: file modes and
// owners, links, FIFOs, file-size limits, flock held by another process, and
// several processes writing at once. Where the tests run as root, cases of
// permissions run in a child that has become an ordinary user.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/IniFixtures.h"

namespace fs = std::filesystem;
using fixtures::Put;
using fixtures::Slurp;

namespace {

constexpr uid_t kNobody = 65534;

class IniFilePosix : public ini::IniFileTest {
 protected:
  // When the tests run as root, permissions mean nothing; such cases run in a
  // child that has become an ordinary user. The folder and the given files are
  // handed to that user first.
  void HandOver(const std::vector<std::string>& paths) const {
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
    for (const std::string& p : paths) ASSERT_EQ(::lchown(p.c_str(), kNobody, kNobody), 0);
  }

  // Runs fn in a forked child (unprivileged when we are root) and returns its
  // result text; gtest assertions stay in the parent.
  static std::string InChild(const std::function<std::string()>& fn) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      std::string result;
      if (::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        result = "could not drop privileges";
      } else {
        try {
          result = fn();
        } catch (const std::exception& e) {
          result = std::string("raised: ") + e.what();
        }
      }
      [[maybe_unused]] const ssize_t n = ::write(fds[1], result.data(), result.size());
      ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
      out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
  }
};

}  // namespace

TEST_F(IniFilePosix, UnreadableFileGivesDefaults) {
  Put(path_, "[S]\nk=v\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0), 0);
  HandOver({path_});
  EXPECT_EQ(InChild([&] { return TIniFile(path_).ReadString("S", "k", "def"); }), "def");
}

TEST_F(IniFilePosix, FailedWritesRaiseTheMessageAndLeaveNothing) {
  const std::string missingFolder = dir_ + "/nowhere/korvani.ini";
  EXPECT_EQ(WriteOutcome(missingFolder, "S", "k", "v"),
            "raised: Unable to write to " + missingFolder);
  const std::string folder = dir_ + "/folder.ini";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(WriteOutcome(folder, "S", "k", "v"), "raised: Unable to write to " + folder);
  const std::string fifo = dir_ + "/fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(WriteOutcome(fifo, "S", "k", "v"), "raised: Unable to write to " + fifo);
  const std::string loop = dir_ + "/loop.ini";
  ASSERT_EQ(::symlink("loop.ini", loop.c_str()), 0);
  EXPECT_EQ(WriteOutcome(loop, "S", "k", "v"), "raised: Unable to write to " + loop);
  EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"fifo.ini", "folder.ini", "loop.ini"}));
  EXPECT_TRUE(fs::is_empty(folder));
}

// A read-only file: the write fails with the message, the old file is left
// byte for byte and nothing else appears in the folder.
TEST_F(IniFilePosix, ReadOnlyFileFailsAndLeavesTheFileAsItWas) {
  struct Case {
    mode_t folder;
    const char* what;
  };
  const Case cases[] = {{0555, "read-only file in a read-only folder"},
                        {0755, "read-only file in a writable folder"}};
  const std::string text = "; keep\r\n[S]\r\nk=old\r\n";
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    if (fs::exists(path_)) {
      ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    }
    Put(path_, text);
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    HandOver({path_});
    ASSERT_EQ(::chmod(dir_.c_str(), c.folder), 0);
    EXPECT_EQ(InChild([&] { return WriteOutcome(path_, "S", "k", "a new and longer value"); }),
              "raised: Unable to write to " + path_)
        << c.what;
    EXPECT_EQ(Slurp(path_), text) << c.what;
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"korvani.ini"}) << c.what;
  }
}

// A writable file in a folder that takes no new file (a screen saver in a
// system folder with its settings beside it) is written in place: the whole
// new text, same file, nothing beside it. A writable folder keeps the
// replace by rename.
TEST_F(IniFilePosix, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
  const std::string text = "; keep\r\n[S]\r\nk=old\r\nj=2\r\n";
  Put(path_, text);
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  HandOver({path_});
  struct stat before, after;
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  EXPECT_EQ(InChild([&] {
              TIniFile ini(path_);
              ini.WriteString("S", "k", "a new and longer value");
              const std::string longer = ini.ReadString("S", "k", "");
              ini.WriteString("S", "k", "s");  // shorter: the rest is cut off
              ini.WriteString("T", "n", "1");
              return longer + "|" + ini.ReadString("S", "k", "") + "|" +
                     ini.ReadString("S", "j", "");
            }),
            "a new and longer value|s|2");
  EXPECT_EQ(Slurp(path_), "; keep\r\n[S]\r\nk=s\r\nj=2\r\n[T]\r\nn=1\r\n");
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"korvani.ini"});
  // A file that is not there cannot be made in such a folder.
  EXPECT_EQ(InChild([&] { return WriteOutcome(dir_ + "/new.ini", "S", "k", "v"); }),
            "raised: Unable to write to " + dir_ + "/new.ini");

  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  EXPECT_EQ(InChild([&] { return WriteOutcome(path_, "S", "k", "v"); }), "ok");
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
}

TEST_F(IniFilePosix, FileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
  const std::string text = "[S]\r\nk=old\r\n";
  Put(path_, text);
  HandOver({path_});
  for (bool folderWritable : {true, false}) {
    ASSERT_EQ(::chmod(dir_.c_str(), folderWritable ? 0755 : 0555), 0);
    EXPECT_EQ(InChild([&] {
                const rlimit limit{100, 100};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
                return WriteOutcome(path_, "S", "k", std::string(500, 'x'));
              }),
              "raised: Unable to write to " + path_)
        << folderWritable;
    EXPECT_EQ(Slurp(path_), text) << folderWritable;
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"korvani.ini"}) << folderWritable;
  }
}

TEST_F(IniFilePosix, WritesGoThroughLinksAndKeepTheFileMode) {
  ASSERT_EQ(::mkdir((dir_ + "/real").c_str(), 0755), 0);
  const std::string target = dir_ + "/real/settings.ini";
  Put(target, "[S]\nk=old\n");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(::symlink("real/settings.ini", path_.c_str()), 0);  // relative to the link's folder
  const std::string second = dir_ + "/second.ini";
  ASSERT_EQ(::symlink(path_.c_str(), second.c_str()), 0);  // a link to the link

  TIniFile(second).WriteString("S", "k", "new");
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_TRUE(fs::is_symlink(second));
  EXPECT_EQ(Slurp(target), "[S]\nk=new\n");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderEntries(dir_ + "/real"), std::vector<std::string>{"settings.ini"});

  // A link whose target does not exist yet gets its target created.
  const std::string dangling = dir_ + "/dangling.ini";
  ASSERT_EQ(::symlink("real/new.ini", dangling.c_str()), 0);
  TIniFile(dangling).WriteString("S", "k", "v");
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(Slurp(dir_ + "/real/new.ini"), "[S]\r\nk=v\r\n");
}

// Another process (a backup tool, a stuck copy) holding the file's lock
// makes a write fail after a bounded wait instead of freezing the show; a
// lock held briefly is waited for.
TEST_F(IniFilePosix, AWriteWaitsForAnotherProcesssLockOnlySoLong) {
  const std::string text = "[S]\r\nk=old\r\n";
  for (const std::string& locked :
       {path_, dir_}) {  // the file, or the folder of a file not made yet
    Put(path_, text);
    const std::string target = locked == path_ ? path_ : dir_ + "/new.ini";
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      const int fd = ::open(locked.c_str(), O_RDONLY);
      char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      struct pollfd p {
        release[0], POLLIN, 0
      };
      ::poll(&p, 1, 10000);  // held until told, or for ten seconds at most
      ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    SetIniLockWait(std::chrono::milliseconds(200));
    EXPECT_EQ(WriteOutcome(target, "S", "k", "new"), "raised: Unable to write to " + target)
        << locked;
    EXPECT_EQ(Slurp(path_), text);
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"korvani.ini"});

    // Released while a write waits: that write goes through.
    SetIniLockWait(std::chrono::milliseconds(10000));
    std::thread releaser([&] {
      ::usleep(50000);
      [[maybe_unused]] const ssize_t n = ::write(release[1], "x", 1);
    });
    EXPECT_EQ(WriteOutcome(target, "S", "k", "new"), "ok") << locked;
    releaser.join();
    SetIniLockWait(std::chrono::milliseconds(2000));
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
    EXPECT_EQ(TIniFile(target).ReadString("S", "k", ""), "new");
    if (target != path_) fs::remove(target);
  }
}

// A write killed before its rename leaves its temporary file; the next write
// removes those of its own settings file whose process is gone, and nothing
// else.
TEST_F(IniFilePosix, TheNextWriteRemovesTemporaryFilesOfProcessesThatAreGone) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(::getppid());
  const std::vector<std::string> stale = {".korvani.ini." + dead + ".0.tmp",
                                          ".korvani.ini." + dead + ".17.tmp"};
  const std::vector<std::string> kept = {
      ".korvani.ini." + alive + ".0.tmp",  // its process runs: it may be writing
      ".other.ini." + dead + ".0.tmp",     // another settings file's
      ".korvani.ini." + dead + ".x.tmp",   // not our pattern
      ".korvani.ini." + dead + ".0.tmp.keep", "korvani.ini." + dead + ".0.tmp",
  };
  for (const std::string& name : stale) Put(dir_ + "/" + name, std::string(1000, 'x'));
  for (const std::string& name : kept) Put(dir_ + "/" + name, "x");
  ASSERT_EQ(::symlink("korvani.ini", (dir_ + "/.korvani.ini." + dead + ".1.tmp").c_str()), 0);
  TIniFile(path_).WriteString("S", "k", "v");
  std::vector<std::string> expected = kept;
  expected.push_back(".korvani.ini." + dead + ".1.tmp");  // a link is not a file of ours
  expected.push_back("korvani.ini");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries(dir_), expected);
}

TEST_F(IniFilePosix, ConcurrentWritersFromSeveralProcessesLoseNoKey) {
  constexpr int kChildren = 8;
  constexpr int kRounds = 50;
  // No file at first: the first writers meet on the folder's lock, later ones
  // on the file's.
  std::vector<pid_t> pids;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = 0;
      try {
        for (int r = 0; r < kRounds; ++r) {
          TIniFile ini(path_);
          ini.WriteString("Shared", "c" + std::to_string(c) + "k" + std::to_string(r),
                          std::to_string(r));
          ini.WriteInteger("Child" + std::to_string(c), "round", r);
        }
      } catch (...) {
        rc = 1;
      }
      ::_exit(rc);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const TIniFile ini(path_);
  for (int c = 0; c < kChildren; ++c) {
    for (int r = 0; r < kRounds; ++r)
      EXPECT_EQ(ini.ReadString("Shared", "c" + std::to_string(c) + "k" + std::to_string(r), ""),
                std::to_string(r));
    EXPECT_EQ(ini.ReadInteger("Child" + std::to_string(c), "round", -1), kRounds - 1);
  }
  // Well formed: every line whole, each section once, nothing else.
  const std::string text = Slurp(path_);
  ASSERT_TRUE(text.ends_with("\r\n"));
  std::vector<std::string> sections;
  size_t lines = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t eol = text.find("\r\n", pos);
    ASSERT_NE(eol, std::string::npos);
    const std::string line = text.substr(pos, eol - pos);
    pos = eol + 2;
    ++lines;
    ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos);
    if (line.starts_with("[")) {
      ASSERT_TRUE(line.ends_with("]")) << line;
      EXPECT_EQ(std::count(sections.begin(), sections.end(), line), 0) << line;
      sections.push_back(line);
    } else {
      ASSERT_NE(line.find('='), std::string::npos) << line;
    }
  }
  EXPECT_EQ(sections.size(), size_t{kChildren + 1});
  EXPECT_EQ(lines, size_t{1 + kChildren * kRounds + kChildren * 2});
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"korvani.ini"});
}
