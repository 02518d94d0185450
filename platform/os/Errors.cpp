// Messages about files: the loaders' words, the file, and why it could not
// be opened when that is the reason.
#include "platform/os/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Why the file cannot be read, empty when it can be opened as a regular
// file (its contents are then what the loader refused). Opened without
// blocking, as the loaders open it, so a FIFO is never waited on.
std::string WhyNotReadable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular ? std::string() : "not a regular file";
}

}  // namespace

std::string MessageAboutFile(const std::string& message, const std::string& path) {
  std::string text = message;
  if (message.find(path) == std::string::npos) text += ": " + path;
  if (const std::string why = WhyNotReadable(path);
      !why.empty() && message.find("cannot be opened") == std::string::npos)
    text += " (cannot be opened: " + why + ")";
  return text;
}
