// A regular file opened for reading, the way every picture and settings read
// opens one: never blocking, so a FIFO, socket or device put where a picture
// was expected is refused before anything waits on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class TRegularFile {
 public:
  TRegularFile() = default;
  TRegularFile(const TRegularFile&) = delete;
  TRegularFile& operator=(const TRegularFile&) = delete;
  ~TRegularFile();

  // False, with Why() saying why in the system's words ("not a regular
  // file" for a folder, FIFO or device), when it cannot be read.
  bool Open(const std::string& path);
  // The size measured when it was opened.
  uint64_t Size() const { return size_; }
  // Up to n bytes from offset; fewer only where the file ends, -1 on an error.
  int64_t Read(void* to, size_t n, uint64_t offset) const;
  // Exactly n bytes from offset.
  bool ReadExactly(void* to, size_t n, uint64_t offset) const {
    return Read(to, n, offset) == static_cast<int64_t>(n);
  }
  const std::string& Why() const { return why_; }

 private:
  intptr_t handle_ = -1;  // the system's descriptor or handle
  uint64_t size_ = 0;
  std::string why_;
};
