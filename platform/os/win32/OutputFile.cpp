// Output files by wide name; readers may look at a file while it is written.
#include "platform/os/OutputFile.h"

#include <algorithm>

#include "platform/os/win32/WideText.h"

// Closes a handle still open when Close was not called; -1 means there is none.
TOutputFile::~TOutputFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool TOutputFile::Create(const std::string& path) {
  // CREATE_ALWAYS empties a file already there, so its old text is gone before the first Write.
  const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why_ = SystemMessage(GetLastError());
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

bool TOutputFile::Write(const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // WriteFile counts in 32 bits, so a large block goes in pieces of at most 1 GiB: 2.5 GiB takes
    // 1, 1 and 0.5.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    DWORD wrote = 0;
    // Zero bytes written counts as failure, or the loop might never end.
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), p, want, &wrote, nullptr) || wrote == 0) {
      why_ = SystemMessage(GetLastError());
      return false;
    }
    p += wrote;
    n -= wrote;
  }
  return true;
}

bool TOutputFile::Close() {
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  // Cleared before the close, so the destructor will not close the handle again even if
  // CloseHandle fails.
  handle_ = -1;
  if (!CloseHandle(h)) {
    why_ = SystemMessage(GetLastError());
    return false;
  }
  return true;
}

bool MoveFileOver(const std::string& from, const std::string& to, std::string& why) {
  // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of copying.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  why = SystemMessage(GetLastError());
  return false;
}

void RemoveRegularFile(const std::string& path) {
  const std::wstring name = Wide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    DeleteFileW(name.c_str());
}
