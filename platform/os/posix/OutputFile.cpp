// Output files through descriptors: created with mode 0666, so the umask
// gives them the user's normal mode.
#include "platform/os/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

TOutputFile::~TOutputFile() {
  if (handle_ != -1) ::close(static_cast<int>(handle_));
}

bool TOutputFile::Create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    why_ = std::strerror(errno);
    return false;
  }
  handle_ = fd;
  return true;
}

bool TOutputFile::Write(const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // write may take fewer bytes than asked: if 4 of 10 go, p moves on 4 and n becomes 6.
    const ssize_t w = ::write(static_cast<int>(handle_), p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      why_ = std::strerror(errno);
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool TOutputFile::Close() {
  const int fd = static_cast<int>(handle_);
  // Cleared before closing, so the destructor cannot close the same number again, even after a
  // failure.
  handle_ = -1;
  // Some file systems report a failed write only here, so success from Write alone is not enough.
  if (::close(fd) != 0) {
    why_ = std::strerror(errno);
    return false;
  }
  return true;
}

bool MoveFileOver(const std::string& from, const std::string& to, std::string& why) {
  // An existing target is replaced in one step; across file systems rename fails and nothing is
  // copied.
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

void RemoveRegularFile(const std::string& path) {
  struct stat st {};
  // lstat does not follow a link, so links stay, as do folders.
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}
