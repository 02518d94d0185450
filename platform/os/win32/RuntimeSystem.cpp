// The system's half of Runtime.h on Windows: file tests from the file's
// attributes, the program's own file from GetModuleFileNameW (with "/"
// between its parts, as the rest of the program writes paths), the process
// id, why a file cannot be read.
#include <string>

#include "platform/os/Errors.h"
#include "platform/os/RegularFile.h"
#include "platform/os/Runtime.h"
#include "platform/os/win32/WideText.h"

namespace {

DWORD AttributesOf(const std::string& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(Wide(path).c_str());
}

}  // namespace

std::string RunningProgramFile() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  std::string file = Utf8(buf);
  for (char& c : file)
    if (c == '\\') c = '/';
  return file;
}

bool FileExists(const std::string& fileName) {
  const DWORD a = AttributesOf(fileName);
  return a != INVALID_FILE_ATTRIBUTES && !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool DirectoryExists(const std::string& path) {
  const DWORD a = AttributesOf(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows runs any file it can read; what it takes for a program is the
// name's ending, which the callers check themselves.
bool IsExecutableFile(const std::string& path) { return FileExists(path); }

uint32_t ProcessId() { return GetCurrentProcessId(); }

std::string WhyNotReadable(const std::string& path) {
  TRegularFile file;
  return file.Open(path) ? std::string() : file.Why();
}

// Rooted: on a drive ("C:/x"), a share ("//server/x"), or the current
// drive's root ("/x"); "C:x" goes on from that drive's current folder.
bool IsAbsolutePath(const std::string& path) {
  const auto slash = [](char c) { return c == '/' || c == '\\'; };
  const bool drive = path.size() >= 3 && path[1] == ':' && slash(path[2]);
  return drive || (!path.empty() && slash(path[0]));
}
