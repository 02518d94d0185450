// TIniFile: the settings file read and written key by key.
//
// Reading follows the private-profile rules: section and key names match
// ignoring the case of A to Z, only the first section and the first key of a
// name count, blanks around names and values are trimmed, a value wrapped whole
// in one pair of matching quotes loses them, lines starting with ";" and lines
// without "=" hold no key, a NUL byte ends a line's text, CR LF, LF and CR alone
// each end a line, and a UTF-8 byte-order mark is skipped. A file that is
// missing, unreadable, not a regular file or larger than 16 MiB reads as
// empty (and such a file is never written). A file is parsed once per state
// (device, inode, size, times): later reads of it are lookups.
//
// A write changes only the one line of its key: every other byte of the file
// (comments, unknown keys, blank lines, the byte-order mark, the line ends) is
// kept. The new contents go to a temporary file beside the real one, which is
// flushed to disk and renamed over it, so a crash or a full disk never leaves
// a half-written settings file; where the folder takes no new file, a
// writable file is rewritten in place instead.
#include "IniFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "AsciiText.h"
#include "Errors.h"

namespace {

constexpr size_t kMaxValueLength = 1023;
constexpr size_t kNameBufferSize = 8192;
// A write reads and rewrites the whole file, and each change costs a full
// parse: a larger file would stall the show. Such a file reads as empty and
// cannot be written, like a file that is no regular file.
constexpr off_t kMaxFileBytes = off_t{16} << 20;
// Line end of a file that has none yet; a file keeps its own style.
constexpr std::string_view kNewFileLineEnd = "\r\n";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

size_t BomLength(std::string_view text) { return text.starts_with(kBom) ? kBom.size() : 0; }

enum class LineKind { Other, Section, Key };

struct Line {
  size_t begin = 0;  // first byte of the text
  size_t end = 0;    // one past the text, where the line end starts
  size_t next = 0;   // one past the line end
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed, quotes still on
  bool blank = false;      // nothing but blanks
};

// Walks the lines of a text one at a time, so that even a huge file is read
// without a table of all its lines.
class LineScanner {
 public:
  explicit LineScanner(std::string_view text) : text_(text), pos_(BomLength(text)) {}
  // Starts at the line that begins at pos.
  LineScanner(std::string_view text, size_t pos) : text_(text), pos_(pos) {}

  bool Next(Line& line) {
    if (pos_ >= text_.size()) return false;
    line = Line();
    line.begin = pos_;
    const size_t eol = text_.find_first_of("\r\n", pos_);
    line.end = eol == std::string_view::npos ? text_.size() : eol;
    line.next = line.end;
    if (line.next < text_.size()) {
      line.next +=
          (text_[line.next] == '\r' && line.next + 1 < text_.size() && text_[line.next + 1] == '\n')
              ? 2
              : 1;
    }
    pos_ = line.next;
    Classify(line);
    return true;
  }

 private:
  void Classify(Line& line) const {
    std::string_view raw = text_.substr(line.begin, line.end - line.begin);
    line.blank = Trim(raw).empty();
    std::string_view t = Trim(raw.substr(0, raw.find('\0')));
    if (t.empty() || t[0] == ';') return;
    if (t[0] == '[') {
      const size_t close = t.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        line.kind = LineKind::Section;
        line.name = Trim(t.substr(1, close - 1));
      }
      return;
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return;
    line.kind = LineKind::Key;
    line.name = Trim(t.substr(0, eq));
    line.value = Trim(t.substr(eq + 1));
  }

  std::string_view text_;
  size_t pos_;
};

std::string ValueAsRead(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v.substr(0, kMaxValueLength));
}

uint64_t FoldedHash(std::string_view name, uint32_t salt) {
  uint64_t h = 14695981039346656037ull ^ salt;
  for (char c : name) h = (h ^ static_cast<unsigned char>(LowerAscii(c))) * 1099511628211ull;
  return h ^ (h >> 29);
}

constexpr uint32_t kNoSection = UINT32_MAX;

// Lines of a text found by their name (ignoring case) and the section they
// belong to, the first line of each name winning. A slot holds the line's
// offset, its section's and the name's hash, so that even a file of the
// largest size made of short keys costs a few bytes a key.
class NameTable {
 public:
  explicit NameTable(std::string_view text) : text_(text) {}

  // False when a line of that name and section is there already.
  bool Insert(std::string_view name, uint32_t line, uint32_t section) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const uint32_t hash = HashOf(name, section);
    Slot& slot = slots_[Probe(name, section, hash)];
    if (slot.line != kEmpty) return false;
    slot = Slot{line, section, hash};
    ++used_;
    return true;
  }
  // The offset of the line, or kNoSection.
  uint32_t Find(std::string_view name, uint32_t section) const {
    if (slots_.empty()) return kNoSection;
    const Slot& slot = slots_[Probe(name, section, HashOf(name, section))];
    return slot.line == kEmpty ? kNoSection : slot.line;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t line = kEmpty;
    uint32_t section = kNoSection;
    uint32_t hash = 0;
  };

  static uint32_t HashOf(std::string_view name, uint32_t section) {
    const uint64_t h = FoldedHash(name, section);
    return static_cast<uint32_t>(h ^ (h >> 32));
  }
  std::string_view NameAt(uint32_t offset) const {
    LineScanner scan(text_, offset);
    Line line;
    scan.Next(line);
    return line.name;
  }
  // The slot of that name and section, or the empty one where it would go.
  size_t Probe(std::string_view name, uint32_t section, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.line == kEmpty) return i;
      if (slot.hash == hash && slot.section == section && SameAsciiText(NameAt(slot.line), name))
        return i;
    }
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.line == kEmpty) continue;
      size_t i = s.hash & mask;
      while (slots_[i].line != kEmpty) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::string_view text_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// One reading of the file, parsed once: every read of its keys is a lookup.
class Snapshot {
 public:
  explicit Snapshot(std::string text) : text_(std::move(text)), sections_(text_), keys_(text_) {
    // Offsets are 32 bits: the size cap keeps every file far below that.
    LineScanner scan(text_);
    Line line;
    uint32_t current = kNoSection;  // a later section of a name seen before holds no keys
    while (scan.Next(line)) {
      const auto at = static_cast<uint32_t>(line.begin);
      if (line.kind == LineKind::Section)
        current = sections_.Insert(line.name, at, kNoSection) ? at : kNoSection;
      else if (line.kind == LineKind::Key && current != kNoSection)
        keys_.Insert(line.name, at, current);
    }
  }

  bool Find(const std::string& section, const std::string& ident, std::string& value) const {
    const uint32_t header = sections_.Find(section, kNoSection);
    if (header == kNoSection) return false;
    const uint32_t at = keys_.Find(ident, header);
    if (at == kNoSection) return false;
    value = ValueAsRead(LineAt(at).value);
    return true;
  }

  // The keys of the first section of that name, in file order, as many names
  // as fit a buffer of kNameBufferSize bytes that holds each name and a zero
  // byte, and one more zero byte at the end. Each name comes with the value
  // that ReadString gives for it: that of the first key of the name.
  std::vector<std::pair<std::string, std::string>> SectionEntries(
      const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    const uint32_t header = sections_.Find(section, kNoSection);
    if (header == kNoSection) return entries;
    LineScanner scan(text_, header);
    Line line;
    scan.Next(line);  // the header itself
    size_t used = 1;  // the closing zero byte
    while (scan.Next(line) && line.kind != LineKind::Section) {
      if (line.kind != LineKind::Key || line.name.empty()) continue;
      if (used + line.name.size() + 1 > kNameBufferSize) break;
      used += line.name.size() + 1;
      entries.emplace_back(std::string(line.name),
                           ValueAsRead(LineAt(keys_.Find(line.name, header)).value));
    }
    return entries;
  }

  Snapshot(const Snapshot&) = delete;  // the tables point into text_
  Snapshot& operator=(const Snapshot&) = delete;

 private:
  Line LineAt(uint32_t offset) const {
    LineScanner scan(text_, offset);
    Line line;
    scan.Next(line);
    return line;
  }

  std::string text_;
  NameTable sections_;
  NameTable keys_;
};

std::string_view LineEndOf(std::string_view text) {
  const size_t eol = text.find_first_of("\r\n");
  if (eol == std::string_view::npos) return kNewFileLineEnd;
  if (text[eol] == '\n') return "\n";
  return (eol + 1 < text.size() && text[eol + 1] == '\n') ? "\r\n" : "\r";
}

// The text with the key set: its first line in the first section of that name
// rewritten, or a new line after the section's last non-blank line, or a new
// section at the end.
std::string WithKey(std::string_view text, const std::string& section, const std::string& ident,
                    const std::string& value) {
  const std::string_view eol = LineEndOf(text);
  LineScanner scan(text);
  Line line;
  bool inSection = false;
  Line anchor;  // last non-blank line of the section, its header at first
  while (scan.Next(line)) {
    if (line.kind == LineKind::Section) {
      if (inSection) break;
      if (SameAsciiText(line.name, section)) {
        inSection = true;
        anchor = line;
      }
      continue;
    }
    if (!inSection) continue;
    if (line.kind == LineKind::Key && SameAsciiText(line.name, ident)) {
      // The key keeps the spelling it has in the file.
      std::string out(text.substr(0, line.begin));
      out.append(line.name).append("=").append(value).append(text.substr(line.end));
      return out;
    }
    if (!line.blank) anchor = line;
  }
  const std::string keyLine = ident + "=" + value;
  if (inSection) {
    std::string out(text.substr(0, anchor.next));
    if (anchor.next == anchor.end)  // the anchor is the last line and has no line end
      out.append(eol).append(keyLine);
    else
      out.append(keyLine).append(eol);
    out.append(text.substr(anchor.next));
    return out;
  }
  std::string out(text);
  if (out.size() > BomLength(text) && out.back() != '\n' && out.back() != '\r') out.append(eol);
  out.append("[").append(section).append("]").append(eol).append(keyLine).append(eol);
  return out;
}

// Names and values are single lines: a CR, LF or NUL written into one would
// let it add keys of its own, so they are dropped.
std::string SingleLine(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
  return out;
}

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

// What tells one state of a file from another: a write by rename makes a new
// inode, one in place changes the size or the times.
struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{}, ctime{};

  static FileIdentity Of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  bool operator==(const FileIdentity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// The last file read, parsed: the show reads a few dozen keys in a row, and
// each of them would otherwise read and parse the whole file again. Our own
// writes drop it, since two writes in place within one tick of the file
// system's clock may leave size and times as they were.
struct ReadCache {
  std::mutex mutex;
  std::string path;
  FileIdentity id;
  std::shared_ptr<const Snapshot> snapshot;
};

ReadCache& Cache() {
  static ReadCache cache;
  return cache;
}

void ForgetReads() {
  ReadCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.snapshot.reset();
}

std::atomic<uint64_t> g_parses{0};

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

std::shared_ptr<const Snapshot> EmptySnapshot() {
  static const auto empty = std::make_shared<const Snapshot>(std::string());
  return empty;
}

// The file parsed for reading; empty when it cannot be read. O_NONBLOCK keeps
// a FIFO put in the file's place from blocking the show.
std::shared_ptr<const Snapshot> LoadSnapshot(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes)
    return EmptySnapshot();
  const FileIdentity id = FileIdentity::Of(st);
  ReadCache& cache = Cache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.snapshot && cache.path == path && cache.id == id) return cache.snapshot;
  }
  const bool settled = Settled(st);  // judged before the text is read
  std::string text;
  // A file that grew past the cap since fstat is read as empty all the same.
  if (!ReadAll(fd.get(), text) || static_cast<off_t>(text.size()) > kMaxFileBytes)
    return EmptySnapshot();
  auto snapshot = std::make_shared<const Snapshot>(std::move(text));
  ++g_parses;
  if (!settled) return snapshot;
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.path = path;
  cache.id = id;
  cache.snapshot = snapshot;
  return snapshot;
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

bool LockAndLoad(const std::string& target, LockedFile& out) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(g_lockWaitMs.load());
  for (int attempt = 0; attempt < 10000; ++attempt) {
    Fd fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.ok()) {
      struct stat st, now;
      if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes)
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

bool WriteKey(const std::string& path, const std::string& section, const std::string& ident,
              const std::string& value) {
  std::string target;
  if (!FollowLinks(path, target)) return false;
  if (target.empty() || target.back() == '/') return false;
  FileSizeSignalGuard sizeGuard;
  LockedFile file;
  if (!LockAndLoad(target, file)) return false;
  const std::string text = WithKey(file.text, section, ident, value);
  if (static_cast<off_t>(text.size()) > kMaxFileBytes) return false;  // it could not be read back
  // A read-only file stays as it is, although its folder would let a new
  // file take its place.
  if (file.exists && ::access(target.c_str(), W_OK) != 0) return false;
  const Replace replaced = ReplaceByRename(target, file, text);
  const bool ok = replaced == Replace::Done || (replaced == Replace::NoTemporaryFile &&
                                                file.exists && WriteInPlace(target, file, text));
  ForgetReads();
  return ok;
}

}  // namespace

bool ParseIniInteger(const std::string& text, int32_t& value) {
  const TIntegerText parsed = ParseIntegerText(text);
  if (parsed.kind != TIntegerText::Number) return false;
  value = parsed.value;
  return true;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) const {
  std::string value;
  return LoadSnapshot(fileName_)->Find(section, ident, value) ? value : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
  if (!WriteKey(fileName_, SingleLine(section), SingleLine(ident), SingleLine(value)))
    throw EKorvani("Unable to write to " + fileName_);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident,
                              int32_t def) const {
  int32_t value;
  return ParseIniInteger(ReadString(section, ident, ""), value) ? value : def;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& strings) const {
  // One snapshot serves the names and their values, so they agree.
  for (const auto& [name, value] : LoadSnapshot(fileName_)->SectionEntries(section))
    strings.SetValue(name, value);
}

std::string TIniFile::ReadProblem() const {
  struct stat st;
  if (::stat(fileName_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxFileBytes)
    return "Unable to read " + fileName_ + ": the file is larger than 16 MiB";
  return std::string();
}

void SetIniLockWait(std::chrono::milliseconds wait) { g_lockWaitMs = wait.count(); }

uint64_t IniFileParses() { return g_parses.load(); }
