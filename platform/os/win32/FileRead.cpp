// Whole-file and head reads on Windows, through the shared, never-blocking
// open of TRegularFile: a device is refused before anything is read.
#include "platform/os/FileRead.h"

#include <algorithm>
#include <new>

#include "platform/os/RegularFile.h"

bool ReadRegularFile(const std::string& fileName, std::vector<uint8_t>& out, uint64_t maxBytes,
                     void (*prepare)(void*, size_t)) {
  out.clear();
  TRegularFile file;
  if (!file.Open(fileName) || file.Size() > maxBytes) return false;
  const auto size = static_cast<size_t>(file.Size());
  try {
    if (prepare && size > 0) {
      out.reserve(size);
      prepare(out.data(), size);
    }
    out.resize(size);
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  const int64_t got = file.Read(out.data(), out.size(), 0);
  out.resize(got < 0 ? 0 : static_cast<size_t>(got));  // the file may have shrunk
  return got >= 0;
}

bool ReadFileHead(const std::string& fileName, size_t bytes, std::vector<uint8_t>& out,
                  uint64_t* fileSize, uint64_t maxBytes) {
  out.clear();
  TRegularFile file;
  if (!file.Open(fileName) || file.Size() > maxBytes) return false;
  if (fileSize) *fileSize = file.Size();
  out.resize(static_cast<size_t>(std::min<uint64_t>(bytes, file.Size())));
  const int64_t got = file.Read(out.data(), out.size(), 0);
  out.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return got >= 0;
}
