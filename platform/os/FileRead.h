// Whole-file reads for the picture decoders: regular files only, never
// blocking, bounded in size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest picture file read into memory: 2 GiB.
inline constexpr uint64_t kMaxPictureFileBytes = uint64_t{2} << 30;

// Reads a whole regular file without ever blocking: a FIFO, socket or device
// is refused without being read, as is a file larger than maxBytes. Returns
// false when the file cannot be read; `out` then holds nothing useful.
// `prepare`, when given, is shown the storage the file goes into before
// anything is written there (the picture loader faults it in on several
// threads at once).
bool ReadRegularFile(const std::string& fileName, std::vector<uint8_t>& out,
                     uint64_t maxBytes = kMaxPictureFileBytes,
                     void (*prepare)(void* storage, size_t bytes) = nullptr);
// The first bytes of a regular file (all of it when it is shorter), read on
// the same terms; `fileSize`, when given, gets the whole file's size. False
// when the file cannot be read.
bool ReadFileHead(const std::string& fileName, size_t bytes, std::vector<uint8_t>& out,
                  uint64_t* fileSize = nullptr, uint64_t maxBytes = kMaxPictureFileBytes);
