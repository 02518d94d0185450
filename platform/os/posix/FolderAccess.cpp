// Folders through descriptors: getdents64 into one reused block, so that a
// tree of thousands of folders costs no DIR and its extra calls per folder.
#include "platform/os/FolderAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// O_NONBLOCK: should the path be a FIFO after all, opening it must not wait.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

TEntryKind KindOf(unsigned char type) {
  switch (type) {
    case DT_REG:
      return TEntryKind::File;
    case DT_DIR:
      return TEntryKind::Folder;
    // A link's target decides its kind, and some file systems report no type; EntryKindAt can
    // settle both.
    case DT_LNK:
    case DT_UNKNOWN:
      return TEntryKind::Unknown;
    default:
      return TEntryKind::Other;
  }
}

}  // namespace

TFolderHandle OpenFolder(const std::string& path) {
  // open fails on an empty path, so that stands for the current folder.
  return ::open(path.empty() ? "." : path.c_str(), kFolderFlags);
}

TFolderHandle OpenSubfolder(TFolderHandle parent, const std::string& name) {
  return ::openat(parent, name.c_str(), kFolderFlags);
}

void CloseFolder(TFolderHandle folder) {
  if (folder >= 0) ::close(folder);
}

// Gives one batch per call, "." and ".." included; the descriptor keeps its place, so call again
// until false, which means the end or an error alike.
bool ReadFolderEntries(TFolderHandle folder, std::vector<char>& buffer,
                       std::vector<TFolderEntry>& entries) {
  entries.clear();
  if (buffer.empty()) buffer.resize(32 << 10);
  const ssize_t got = getdents64(folder, buffer.data(), buffer.size());
  if (got <= 0) return false;
  for (ssize_t at = 0; at < got;) {
    const auto* e = reinterpret_cast<const dirent64*>(buffer.data() + at);
    // Records vary in length, so only d_reclen leads to the next one.
    at += e->d_reclen;
    entries.push_back(TFolderEntry{e->d_name, KindOf(e->d_type)});
  }
  return true;
}

TEntryKind EntryKindAt(TFolderHandle folder, const char* name) {
  struct stat st {};
  // Flags of 0 follow links: a link to a folder counts as Folder, a dangling one as Unknown.
  if (fstatat(folder, name, &st, 0) != 0) return TEntryKind::Unknown;
  if (S_ISREG(st.st_mode)) return TEntryKind::File;
  if (S_ISDIR(st.st_mode)) return TEntryKind::Folder;
  return TEntryKind::Other;
}

// An inode number is unique only within its device, so both are needed; on failure neither output
// is touched.
bool FolderIdentity(TFolderHandle folder, uint64_t& device, uint64_t& file) {
  struct stat st {};
  if (fstat(folder, &st) != 0) return false;
  device = static_cast<uint64_t>(st.st_dev);
  file = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool ResolvedPath(const std::string& path, std::string& resolved) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  resolved = real;
  std::free(real);
  return true;
}

std::string WorkingFolder() {
  std::string buf(4096, '\0');
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    // Only a short buffer is worth a retry: it doubles from 4096 bytes up to a last try at 2 MiB,
    // then "/" is returned.
    if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}
