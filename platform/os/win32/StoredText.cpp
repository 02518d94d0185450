// The settings file's rewrite on Windows. Writers of the file are kept apart
// by a named mutex made from its path, in the session's name space, which
// the system drops with a process that dies holding it; the wait is bounded.
// The new text goes to a hidden temporary file beside the settings file,
// flushed with FlushFileBuffers and put in its place by MoveFileExW, which
// replaces it in one step. Readers open the file shared for deletion, so a
// show reading its settings never stands in the way of the rename. Where the
// folder takes no new file (a screen saver in the system folder), or another
// program keeps the file open past a short wait, a writable file is
// rewritten in place, room for the text taken first.
#include "platform/os/StoredText.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string_view>

#include "platform/os/AsciiText.h"
#include "platform/os/win32/WideText.h"

namespace {

std::atomic<int64_t> g_lockWaitMs{2000};

class THandle {
 public:
  explicit THandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  ~THandle() { Reset(); }
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (ok()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_;
};

// Held for the life of the object, once Take has returned true.
class TWriterLock {
 public:
  explicit TWriterLock(const std::string& path) {
    std::string key;
    for (char c : path) key.push_back(c == '\\' ? '/' : LowerAscii(c));
    const std::string name =
        "Local\\Korvani-settings-" + std::to_string(std::hash<std::string>()(key));
    mutex_ = CreateMutexW(nullptr, FALSE, Wide(name).c_str());
  }
  TWriterLock(const TWriterLock&) = delete;
  TWriterLock& operator=(const TWriterLock&) = delete;
  ~TWriterLock() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  bool Take(std::chrono::milliseconds wait) {
    if (!mutex_) return false;
    const DWORD got = WaitForSingleObject(mutex_, static_cast<DWORD>(wait.count()));
    held_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
    return held_;
  }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

bool WriteAll(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(h, data.data(), want, &wrote, nullptr) || wrote == 0) return false;
    data.remove_prefix(wrote);
  }
  return true;
}

// The file's text, exists false for one not there yet; false when it cannot
// be read, so cannot be edited safely.
bool Load(const std::string& target, uint64_t maxBytes, bool& exists, std::string& text) {
  THandle h(CreateFileW(Wide(target).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  text.clear();
  if (!h.ok()) {
    exists = false;
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  exists = true;
  LARGE_INTEGER size{};
  if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileSizeEx(h.get(), &size) ||
      static_cast<uint64_t>(size.QuadPart) > maxBytes)
    return false;
  text.resize(static_cast<size_t>(size.QuadPart));
  size_t got = 0;
  while (got < text.size()) {
    DWORD n = 0;
    if (!ReadFile(h.get(), text.data() + got, static_cast<DWORD>(text.size() - got), &n, nullptr))
      return false;
    if (n == 0) break;
    got += n;
  }
  text.resize(got);
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A write killed before its rename leaves its temporary file, named
// ".<name>.<process id>.<counter>.tmp". The next write removes those of its
// own settings file whose process no longer runs.
void RemoveStaleTemporaries(const std::string& folder, const std::string& base) {
  WIN32_FIND_DATAW found{};
  const HANDLE h = FindFirstFileW(Wide(folder + "/." + base + ".*.tmp").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  const std::string head = "." + base + ".";
  do {
    const std::string name = Utf8(found.cFileName, wcslen(found.cFileName));
    const size_t dot = name.find('.', head.size());
    if (name.rfind(head, 0) != 0 || dot == std::string::npos) continue;
    const std::string pid = name.substr(head.size(), dot - head.size());
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const DWORD id = static_cast<DWORD>(std::stoul(pid));
    if (id == GetCurrentProcessId()) continue;
    if (const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id)) {
      CloseHandle(process);  // it runs, and may be writing
      continue;
    }
    if (GetLastError() != ERROR_INVALID_PARAMETER) continue;  // not ours to judge
    DeleteFileW(Wide(folder + "/" + name).c_str());
  } while (FindNextFileW(h, &found));
  FindClose(h);
}

enum class Replace { Done, NoTemporaryFile, TargetHeld, Failed };

Replace ReplaceByRename(const std::string& target, const std::string& text) {
  const std::string folder = FolderOf(target), base = BaseOf(target);
  RemoveStaleTemporaries(folder, base);
  static unsigned counter = 0;
  std::string temp;
  THandle h;
  for (int tries = 0; tries < 100 && !h.ok(); ++tries) {
    temp = folder + "/." + base + "." + std::to_string(GetCurrentProcessId()) + "." +
           std::to_string(counter++) + ".tmp";
    h.Reset(CreateFileW(Wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!h.ok()) {
      const DWORD code = GetLastError();
      if (code == ERROR_ACCESS_DENIED) return Replace::NoTemporaryFile;
      if (code != ERROR_FILE_EXISTS) return Replace::Failed;
    }
  }
  if (!h.ok()) return Replace::Failed;
  bool ok = WriteAll(h.get(), text) && FlushFileBuffers(h.get());
  h.Reset();
  // The new file shows as the settings file did: not hidden.
  ok = ok && SetFileAttributesW(Wide(temp).c_str(), FILE_ATTRIBUTE_NORMAL);
  // A reader (a virus scanner, an indexer, another copy reading its
  // settings) may hold the file open for a moment: the rename is tried again
  // for a while, and then the file is rewritten in place.
  bool held = false;
  for (int tries = 0; ok && tries < 10; ++tries) {
    if (MoveFileExW(Wide(temp).c_str(), Wide(target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return Replace::Done;
    const DWORD code = GetLastError();
    held = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
    if (!held) break;
    Sleep(10);
  }
  DeleteFileW(Wide(temp).c_str());
  return held ? Replace::TargetHeld : Replace::Failed;
}

bool WriteInPlace(const std::string& target, const std::string& text) {
  THandle h(CreateFileW(Wide(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return false;
  LARGE_INTEGER size{}, at{};
  size.QuadPart = static_cast<LONGLONG>(text.size());
  LARGE_INTEGER old{};
  if (!GetFileSizeEx(h.get(), &old)) return false;
  // Room first: a full disk fails here, before any byte has changed.
  if (size.QuadPart > old.QuadPart &&
      (!SetFilePointerEx(h.get(), size, nullptr, FILE_BEGIN) || !SetEndOfFile(h.get())))
    return false;
  return SetFilePointerEx(h.get(), at, nullptr, FILE_BEGIN) && WriteAll(h.get(), text) &&
         SetEndOfFile(h.get()) && FlushFileBuffers(h.get());
}

int64_t Ticks(const LARGE_INTEGER& t) { return t.QuadPart; }

// The file's state: a write by rename gives another file index, one in
// place changes the size or the times (in 100 ns ticks).
bool StampOf(HANDLE h, TFileStamp& stamp, FILE_BASIC_INFO& basic) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info) ||
      !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
    return false;
  stamp.Device = info.dwVolumeSerialNumber;
  stamp.File = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp.Size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  stamp.ModifiedNs = Ticks(basic.LastWriteTime) * 100;
  stamp.ChangedNs = Ticks(basic.ChangeTime) * 100;
  return true;
}

// The clock has moved past the file's last change; a file system that
// stamps whole seconds (FAT stamps two) gets two seconds more.
bool Settled(const FILE_BASIC_INFO& basic) {
  int64_t changed = std::max(Ticks(basic.ChangeTime), Ticks(basic.LastWriteTime));
  if (changed % 10000000 == 0) changed += 20000000;
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  return changed < static_cast<int64_t>((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
}

}  // namespace

TStoredRead ReadStoredText(const std::string& path, uint64_t maxBytes, const TFileStamp* known,
                           std::string& text, TFileStamp& stamp, bool& settled) {
  THandle h(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  FILE_BASIC_INFO basic{};
  if (!h.ok() || GetFileType(h.get()) != FILE_TYPE_DISK || !StampOf(h.get(), stamp, basic) ||
      static_cast<uint64_t>(stamp.Size) > maxBytes)
    return TStoredRead::Unreadable;
  if (known != nullptr && *known == stamp) return TStoredRead::Unchanged;
  settled = Settled(basic);  // judged before the text is read
  text.clear();
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) return TStoredRead::Unreadable;
    if (n == 0) break;
    text.append(buf, n);
    // A file that grew past the cap since it was measured is unreadable all the same.
    if (text.size() > maxBytes) return TStoredRead::Unreadable;
  }
  return TStoredRead::Read;
}

bool StoredTextTooLarge(const std::string& path, uint64_t maxBytes) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return false;
  return ((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow) > maxBytes;
}

void SetStoredTextLockWait(std::chrono::milliseconds wait) { g_lockWaitMs = wait.count(); }

bool RewriteStoredText(const std::string& path, uint64_t maxBytes,
                       const std::function<std::string(const std::string&)>& edit) {
  if (path.empty() || path.back() == '/' || path.back() == '\\') return false;
  TWriterLock lock(path);
  if (!lock.Take(std::chrono::milliseconds(g_lockWaitMs.load()))) return false;
  bool exists = false;
  std::string old;
  if (!Load(path, maxBytes, exists, old)) return false;
  if (!exists) {
    const DWORD folder = GetFileAttributesW(Wide(FolderOf(path)).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY)) return false;
  }
  const std::string text = edit(old);
  if (text.size() > maxBytes) return false;  // it could not be read back
  // A read-only file stays as it is, although its folder would let a new
  // file take its place.
  if (exists && (GetFileAttributesW(Wide(path).c_str()) & FILE_ATTRIBUTE_READONLY)) return false;
  const Replace replaced = ReplaceByRename(path, text);
  return replaced == Replace::Done ||
         ((replaced == Replace::NoTemporaryFile || replaced == Replace::TargetHeld) && exists &&
          WriteInPlace(path, text));
}
