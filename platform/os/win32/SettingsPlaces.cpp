// The settings' places on Windows: the user's roaming application data,
// the Windows folder and its system folders, and a folder's permissions
// as the system applies them (a probe file, since its access lists are more
// than a mode).
#include "platform/os/SettingsPlaces.h"

#include <string>

#include "platform/os/AsciiText.h"
#include "platform/os/win32/WideText.h"

namespace {

std::string Slashed(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string Environment(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return std::string();
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, value.data(), n);
  if (got == 0 || got >= n) return std::string();
  value.resize(got);
  return Slashed(Utf8(value));
}

template <typename Call>
std::string SystemFolder(Call call) {
  wchar_t buf[MAX_PATH + 1];
  const UINT n = call(buf, MAX_PATH + 1);
  return n > 0 && n <= MAX_PATH ? Slashed(Utf8(buf, n)) + "/" : std::string();
}

}  // namespace

std::string UserSettingsFolder() {
  std::string base = Environment(L"APPDATA");
  if (base.empty()) base = Environment(L"USERPROFILE") + "/AppData/Roaming";
  while (base.size() > 3 && base.back() == '/') base.pop_back();
  return base + "/Korvani";
}

void MakePrivateFolders(const std::string& folder) {
  // The user's own folders are private to the user already: a new folder
  // takes its parent's access list.
  const std::string path = folder + "/";
  for (size_t slash = path.find('/', 3); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (!CreateDirectoryW(Wide(path.substr(0, slash)).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      return;
  }
}

bool IsSystemProgramFolder(const std::string& folder) {
  const std::string given = Slashed(folder);
  for (const std::string& system :
       {SystemFolder([](wchar_t*b, UINT n) { return GetSystemDirectoryW(b, n); }),
        SystemFolder([](wchar_t*b, UINT n) { return GetSystemWow64DirectoryW(b, n); }),
        SystemFolder([](wchar_t*b, UINT n) { return GetSystemWindowsDirectoryW(b, n); })})
    if (!system.empty() && SameAsciiText(given, system)) return true;
  return false;
}

bool FolderTakesNewFiles(const std::string& folder) {
  const std::string probe = (folder.empty() ? std::string(".") : folder) + "/.korvani-probe-" +
                            std::to_string(GetCurrentProcessId());
  const HANDLE h = CreateFileW(Wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool PathTaken(const std::string& path) {
  return !path.empty() && GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
