// Whole-file reads: opened without blocking, so a FIFO or device is seen for
// what it is before anything is read from it.
#include "platform/os/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// Opens a regular file of at most maxBytes without blocking; -1 if it is none.
int OpenRegular(const std::string& fileName, uint64_t maxBytes, struct stat* st) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, st) == 0 && S_ISREG(st->st_mode) && st->st_size >= 0 &&
      static_cast<uint64_t>(st->st_size) <= maxBytes)
    return fd;
  ::close(fd);
  return -1;
}

// Reads up to n bytes from the start; false on an error. `got` may fall
// short of n when the file shrank since it was measured.
bool ReadFromStart(int fd, uint8_t* to, size_t n, size_t* got) {
  *got = 0;
  while (*got < n) {
    const ssize_t r = ::read(fd, to + *got, n - *got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    *got += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

bool ReadRegularFile(const std::string& fileName, std::vector<uint8_t>& out, uint64_t maxBytes,
                     void (*prepare)(void*, size_t)) {
  out.clear();
  struct stat st {};
  const int fd = OpenRegular(fileName, maxBytes, &st);
  if (fd < 0) return false;
  bool ok = true;
  try {
    if (prepare && st.st_size > 0) {
      out.reserve(static_cast<size_t>(st.st_size));
      prepare(out.data(), static_cast<size_t>(st.st_size));
    }
    out.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  size_t got = 0;
  ok = ok && ReadFromStart(fd, out.data(), out.size(), &got);
  ::close(fd);
  if (!ok) {
    out.clear();
    return false;
  }
  out.resize(got);
  return true;
}

bool ReadFileHead(const std::string& fileName, size_t bytes, std::vector<uint8_t>& out,
                  uint64_t* fileSize, uint64_t maxBytes) {
  out.clear();
  struct stat st {};
  const int fd = OpenRegular(fileName, maxBytes, &st);
  if (fd < 0) return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (fileSize) *fileSize = size;
  out.resize(static_cast<size_t>(std::min<uint64_t>(bytes, size)));
  size_t got = 0;
  const bool ok = ReadFromStart(fd, out.data(), out.size(), &got);
  ::close(fd);
  out.resize(ok ? got : 0);
  return ok;
}
