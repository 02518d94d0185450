// The show lock on flock(2): the kernel drops it when the holder dies, so a
// crashed show never blocks the next start. The file is opened without
// following links and must belong to the user, so that another account
// cannot plant a file in /tmp that stops or redirects the show.
#include "platform/os/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

int g_lockFd = -1;

// Opens the lock file, or -1 when it cannot be used safely.
int OpenLockFile(bool create) {
  const std::string path = ShowLockPath();
  int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  if (create) flags |= O_CREAT;
  int fd = open(path.c_str(), flags, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string ShowLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    struct stat st {};
    if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return std::string(runtime) + "/korvani-show.lock";
  }
  return "/tmp/korvani-show-" + std::to_string(getuid()) + ".lock";
}

bool AcquireShowLock() {
  if (g_lockFd >= 0) return true;
  int fd = OpenLockFile(true);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  g_lockFd = fd;
  return true;
}

void ReleaseShowLock() {
  if (g_lockFd < 0) return;
  close(g_lockFd);  // closing the only descriptor drops the lock
  g_lockFd = -1;
}

bool ShowLockHeldByOther() {
  if (g_lockFd >= 0) return false;
  int fd = OpenLockFile(false);
  if (fd < 0) return false;  // no file: nobody has ever held it
  bool held = false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    held = errno == EWOULDBLOCK;
  else
    flock(fd, LOCK_UN);
  close(fd);
  return held;
}
