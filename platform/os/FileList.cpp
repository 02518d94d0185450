// The folder lister: one readdir pass per listing, names matched against
// every part of the mask, regular files kept (a link counts by its target),
// and one case-insensitive sort. The lister never changes the process's
// current folder, so relative paths elsewhere keep their meaning.
#include "platform/os/FileList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/os/Errors.h"
#include "platform/os/Runtime.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Both texts already lower-cased. "?" takes one character, so a letter
// written in several UTF-8 bytes counts once.
bool WildMatch(const std::string& name, const std::string& pattern) {
  // "*.*" is the lister's "every file" mask and lists names without a dot too.
  if (pattern == "*.*") return true;
  size_t n = 0, p = 0;
  size_t starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
      continue;
    }
    if (p < pattern.size() && pattern[p] == '?') {
      ++n;
      while (n < name.size() && IsContinuationByte(name[n])) ++n;
      ++p;
      continue;
    }
    if (p < pattern.size() && pattern[p] == name[n]) {
      ++n;
      ++p;
      continue;
    }
    if (starP == std::string::npos) return false;
    // Let the last "*" take one more byte and try again from there.
    p = starP + 1;
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void LowerInto(const char* s, std::string& out) {
  out.assign(s);
  for (char& c : out) c = Lower(c);
}

std::vector<std::string> MaskParts(const std::string& mask) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= mask.size()) {
    size_t end = mask.find(';', start);
    if (end == std::string::npos) end = mask.size();
    if (end > start) parts.push_back(LowerCase(mask.substr(start, end - start)));
    start = end + 1;
  }
  return parts;
}

bool Listed(const std::string& name, const std::string& mask) {
  if (name.empty() || name[0] == '.') return false;
  const std::string lowered = LowerCase(name);
  for (const std::string& part : MaskParts(mask))
    if (WildMatch(lowered, part)) return true;
  return false;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

bool MatchesMask(const std::string& name, const std::string& pattern) {
  return WildMatch(LowerCase(name), LowerCase(pattern));
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& mask) {
  const std::vector<std::string> parts = MaskParts(mask);
  if (parts.empty()) return {};
  // O_NONBLOCK: should the path be a FIFO after all, opening it must not wait.
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
  if (!dir) {
    close(fd);
    return {};
  }

  struct Entry {
    std::string key;  // lower-cased name, the sort order
    std::string name;
  };
  std::vector<Entry> entries;
  entries.reserve(256);
  std::string lowered;
  while (dirent* e = readdir(dir.get())) {
    if (e->d_name[0] == '.') continue;  // hidden, and "." and ".."
    LowerInto(e->d_name, lowered);
    int matches = 0;
    for (const std::string& part : parts)
      if (WildMatch(lowered, part)) ++matches;
    if (matches == 0) continue;
    if (e->d_type != DT_REG) {
      if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) continue;
      struct stat st {};
      if (fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    for (int i = 0; i < matches; ++i) entries.push_back(Entry{lowered, e->d_name});
  }
  dir.reset();

  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (Entry& entry : entries) names.push_back(std::move(entry.name));
  return names;
}

namespace {

std::string WorkingFolder() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string("/") : cwd.string();
}

}  // namespace

TFileListBox::TFileListBox() : directory_(WorkingFolder()) {}

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string Resolve(const std::string& base, const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : Join(base, path);
}

}  // namespace

// The folder as the file system names it once entered: links and ".."
// resolved, no closing "/" except for the root.
std::string TFileListBox::ResolveFolder(const std::string& dir) const {
  const std::string full = Resolve(directory_, dir);
  char* real = realpath(full.c_str(), nullptr);
  if (real == nullptr) throw EKorvani("Folder not found: " + dir);
  std::string resolved(real);
  std::free(real);
  if (!DirectoryExists(resolved)) throw EKorvani("Folder not found: " + dir);
  return resolved;
}

void TFileListBox::SetDirectory(const std::string& dir) { directory_ = ResolveFolder(dir); }

void TFileListBox::ApplyFilePath(const std::string& path) {
  if (path.empty()) return;
  if (DirectoryExists(Resolve(directory_, path))) {
    SetDirectory(path);
    return;
  }
  const size_t slash = path.rfind('/');
  const std::string filePart = slash == std::string::npos ? path : path.substr(slash + 1);
  // Nothing changes until the whole path is found good: after an error the
  // lister still lists the folder it had.
  const std::string folder =
      slash == std::string::npos ? directory_ : ResolveFolder(slash == 0 ? std::string("/") : path.substr(0, slash));
  if (filePart.find_first_of("*?") != std::string::npos) {
    directory_ = folder;
    Mask = filePart;
    return;
  }
  if (filePart.empty()) {
    directory_ = folder;
    return;
  }
  if (!FileExists(Join(folder, filePart))) throw EKorvani("File not found: " + path);
  directory_ = folder;
  if (!Listed(filePart, Mask)) Mask = filePart;
}
