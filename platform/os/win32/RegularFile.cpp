// Regular files opened by wide name, shared with writers and with renames, so
// a reader never stands in the way of a settings write or a file manager.
#include "platform/os/RegularFile.h"

#include <algorithm>

#include "platform/os/win32/WideText.h"

TRegularFile::~TRegularFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool TRegularFile::Open(const std::string& path) {
  const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A folder opens only with backup semantics: plain, it is refused.
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    why_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
               ? "not a regular file"
               : SystemMessage(code);
    return false;
  }
  LARGE_INTEGER size{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart < 0) {
    CloseHandle(h);
    why_ = "not a regular file";
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  size_ = static_cast<uint64_t>(size.QuadPart);
  return true;
}

int64_t TRegularFile::Read(void* to, size_t n, uint64_t offset) const {
  auto* p = static_cast<char*>(to);
  size_t got = 0;
  while (got < n) {
    OVERLAPPED at{};
    const uint64_t from = offset + got;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n - got, 1u << 30));
    DWORD r = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), p + got, want, &r, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (r == 0) break;  // the file shrank since it was measured
    got += r;
  }
  return static_cast<int64_t>(got);
}
