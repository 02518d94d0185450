// A picture folder with its subfolders: each folder's own matching files in
// the lister's order, then each subfolder in the same case-insensitive name
// order, depth first. Hidden folders are left out; a folder reached twice
// (a link loop, a bind mount, two links to one folder) is listed once, by
// device and inode. Depth, folder count and file count are bounded, so a
// tree such as a whole disk ends in bounded time and memory.
//
// TTreeScanner lists trees on a thread of its own, so a show never waits for
// a large tree: it takes the last finished listing and asks for a fresh one.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct TTreeLimits {
  int MaxDepth = 64;          // subfolder levels below the listed folder
  size_t MaxFolders = 50000;  // folders entered, the listed one included
  size_t MaxFiles = 500000;   // names kept
};

class TTreeListing {
 public:
  // Lists folder (a path the caller has resolved). stop, when given, ends the
  // walk early once it is set; the listing then holds what was found so far.
  void List(const std::string& folder, const std::string& mask, const TTreeLimits& limits = {},
            const std::atomic<bool>* stop = nullptr);
  size_t Count() const { return files_.size(); }
  // The folder of file i, ending in "/", and its name.
  const std::string& FolderOf(size_t i) const { return folders_[files_[i].folder]; }
  std::string_view Name(size_t i) const;
  std::string Path(size_t i) const;
  size_t FolderCount() const { return folders_.size(); }
  // Every folder entered, each ending in "/".
  const std::vector<std::string>& Folders() const { return folders_; }
  // A limit was reached: some files or folders are not listed.
  bool Truncated() const { return truncated_; }

 private:
  struct File {
    uint32_t folder;
    uint32_t length;
    size_t offset;
  };
  struct Walk;

  std::vector<std::string> folders_;
  std::vector<char> text_;
  std::vector<File> files_;
  bool truncated_ = false;
};

class TTreeScanner {
 public:
  TTreeScanner() = default;
  ~TTreeScanner();  // ends a running walk early and joins it
  TTreeScanner(const TTreeScanner&) = delete;
  TTreeScanner& operator=(const TTreeScanner&) = delete;

  // The last finished listing of folder and mask, or nullptr when none has
  // finished yet. A listing handed out for the first time is as fresh as can
  // be; otherwise a new one starts (unless one of the same folder and mask is
  // running), for the next call. So a show listing at every step walks its
  // tree at most every other step, and never waits for the walk.
  std::shared_ptr<const TTreeListing> Take(const std::string& folder, const std::string& mask);
  // Until the running listing (if any) has finished: for tests and tools
  // that want the newest listing, never for the show.
  void Wait();
  bool Busy();

  TTreeLimits Limits;

 private:
  void Run(std::string folder, std::string mask, TTreeLimits limits);

  std::mutex mutex_;
  std::condition_variable done_;
  std::thread worker_;
  bool running_ = false;
  std::atomic<bool> stop_{false};
  std::string runningKey_;
  std::string lastKey_;
  std::shared_ptr<const TTreeListing> last_;
  bool lastTaken_ = false;
};
