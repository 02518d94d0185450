// Folders on Windows, listed by path with FindFirstFileExW. A folder
// handle is a number in a table of the open folders' paths, so the lister
// and the tree walk above run unchanged; a subfolder is its parent's path
// and its name. Its identity is the volume serial number and file index of
// the folder itself.
#include "platform/os/FolderAccess.h"

#include <mutex>

#include "platform/os/win32/WideText.h"

namespace {

// The open folders, shared by the show's thread and the tree walk's.
struct TOpenFolders {
  std::mutex Mutex;
  std::vector<std::string> Paths;  // "" for a free slot
  std::vector<char> Listed;        // its entries were handed over
};

TOpenFolders& Open() {
  static TOpenFolders* open = new TOpenFolders();
  return *open;
}

std::string PathOf(TFolderHandle folder) {
  TOpenFolders& o = Open();
  std::lock_guard lock(o.Mutex);
  return folder >= 0 && static_cast<size_t>(folder) < o.Paths.size() ? o.Paths[folder]
                                                                     : std::string();
}

std::string Slashed(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

TEntryKind KindOfAttributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TEntryKind::Folder;
  return attributes & FILE_ATTRIBUTE_DEVICE ? TEntryKind::Other : TEntryKind::File;
}

}  // namespace

TFolderHandle OpenFolder(const std::string& path) {
  const std::string folder = path.empty() ? std::string(".") : path;
  const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  TOpenFolders& o = Open();
  std::lock_guard lock(o.Mutex);
  for (size_t i = 0; i < o.Paths.size(); ++i) {
    if (!o.Paths[i].empty()) continue;
    o.Paths[i] = folder;
    o.Listed[i] = false;
    return static_cast<TFolderHandle>(i);
  }
  o.Paths.push_back(folder);
  o.Listed.push_back(false);
  return static_cast<TFolderHandle>(o.Paths.size() - 1);
}

TFolderHandle OpenSubfolder(TFolderHandle parent, const std::string& name) {
  const std::string base = PathOf(parent);
  if (base.empty()) return -1;
  return OpenFolder(base + (base.back() == '/' || base.back() == '\\' ? "" : "/") + name);
}

void CloseFolder(TFolderHandle folder) {
  TOpenFolders& o = Open();
  std::lock_guard lock(o.Mutex);
  if (folder < 0 || static_cast<size_t>(folder) >= o.Paths.size()) return;
  o.Paths[folder].clear();
}

// The whole folder in one batch: FindFirstFileExW hands the entries over
// in large fetches of its own.
bool ReadFolderEntries(TFolderHandle folder, std::vector<char>& buffer,
                       std::vector<TFolderEntry>& entries) {
  entries.clear();
  const std::string path = PathOf(folder);
  if (path.empty()) return false;
  {
    TOpenFolders& o = Open();
    std::lock_guard lock(o.Mutex);
    if (o.Listed[folder]) return false;  // handed over already
    o.Listed[folder] = true;
  }
  WIN32_FIND_DATAW found{};
  const HANDLE h = FindFirstFileExW(Wide(path + "/*").c_str(), FindExInfoBasic, &found,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return false;
  buffer.clear();
  std::vector<std::pair<size_t, TEntryKind>> at;
  do {
    const size_t length = wcslen(found.cFileName);
    const size_t start = buffer.size();
    const int n = WideCharToMultiByte(CP_UTF8, 0, found.cFileName, static_cast<int>(length),
                                      nullptr, 0, nullptr, nullptr);
    buffer.resize(start + static_cast<size_t>(n) + 1);
    WideCharToMultiByte(CP_UTF8, 0, found.cFileName, static_cast<int>(length),
                        buffer.data() + start, n, nullptr, nullptr);
    buffer[start + static_cast<size_t>(n)] = '\0';
    // Hidden and system entries are what a name starting with "." is
    // elsewhere: neither listed nor walked. A link (a reparse point) counts
    // by what it points at.
    const DWORD a = found.dwFileAttributes;
    at.emplace_back(start, a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) ? TEntryKind::Other
                           : a & FILE_ATTRIBUTE_REPARSE_POINT                  ? TEntryKind::Unknown
                                                              : KindOfAttributes(a));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  // Names point into the buffer once it has stopped growing.
  for (const auto& [start, kind] : at) entries.push_back(TFolderEntry{buffer.data() + start, kind});
  return !entries.empty();
}

TEntryKind EntryKindAt(TFolderHandle folder, const char* name) {
  const DWORD attributes = GetFileAttributesW(Wide(PathOf(folder) + "/" + name).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ? TEntryKind::Unknown : KindOfAttributes(attributes);
}

bool FolderIdentity(TFolderHandle folder, uint64_t& device, uint64_t& file) {
  const HANDLE h = CreateFileW(Wide(PathOf(folder)).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return false;
  device = info.dwVolumeSerialNumber;
  file = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

bool ResolvedPath(const std::string& path, std::string& resolved) {
  const HANDLE h =
      CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring full(MAX_PATH + 1, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, full.data(), static_cast<DWORD>(full.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= full.size()) {
    full.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, full.data(), static_cast<DWORD>(full.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(h);
  if (n == 0 || n >= full.size()) return false;
  full.resize(n);
  if (full.rfind(L"\\\\?\\UNC\\", 0) == 0)
    full = L"\\\\" + full.substr(8);
  else if (full.rfind(L"\\\\?\\", 0) == 0)
    full = full.substr(4);
  resolved = Slashed(Utf8(full));
  while (resolved.size() > 3 && resolved.back() == '/') resolved.pop_back();
  return true;
}

std::string WorkingFolder() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring cwd(n, L'\0');
  const DWORD got = n > 0 ? GetCurrentDirectoryW(n, cwd.data()) : 0;
  if (got == 0 || got >= n) return "C:/";
  cwd.resize(got);
  return Slashed(Utf8(cwd));
}
