// The folder lister: one readdir pass per listing, names matched against
// every part of the mask, regular files kept (a link counts by its target),
// and one case-insensitive sort. Names are kept in one block of text, so a
// listing of many thousands of files costs no allocation per file. The lister never changes the
// process's current folder, so relative paths elsewhere keep their meaning.
#include "platform/os/FileList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/os/AsciiText.h"
#include "platform/os/Errors.h"
#include "platform/os/FolderAccess.h"
#include "platform/os/Runtime.h"

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Both texts already lower-cased. "?" takes one character, so a letter
// written in several UTF-8 bytes counts once.
bool WildMatch(std::string_view name, std::string_view pattern) {
  // "*.*" is the lister's "every file" mask and lists names without a dot too.
  if (pattern == "*.*") return true;
  size_t n = 0, p = 0;
  size_t starP = std::string_view::npos, starN = 0;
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
    if (starP == std::string_view::npos) return false;
    // Let the last "*" take one more byte and try again from there.
    p = starP + 1;
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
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

// A mask part ready for many names: "*" and a tail without wildcards (the
// usual "*.jpg") is a plain comparison of the name's end.
struct MaskPart {
  std::string pattern;  // lower-cased
  bool suffixOnly = false;
  std::string_view suffix;

  explicit MaskPart(std::string p) : pattern(std::move(p)) {
    suffixOnly = pattern.size() >= 1 && pattern[0] == '*' && pattern != "*.*" &&
                 pattern.find_first_of("*?", 1) == std::string::npos;
    if (suffixOnly) suffix = std::string_view(pattern).substr(1);
  }
  MaskPart(const MaskPart& o) : MaskPart(o.pattern) {}
  MaskPart& operator=(const MaskPart&) = delete;

  bool Matches(std::string_view lowered) const {
    if (suffixOnly)
      return lowered.size() >= suffix.size() &&
             std::memcmp(lowered.data() + lowered.size() - suffix.size(), suffix.data(),
                         suffix.size()) == 0;
    return WildMatch(lowered, pattern);
  }
};

bool Listed(const std::string& name, const std::string& mask) {
  if (name.empty() || name[0] == '.') return false;
  const std::string lowered = LowerCase(name);
  for (const std::string& part : MaskParts(mask))
    if (WildMatch(lowered, part)) return true;
  return false;
}

// The first eight bytes of a text, big-endian, zero-padded: comparing two of
// these as numbers orders the texts by their first eight bytes.
uint64_t Prefix(const char* s, size_t len) {
  unsigned char b[8] = {};
  std::memcpy(b, s, std::min<size_t>(len, 8));
  uint64_t v = 0;
  for (unsigned char c : b) v = (v << 8) | c;
  return v;
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& pattern) {
  return WildMatch(LowerCase(name), LowerCase(pattern));
}

void TFolderListing::Clear() {
  text_.clear();
  entries_.clear();
  folders_.clear();
}

std::string_view TFolderListing::Name(size_t i) const {
  const Entry& e = entries_[i];
  return std::string_view(text_.data() + e.offset, e.length);
}

// The order of the list box: the names lower-cased (A to Z only) compared
// byte by byte; names that differ only in letter case by their own bytes.
bool TFolderListing::Before(const Entry& a, const Entry& b) const {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  const char* ta = text_.data() + a.offset;
  const char* tb = text_.data() + b.offset;
  // Equal prefixes: both names are at least eight bytes long, or equally long.
  const size_t common = std::min(a.length, b.length);
  if (common > 8) {
    // The lower-cased copy follows each name.
    const int c = std::memcmp(ta + a.length + 8, tb + b.length + 8, common - 8);
    if (c != 0) return c < 0;
  }
  if (a.length != b.length) return a.length < b.length;
  return std::memcmp(ta, tb, a.length) < 0;
}

void TFolderListing::List(const std::string& folder, const std::string& mask) {
  Clear();
  const TFolderHandle fd = OpenFolder(folder);
  if (fd < 0) return;
  ListAt(fd, mask, false);
  CloseFolder(fd);
}

void TFolderListing::ListAt(TFolderHandle folderFd, const std::string& mask, bool withSubfolders) {
  Clear();
  std::vector<MaskPart> parts;
  for (std::string& p : MaskParts(mask)) parts.emplace_back(std::move(p));
  if (parts.empty() && !withSubfolders) return;

  // Every name is kept once in text_, followed by its lower-cased copy.
  const auto take = [&](const TFolderEntry& e) {
    if (e.Name[0] == '.') return;  // hidden, and "." and ".."
    const size_t len = std::strlen(e.Name);
    const size_t at = text_.size();
    text_.resize(at + 2 * len);
    char* t = text_.data() + at;
    std::memcpy(t, e.Name, len);
    for (size_t i = 0; i < len; ++i) t[len + i] = LowerAscii(t[i]);
    const std::string_view lowered(t + len, len);
    uint32_t matches = 0;
    for (const MaskPart& part : parts)
      if (part.Matches(lowered)) ++matches;
    // A link counts by what it points at; so does a file system that gives
    // no type. Only names that could be kept are looked at.
    TEntryKind kind = e.Kind;
    if (kind == TEntryKind::Unknown && (matches > 0 || withSubfolders))
      kind = EntryKindAt(folderFd, e.Name);
    const bool regular = kind == TEntryKind::File;
    const bool folder = kind == TEntryKind::Folder;
    const Entry entry{Prefix(t + len, len), at, len};
    if (regular && matches > 0) {
      for (uint32_t i = 0; i < matches; ++i) entries_.push_back(entry);
    } else if (folder && withSubfolders) {
      folders_.push_back(entry);
    } else {
      text_.resize(at);
    }
  };

  text_.reserve(1 << 16);
  while (ReadFolderEntries(folderFd, dirents_, batch_))
    for (const TFolderEntry& e : batch_) take(e);
  const auto before = [this](const Entry& a, const Entry& b) { return Before(a, b); };
  std::sort(entries_.begin(), entries_.end(), before);
  std::sort(folders_.begin(), folders_.end(), before);
}

std::string_view TFolderListing::Subfolder(size_t i) const {
  const Entry& e = folders_[i];
  return std::string_view(text_.data() + e.offset, e.length);
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& mask) {
  TFolderListing listing;
  listing.List(folder, mask);
  std::vector<std::string> names;
  names.reserve(listing.Count());
  for (size_t i = 0; i < listing.Count(); ++i) names.emplace_back(listing.Name(i));
  return names;
}

TFileListBox::TFileListBox() : directory_(WorkingFolder()) {}

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string Resolve(const std::string& base, const std::string& path) {
  return IsAbsolutePath(path) ? path : Join(base, path);
}

}  // namespace

// The folder as the file system names it once entered: links and ".."
// resolved, no closing "/" except for the root.
std::string TFileListBox::ResolveFolder(const std::string& dir) const {
  std::string resolved;
  if (!ResolvedPath(Resolve(directory_, dir), resolved) || !DirectoryExists(resolved))
    throw EKorvani("Folder not found: " + dir);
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
      slash == std::string::npos
          ? directory_
          : ResolveFolder(slash == 0 ? std::string("/") : path.substr(0, slash));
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
