// The folder watch on Linux inotify: one instance per set, read without
// blocking.
#include "platform/os/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// What changes a listing: entries made, removed or renamed, and the folder
// itself going away.
constexpr uint32_t kListingEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

TFolderWatch::~TFolderWatch() { Clear(); }

void TFolderWatch::Clear() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  whole_ = false;
  changed_ = false;
}

void TFolderWatch::Watch(const std::vector<std::string>& folders) {
  Clear();
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  whole_ = fd_ >= 0;
  for (const std::string& folder : folders) {
    if (!whole_) return;
    // The kernel keeps one watch per folder; naming one twice changes nothing.
    if (inotify_add_watch(fd_, folder.c_str(), kListingEvents) < 0) whole_ = false;
  }
}

bool TFolderWatch::TakeChange() {
  if (!whole_) return true;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nothing more waiting (EAGAIN), or the instance failed
    for (size_t at = 0; at + sizeof(inotify_event) <= static_cast<size_t>(n);) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      // Hidden names are never listed: a download's or copy's temporary
      // file comes and goes without touching the list.
      const bool hidden = event.len > 0 && name[0] == '.';
      if (!hidden || (event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_UNMOUNT)) != 0) changed_ = true;
      at += sizeof(inotify_event) + event.len;
    }
  }
  return std::exchange(changed_, false);
}
