// Whole-file reads: opened without blocking, so a FIFO or device is seen for
// what it is before anything is read from it.
#include "platform/os/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

bool ReadRegularFile(const std::string& fileName, std::vector<uint8_t>& out, uint64_t maxBytes,
                     void (*prepare)(void*, size_t)) {
  out.clear();
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<uint64_t>(st.st_size) <= maxBytes;
  if (ok) {
    try {
      if (prepare && st.st_size > 0) {
        out.reserve(static_cast<size_t>(st.st_size));
        prepare(out.data(), static_cast<size_t>(st.st_size));
      }
      out.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  size_t got = 0;
  while (ok && got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
    } else if (n == 0) {
      break;  // the file shrank since it was measured
    } else {
      got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!ok) {
    out.clear();
    return false;
  }
  out.resize(got);
  return true;
}
