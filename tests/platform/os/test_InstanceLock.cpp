// The show lock between processes: a forked child stands in for the running
// copy. Each test points XDG_RUNTIME_DIR at its own folder, so a real show
// on this machine cannot interfere.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/InstanceLock.h"

namespace fs = std::filesystem;

namespace {

class ShowLock : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseShowLock();
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = old != nullptr;
    if (hadRuntime_) oldRuntime_ = old;
    std::string pattern = (fs::temp_directory_path() / "korvani-lk-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    ReleaseShowLock();
    if (hadRuntime_)
      setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // A child that takes the lock, reports whether it got it, and then waits
  // until it is told to end or is killed.
  pid_t StartHolder(bool& gotLock) {
    int up[2], down[2];
    EXPECT_EQ(pipe(up), 0);
    EXPECT_EQ(pipe(down), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(up[0]);
      close(down[1]);
      char got = AcquireShowLock() ? 1 : 0;
      if (write(up[1], &got, 1) != 1) _exit(2);
      char go;
      ssize_t n = read(down[0], &go, 1);
      _exit(n == 1 ? 0 : 1);
    }
    close(up[1]);
    close(down[0]);
    toChild_ = down[1];
    char got = 0;
    EXPECT_EQ(read(up[0], &got, 1), 1);
    close(up[0]);
    gotLock = got == 1;
    return pid;
  }
  void EndHolder(pid_t pid) {
    char go = 1;
    EXPECT_EQ(write(toChild_, &go, 1), 1);
    close(toChild_);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  fs::path folder_;
  int toChild_ = -1;
  bool hadRuntime_ = false;
  std::string oldRuntime_;
};

}  // namespace

TEST_F(ShowLock, LivesInTheRuntimeFolder) {
  EXPECT_EQ(ShowLockPath(), (folder_ / "korvani-show.lock").string());
  const std::string fallback = "/tmp/korvani-show-" + std::to_string(getuid()) + ".lock";
  setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  EXPECT_EQ(ShowLockPath(), fallback);
  setenv("XDG_RUNTIME_DIR", (folder_ / "missing").c_str(), 1);
  EXPECT_EQ(ShowLockPath(), fallback);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(ShowLockPath(), fallback);
}

TEST_F(ShowLock, NobodyHoldsItBeforeTheFirstShow) {
  EXPECT_FALSE(ShowLockHeldByOther());
  EXPECT_FALSE(fs::exists(folder_ / "korvani-show.lock"));  // testing creates nothing
}

TEST_F(ShowLock, ARunningCopyIsSeenUntilItEnds) {
  bool childGotIt = false;
  pid_t pid = StartHolder(childGotIt);
  ASSERT_TRUE(childGotIt);
  EXPECT_TRUE(ShowLockHeldByOther());
  EXPECT_TRUE(ShowLockHeldByOther());  // testing did not take it
  EXPECT_FALSE(AcquireShowLock());
  EndHolder(pid);
  EXPECT_FALSE(ShowLockHeldByOther());
  EXPECT_TRUE(AcquireShowLock());
}

TEST_F(ShowLock, AKilledCopyLeavesNoLock) {
  bool childGotIt = false;
  pid_t pid = StartHolder(childGotIt);
  ASSERT_TRUE(childGotIt);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(toChild_);
  EXPECT_FALSE(ShowLockHeldByOther());
}

TEST_F(ShowLock, TheHolderIsNotAnOtherAndBlocksLaterCopies) {
  ASSERT_TRUE(AcquireShowLock());
  EXPECT_TRUE(AcquireShowLock());  // taking it twice is harmless
  EXPECT_FALSE(ShowLockHeldByOther());
  struct stat st {};
  ASSERT_EQ(stat(ShowLockPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A forked child shares the lock's descriptor: giving the lock up there
  // must close the child's copy only, not unlock the show's lock.
  pid_t pid = fork();
  if (pid == 0) {
    ReleaseShowLock();  // the child's copy of the descriptor
    _exit(ShowLockHeldByOther() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ReleaseShowLock();
  bool childGotIt = false;
  pid = StartHolder(childGotIt);
  EXPECT_TRUE(childGotIt);
  EndHolder(pid);
}

TEST_F(ShowLock, ALinkInPlaceOfTheLockFileIsRefused) {
  const fs::path target = folder_ / "target";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, folder_ / "korvani-show.lock");
  EXPECT_FALSE(AcquireShowLock());
  EXPECT_FALSE(ShowLockHeldByOther());
  EXPECT_EQ(fs::file_size(target), 4u);
}
