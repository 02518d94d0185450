// What tells one state of a file from another without reading it: where it
// lies (its volume and its number there), its size, and when its contents
// and its entry last changed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct TFileStamp {
  uint64_t Device = 0;
  uint64_t Id = 0;
  int64_t Size = -1;
  int64_t ModifiedNs = 0;
  int64_t ChangedNs = 0;
  bool Regular = false;  // a regular file, not a folder, FIFO or device
  bool operator==(const TFileStamp&) const = default;
};

// The stamp of what is at the path (a link followed); nothing when nothing is.
std::optional<TFileStamp> FileStampOf(const std::string& path);
