// The show lock on flock(2): the kernel drops it when the holder dies, so a
// crashed show never blocks the next start. Folder and file are opened
// without following links and must belong to the user; a folder others may
// write to is not used, so that another account cannot plant a file that
// stops or redirects the show.
#include "platform/os/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kLockStem = "korvani-show";

int g_lockFd = -1;
std::string g_problem;
std::string g_fallbackBase = "/tmp";

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// host:number[.screen] without the screen, which is the same server.
std::string XDisplayName(std::string display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return display;
  const size_t dot = display.find('.', colon);
  if (dot != std::string::npos) display.erase(dot);
  if (display.compare(0, colon, "unix") == 0) display.erase(0, colon);
  return display;
}

// The display as part of a file name: letters, digits and "._:-" as they
// are, every other byte as %XX; a name too long for a file by a hash of it.
std::string LockFileName(const std::string& display) {
  if (display.empty()) return std::string(kLockStem) + ".lock";
  std::string safe;
  for (const unsigned char c : display) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == ':' || c == '-') {
      safe += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      safe += hex;
    }
  }
  if (safe.size() > 128) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a: the same name gives the same file
    for (const unsigned char c : display) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    safe = hex;
  }
  return std::string(kLockStem) + "-" + safe + ".lock";
}

std::string LockName() { return LockFileName(ShowLockDisplay()); }

// A folder of the user's own that nobody else may add files to.
bool PrivateFolder(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0;
}

bool UsableRuntimeFolder(std::string& folder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat st {};
  if (stat(runtime, &st) != 0 || !PrivateFolder(st)) return false;
  folder = runtime;
  return true;
}

std::string FallbackFolder() { return g_fallbackBase + "/korvani-" + std::to_string(getuid()); }

std::string LockFolder() {
  std::string folder;
  return UsableRuntimeFolder(folder) ? folder : FallbackFolder();
}

// The lock folder opened, made first when create is set; -1 when it is
// missing or not the user's own (then problem says so).
int OpenLockFolder(bool create, std::string& problem) {
  const std::string folder = LockFolder();
  if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = "cannot make the lock folder " + folder + ": " + std::strerror(errno);
    return -1;
  }
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT || create)
      problem = "cannot open the lock folder " + folder + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !PrivateFolder(st)) {
    problem = st.st_uid != getuid()
                  ? "the lock folder " + folder + " belongs to another user"
                  : "the lock folder " + folder + " may be written by other users";
    close(fd);
    return -1;
  }
  return fd;
}

// The lock file in the folder, or -1. A file that is not the user's own
// regular file is no lock of ours: with create set it is replaced (only the
// user can have put it into a private folder, or root), otherwise ignored.
int OpenLockFile(int folder, bool create) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd =
        openat(folder, LockName().c_str(),
               O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0), 0600);
    if (fd < 0 && errno != ELOOP) return -1;
    if (fd >= 0) {
      struct stat st {};
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid()) return fd;
      close(fd);
    }
    if (!create || unlinkat(folder, LockName().c_str(), 0) != 0) return -1;
  }
  return -1;
}

}  // namespace

std::string ShowLockDisplay() {
  std::string wayland = Env("WAYLAND_DISPLAY");
  const std::string x = Env("DISPLAY");
  const bool xAskedFor = StartsWith(Env("QT_QPA_PLATFORM"), "xcb");
  if (!wayland.empty() && !(xAskedFor && !x.empty())) {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime.empty() && StartsWith(wayland, (runtime + "/").c_str()) &&
        wayland.find('/', runtime.size() + 1) == std::string::npos)
      wayland.erase(0, runtime.size() + 1);
    return wayland;
  }
  return x.empty() ? std::string() : XDisplayName(x);
}

std::string ShowLockPath() { return LockFolder() + "/" + LockName(); }

void SetShowLockFallbackBase(const std::string& folder) { g_fallbackBase = folder; }

const std::string& ShowLockProblem() { return g_problem; }

bool AcquireShowLock() {
  g_problem.clear();
  if (g_lockFd >= 0) return true;
  const int folder = OpenLockFolder(true, g_problem);
  if (folder < 0) return false;
  const int fd = OpenLockFile(folder, true);
  if (fd < 0)
    g_problem = "cannot make the lock file " + ShowLockPath() + ": " + std::strerror(errno);
  close(folder);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK)
      g_problem = "cannot lock " + ShowLockPath() + ": " + std::strerror(errno);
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
  std::string ignored;
  const int folder = OpenLockFolder(false, ignored);
  if (folder < 0) return false;  // no folder of ours: no copy of ours holds a lock
  const int fd = OpenLockFile(folder, false);
  close(folder);
  if (fd < 0) return false;  // no file: nobody has ever held it
  bool held = false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    held = errno == EWOULDBLOCK;
  else
    flock(fd, LOCK_UN);
  close(fd);
  return held;
}
