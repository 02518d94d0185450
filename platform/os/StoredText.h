// A small text file kept whole on disk (the settings file): read in one go
// with what tells its state from the next, and rewritten so that a crash, a
// full disk or a kill never leaves half a file. How that is made safe is the
// platform's: a lock, a temporary file renamed over the old one, or the file
// rewritten in place where its folder takes no new file.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// One state of a file: a write by rename makes a new file, one in place
// changes the size or the times.
struct TFileStamp {
  uint64_t Device = 0;
  uint64_t File = 0;
  int64_t Size = -1;
  int64_t ModifiedNs = 0;
  int64_t ChangedNs = 0;
  bool operator==(const TFileStamp&) const = default;
};

enum class TStoredRead {
  Unreadable,  // missing, unreadable, no regular file, or larger than the cap
  Unchanged,   // the file still has the stamp the caller knows; not read
  Read,
};

// Reads the regular file at path whole, never blocking on a FIFO put in its
// place. known, when given, is a stamp whose text the caller holds. settled
// says the stamp will differ at the file's next change: until the clock that
// stamps the file has moved past its last change, a change in place of the
// same size could keep the stamp.
TStoredRead ReadStoredText(const std::string& path, uint64_t maxBytes, const TFileStamp* known,
                           std::string& text, TFileStamp& stamp, bool& settled);

// Replaces the file's text by edit(its text now), under a lock that other
// writers of the file wait for (a link is followed, and stays a link). False,
// the file as it was, when the file cannot be read or written, is read-only,
// is larger than maxBytes before or after the edit, or when another writer
// holds the lock longer than the lock wait.
bool RewriteStoredText(const std::string& path, uint64_t maxBytes,
                       const std::function<std::string(const std::string&)>& edit);

// The path names a regular file larger than maxBytes.
bool StoredTextTooLarge(const std::string& path, uint64_t maxBytes);

// How long a rewrite waits for another writer's lock (2000 ms).
void SetStoredTextLockWait(std::chrono::milliseconds wait);
