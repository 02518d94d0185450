// The show lock between processes: a forked child stands in for the running
// copy. Each test points XDG_RUNTIME_DIR, and the folder in which the
// per-user folder is made without it, at folders of its own, and starts
// with no display named, so a real show on this machine cannot interfere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/InstanceLock.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

void SetOrUnset(const char* name, const char* value) {
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

class ShowLock : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseShowLock();
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = old != nullptr;
    if (hadRuntime_) oldRuntime_ = old;
    std::string pattern = (fs::temp_directory_path() / "korvani-lk-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    shared_ = folder_ / "shared";
    fs::create_directory(shared_);
    chmod(shared_.c_str(), 01777);  // as /tmp is
    SetShowLockFallbackBase(shared_.string());
    fallback_ = (shared_ / ("korvani-" + std::to_string(getuid())) / "korvani-show.lock").string();
    runtime_ = folder_ / "runtime";
    fs::create_directory(runtime_);
    chmod(runtime_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    for (const char* name : kDisplayVariables) {
      const char* value = std::getenv(name);
      oldDisplay_.emplace_back(value != nullptr, value != nullptr ? value : "");
      unsetenv(name);
    }
  }
  void TearDown() override {
    ReleaseShowLock();
    SetShowLockFallbackBase("/tmp");
    if (hadRuntime_)
      setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    for (size_t i = 0; i < oldDisplay_.size(); ++i)
      SetOrUnset(kDisplayVariables[i],
                 oldDisplay_[i].first ? oldDisplay_[i].second.c_str() : nullptr);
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
  fs::path runtime_;
  fs::path shared_;
  std::string fallback_;  // the lock file in the per-user folder
  int toChild_ = -1;
  bool hadRuntime_ = false;
  std::string oldRuntime_;
  std::vector<std::pair<bool, std::string>> oldDisplay_;
};

}  // namespace

TEST_F(ShowLock, LivesInTheRuntimeFolderOrAPrivateFolderOfTheUser) {
  EXPECT_EQ(ShowLockPath(), (runtime_ / "korvani-show.lock").string());
  const fs::path open = folder_ / "open";
  fs::create_directory(open);
  chmod(open.c_str(), 0777);
  for (const std::string& runtime :
       {std::string("relative/dir"), (folder_ / "missing").string(), open.string()}) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(ShowLockPath(), fallback_) << runtime;
  }
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(ShowLockPath(), fallback_);
  ASSERT_TRUE(AcquireShowLock());
  EXPECT_EQ(ShowLockProblem(), "");
  struct stat st {};
  ASSERT_EQ(lstat(fs::path(fallback_).parent_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
  ASSERT_EQ(stat(fallback_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Another account plants a lock in a folder everybody may write to and holds
// it: that lock is never obeyed. A per-user folder planted by another account
// cannot be used; the start is refused with the reason.
TEST_F(ShowLock, ALockOrFolderOfAnotherUserIsNeverObeyed) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t kNobody = 65534;
  setenv("XDG_RUNTIME_DIR", shared_.c_str(), 1);
  const fs::path planted = shared_ / "korvani-show.lock";
  std::ofstream(planted) << "";
  ASSERT_EQ(chown(planted.c_str(), kNobody, kNobody), 0);
  const int held = open(planted.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  pid_t pid = fork();
  if (pid == 0) {  // the other account's process holding its lock
    flock(held, LOCK_EX);
    pause();
    _exit(0);
  }
  close(held);
  EXPECT_FALSE(ShowLockHeldByOther());
  EXPECT_TRUE(AcquireShowLock());
  EXPECT_EQ(ShowLockPath(), fallback_);
  ReleaseShowLock();
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);

  fs::remove_all(fs::path(fallback_).parent_path());
  const fs::path folder = fs::path(fallback_).parent_path();
  fs::create_directory(folder);
  chmod(folder.c_str(), 0700);
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  EXPECT_FALSE(ShowLockHeldByOther());
  EXPECT_FALSE(AcquireShowLock());
  EXPECT_EQ(ShowLockProblem(), "the lock folder " + folder.string() + " belongs to another user");
  ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
  chmod(folder.c_str(), 0777);
  EXPECT_FALSE(AcquireShowLock());
  EXPECT_EQ(ShowLockProblem(),
            "the lock folder " + folder.string() + " may be written by other users");

  // A lock file of another user inside the user's own folder is replaced.
  chmod(folder.c_str(), 0700);
  std::ofstream(fallback_) << "";
  ASSERT_EQ(chown(fallback_.c_str(), kNobody, kNobody), 0);
  EXPECT_TRUE(AcquireShowLock());
  struct stat st {};
  ASSERT_EQ(stat(fallback_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, getuid());
}

TEST_F(ShowLock, NobodyHoldsItBeforeTheFirstShow) {
  EXPECT_FALSE(ShowLockHeldByOther());
  EXPECT_FALSE(fs::exists(runtime_ / "korvani-show.lock"));  // testing creates nothing
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_FALSE(ShowLockHeldByOther());
  EXPECT_TRUE(fs::is_empty(shared_));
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

// Only the user (or root) can have put a link into the user's own folder:
// it is replaced by a lock file, and what it pointed to stays as it was.
TEST_F(ShowLock, ALinkInPlaceOfTheLockFileIsReplacedNotFollowed) {
  const fs::path target = folder_ / "target";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, runtime_ / "korvani-show.lock");
  EXPECT_FALSE(ShowLockHeldByOther());
  EXPECT_TRUE(AcquireShowLock());
  EXPECT_FALSE(fs::is_symlink(runtime_ / "korvani-show.lock"));
  EXPECT_EQ(fs::file_size(target), 4u);
}

// The display a show is per, and the lock file it takes there: the X
// display without its screen, the Wayland socket unless X is asked for.
TEST_F(ShowLock, OneLockPerDisplay) {
  const std::string runtimeSocket = (runtime_ / "wayland-1").string();
  const std::string longName = ":" + std::string(300, '9');
  const struct {
    const char* display;
    const char* wayland;
    const char* platform;
    std::string expected;
    std::string file;
  } cases[] = {
      {nullptr, nullptr, nullptr, "", "korvani-show.lock"},
      {":0", nullptr, nullptr, ":0", "korvani-show-:0.lock"},
      {":0.1", nullptr, "offscreen", ":0", "korvani-show-:0.lock"},
      {"unix:3.0", nullptr, nullptr, ":3", "korvani-show-:3.lock"},
      {"localhost:10.0", nullptr, nullptr, "localhost:10", "korvani-show-localhost:10.lock"},
      {":0", "wayland-1", nullptr, "wayland-1", "korvani-show-wayland-1.lock"},
      {":0", runtimeSocket.c_str(), nullptr, "wayland-1", "korvani-show-wayland-1.lock"},
      {":0", "/elsewhere/wayland-1", nullptr, "/elsewhere/wayland-1",
       "korvani-show-%2Felsewhere%2Fwayland-1.lock"},
      {":0", "wayland-1", "xcb", ":0", "korvani-show-:0.lock"},
      {nullptr, "wayland-1", "xcb", "wayland-1", "korvani-show-wayland-1.lock"},
      {longName.c_str(), nullptr, nullptr, longName, ""},
  };
  for (const auto& c : cases) {
    SetOrUnset("DISPLAY", c.display);
    SetOrUnset("WAYLAND_DISPLAY", c.wayland);
    SetOrUnset("QT_QPA_PLATFORM", c.platform);
    SCOPED_TRACE(std::string(c.display ? c.display : "-") + " " + (c.wayland ? c.wayland : "-") +
                 " " + (c.platform ? c.platform : "-"));
    EXPECT_EQ(ShowLockDisplay(), c.expected);
    const std::string file = fs::path(ShowLockPath()).filename().string();
    if (!c.file.empty())
      EXPECT_EQ(file, c.file);
    else
      EXPECT_LT(file.size(), 160u);  // a name too long for a file is cut short
    EXPECT_EQ(ShowRunningMessage(), "korvani: a show is already running" +
                                        (c.expected.empty() ? "" : " on display " + c.expected));
  }
}

// A show on one display does not stop one on another; on its own display,
// named with or without the screen number, it does.
TEST_F(ShowLock, AShowOnAnotherDisplayDoesNotCount) {
  setenv("DISPLAY", ":5", 1);
  bool childGotIt = false;
  pid_t pid = StartHolder(childGotIt);
  ASSERT_TRUE(childGotIt);
  setenv("DISPLAY", ":6", 1);
  EXPECT_FALSE(ShowLockHeldByOther());
  EXPECT_TRUE(AcquireShowLock());
  ReleaseShowLock();
  setenv("DISPLAY", ":5.0", 1);
  EXPECT_TRUE(ShowLockHeldByOther());
  EXPECT_FALSE(AcquireShowLock());
  EndHolder(pid);
  EXPECT_TRUE(AcquireShowLock());
}
