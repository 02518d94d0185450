// File stamps from stat.
#include "platform/os/FileStamp.h"

#include <sys/stat.h>

// Links are followed, so the stamp describes the target; a failed stat gives no stamp. Times join
// into nanoseconds: 2 s and 5 ns become 2000000005.
std::optional<TFileStamp> FileStampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return TFileStamp{static_cast<uint64_t>(st.st_dev),
                    static_cast<uint64_t>(st.st_ino),
                    static_cast<int64_t>(st.st_size),
                    int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
                    int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec,
                    S_ISREG(st.st_mode)};
}
