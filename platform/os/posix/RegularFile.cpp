// Regular files opened with O_NONBLOCK, so that a FIFO is seen for what it is
// before anything is read from it.
#include "platform/os/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TRegularFile::~TRegularFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool TRegularFile::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why_ = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    why_ = "not a regular file";
    return false;
  }
  handle_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

int64_t TRegularFile::Read(void* to, size_t n, uint64_t offset) const {
  auto* p = static_cast<char*>(to);
  size_t got = 0;
  while (got < n) {
    const ssize_t r =
        ::pread(static_cast<int>(handle_), p + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;  // the file shrank since it was measured
    got += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(got);
}
