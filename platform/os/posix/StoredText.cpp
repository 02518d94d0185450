// The settings file on a POSIX file system. A write reads the file under an
// exclusive flock, puts the new text in a temporary file beside it, flushes
// that to disk and renames it over the old one, so that a reader sees the old
// or the new file whole; where the folder takes no new file, a writable file
// is rewritten in place instead.
#include "platform/os/StoredText.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <string_view>
#include <thread>
#include <vector>

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool ReadAll(int fd, std::string& out) {
  out.clear();
  char buf[65536];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
    offset += n;
  }
}

bool WriteAll(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
  return true;
}

TFileStamp StampOf(const struct stat& st) {
  const auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
  return TFileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                    static_cast<int64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

// A later change of a file shows in its times only once the clock that stamps
// them has moved past the file's last change; until then a change in place of
// the same size could pass for the same file, so such a reading is not kept.
// File systems that stamp whole seconds get two of them.
bool Settled(const struct stat& st) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  timespec changed = st.st_ctim;
  if (changed.tv_nsec == 0) changed.tv_sec += 2;
  return changed.tv_sec < now.tv_sec ||
         (changed.tv_sec == now.tv_sec && changed.tv_nsec < now.tv_nsec);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a write must replace: a link (or a chain of them) is followed to
// its target, which may not exist yet, so that the link itself stays.
bool FollowLinks(const std::string& path, std::string& target) {
  std::string cur = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = cur;
      return true;
    }
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = ::readlink(cur.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return false;
    const std::string link(buf.data(), static_cast<size_t>(n));
    cur = link[0] == '/' ? link : FolderOf(cur) + "/" + link;
  }
  return false;  // a loop of links
}

// A file-size limit must fail the write, not kill the process with SIGXFSZ.
class FileSizeSignalGuard {
 public:
  FileSizeSignalGuard() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    changed_ = ::sigaction(SIGXFSZ, nullptr, &old_) == 0 && old_.sa_handler == SIG_DFL &&
               ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
  }
  FileSizeSignalGuard(const FileSizeSignalGuard&) = delete;
  FileSizeSignalGuard& operator=(const FileSizeSignalGuard&) = delete;
  ~FileSizeSignalGuard() {
    if (changed_) ::sigaction(SIGXFSZ, &old_, nullptr);
  }

 private:
  struct sigaction old_ {};
  bool changed_ = false;
};

// Writers are serialised by an exclusive flock: on the file itself when it
// exists, else on its folder. No lock file is needed (that would need a
// writable folder, which the in-place write does without), and a lock dies
// with its process. Because a write renames a new file over the old one, a
// writer that waited on the old file finds the path now names another file
// and locks again; one that waited on the folder finds the file created and
// moves to the file's lock. Readers take no lock: they see the old or the new
// file whole (but for an in-place write). The wait for a lock is bounded: a
// backup tool or a stuck copy holding one must not freeze the show.
std::atomic<int64_t> g_lockWaitMs{2000};

struct LockedFile {
  Fd lock;
  bool exists = false;
  struct stat st {};
  std::string text;
};

using Clock = std::chrono::steady_clock;

bool LockBefore(int fd, Clock::time_point deadline) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool LockAndLoad(const std::string& target, uint64_t maxBytes, LockedFile& out) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(g_lockWaitMs.load());
  for (int attempt = 0; attempt < 10000; ++attempt) {
    Fd fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.ok()) {
      struct stat st, now;
      if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
          static_cast<uint64_t>(st.st_size) > maxBytes)
        return false;
      if (!LockBefore(fd.get(), deadline)) return false;
      if (::stat(target.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
        continue;  // replaced while we waited
      if (!ReadAll(fd.get(), out.text)) return false;
      out.exists = true;
      out.st = st;
      out.lock.Reset(fd.Release());
      return true;
    }
    if (errno != ENOENT) return false;  // a file that cannot be read cannot be edited safely
    Fd dir(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) {
      if (!LockBefore(dir.get(), deadline)) return false;
    } else if (errno == ENOENT || errno == ENOTDIR) {
      return false;
    }
    // A folder we may not list goes unlocked; creating the file decides then.
    struct stat now;
    if (::lstat(target.c_str(), &now) == 0) continue;  // created meanwhile
    out.exists = false;
    out.text.clear();
    out.lock.Reset(dir.Release());
    return true;
  }
  return false;
}

// The temporary file of a write: ".<name>.<pid>.<counter>.tmp" beside the
// settings file.
std::string TemporaryName(const std::string& base, pid_t pid, unsigned counter) {
  return "." + base + "." + std::to_string(pid) + "." + std::to_string(counter) + ".tmp";
}

// The process id in a temporary file's name of ours for that settings file,
// or 0 when the name is no such name.
pid_t TemporaryOwner(std::string_view name, const std::string& base) {
  const std::string head = "." + base + ".";
  if (!name.starts_with(head) || !name.ends_with(".tmp")) return 0;
  name = name.substr(head.size(), name.size() - head.size() - 4);
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return 0;
  const std::string_view pid = name.substr(0, dot), counter = name.substr(dot + 1);
  const auto digits = [](std::string_view d) {
    return d.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(pid) || !digits(counter) || pid.size() > 9) return 0;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

// A write killed between creating its temporary file and the rename leaves
// that file behind. The next write, holding the lock, removes those of its
// own settings file whose process no longer runs (a process that runs may be
// writing; a reused id only delays the removal). Only the user's own regular
// files go.
void RemoveStaleTemporaries(const std::string& folder, const std::string& base) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const pid_t pid = TemporaryOwner(e->d_name, base);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    ::unlinkat(dirFd, e->d_name, 0);
  }
  ::closedir(dir);
}

enum class Replace { Done, NoTemporaryFile, Failed };

Replace ReplaceByRename(const std::string& target, const LockedFile& file,
                        const std::string& text) {
  const std::string folder = FolderOf(target);
  const size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  RemoveStaleTemporaries(folder, base);
  static unsigned counter = 0;
  std::string temp;
  Fd fd;
  for (int tries = 0; tries < 100 && !fd.ok(); ++tries) {
    temp = folder + "/" + TemporaryName(base, ::getpid(), counter++);
    fd.Reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.ok() && errno != EEXIST)
      return errno == EACCES || errno == EPERM ? Replace::NoTemporaryFile : Replace::Failed;
  }
  if (!fd.ok()) return Replace::Failed;
  bool ok = true;
  if (file.exists) {
    ok = ::fchmod(fd.get(), file.st.st_mode & 07777) == 0;
    if (ok && (file.st.st_uid != ::geteuid() || file.st.st_gid != ::getegid())) {
      // Best effort: only a privileged writer can give the file back to its owner.
      [[maybe_unused]] const int chowned = ::fchown(fd.get(), file.st.st_uid, file.st.st_gid);
      ok = ::fchmod(fd.get(), file.st.st_mode & 07777) == 0;  // chown may clear set-id bits
    }
  }
  ok = ok && WriteAll(fd.get(), text, 0) && ::fsync(fd.get()) == 0;
  ok = (::close(fd.Release()) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return Replace::Failed;
  }
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.ok()) ::fsync(dir.get());  // makes the rename itself durable
  return Replace::Done;
}

// A writable file in a folder that takes no new file (a screen saver installed
// in a system folder with its settings beside it) is rewritten in place, the
// whole new text and flushed, as the platform's own profile writes do. Room
// for the text is taken first, so that a full disk or a size limit fails the
// write before any byte of the file has changed.
bool WriteInPlace(const std::string& target, const LockedFile& file, const std::string& text) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || st.st_ino != file.st.st_ino ||
      st.st_dev != file.st.st_dev)
    return false;
  const auto size = static_cast<off_t>(text.size());
  if (size > st.st_size && ::fallocate(fd.get(), 0, 0, size) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS)
    return false;
  bool ok =
      WriteAll(fd.get(), text, 0) && ::ftruncate(fd.get(), size) == 0 && ::fsync(fd.get()) == 0;
  return (::close(fd.Release()) == 0) && ok;
}

}  // namespace

TStoredRead ReadStoredText(const std::string& path, uint64_t maxBytes, const TFileStamp* known,
                           std::string& text, TFileStamp& stamp, bool& settled) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > maxBytes)
    return TStoredRead::Unreadable;
  stamp = StampOf(st);
  if (known != nullptr && *known == stamp) return TStoredRead::Unchanged;
  settled = Settled(st);  // judged before the text is read
  // A file that grew past the cap since fstat is unreadable all the same.
  if (!ReadAll(fd.get(), text) || text.size() > maxBytes) return TStoredRead::Unreadable;
  return TStoredRead::Read;
}

bool RewriteStoredText(const std::string& path, uint64_t maxBytes,
                       const std::function<std::string(const std::string&)>& edit) {
  std::string target;
  if (!FollowLinks(path, target)) return false;
  if (target.empty() || target.back() == '/') return false;
  FileSizeSignalGuard sizeGuard;
  LockedFile file;
  if (!LockAndLoad(target, maxBytes, file)) return false;
  const std::string text = edit(file.text);
  if (text.size() > maxBytes) return false;  // it could not be read back
  // A read-only file stays as it is, although its folder would let a new
  // file take its place.
  if (file.exists && ::access(target.c_str(), W_OK) != 0) return false;
  const Replace replaced = ReplaceByRename(target, file, text);
  return replaced == Replace::Done ||
         (replaced == Replace::NoTemporaryFile && file.exists && WriteInPlace(target, file, text));
}

bool StoredTextTooLarge(const std::string& path, uint64_t maxBytes) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_size) > maxBytes;
}

void SetStoredTextLockWait(std::chrono::milliseconds wait) { g_lockWaitMs = wait.count(); }
