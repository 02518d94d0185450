// The tree walk: one open folder per level (at most MaxDepth + 1 at once),
// each folder read by the folder lister, which also hands back its
// subfolders, already in order. Folders are entered through their parent's
// descriptor, so a long path is never walked again from the root.
#include "platform/os/FolderTree.h"

#include <set>
#include <utility>

#include "platform/os/FileList.h"
#include "platform/os/FolderAccess.h"

struct TTreeListing::Walk {
  TTreeListing& out;
  const std::string& mask;
  const TTreeLimits& limits;
  const std::atomic<bool>* stop;
  TFolderListing scratch;
  std::set<std::pair<uint64_t, uint64_t>> seen;

  // Marks a folder entered; false when it was entered before.
  bool FirstVisit(TFolderHandle fd) {
    uint64_t device = 0, file = 0;
    if (!FolderIdentity(fd, device, file)) return false;
    return seen.emplace(device, file).second;
  }

  void Folder(TFolderHandle fd, const std::string& path, int depth) {
    if ((stop != nullptr && stop->load(std::memory_order_relaxed)) ||
        out.files_.size() >= limits.MaxFiles) {
      out.truncated_ = true;
      return;
    }
    scratch.ListAt(fd, mask, true);
    const auto index = static_cast<uint32_t>(out.folders_.size());
    out.folders_.push_back(path);
    for (size_t i = 0; i < scratch.Count(); ++i) {
      if (out.files_.size() >= limits.MaxFiles) {
        out.truncated_ = true;
        return;
      }
      const std::string_view name = scratch.Name(i);
      out.files_.push_back(File{index, static_cast<uint32_t>(name.size()), out.text_.size()});
      out.text_.insert(out.text_.end(), name.begin(), name.end());
    }
    if (scratch.SubfolderCount() == 0) return;
    if (depth >= limits.MaxDepth) {
      out.truncated_ = true;
      return;
    }
    // The scratch listing is reused below, so the names are kept here.
    std::vector<std::string> subfolders;
    subfolders.reserve(scratch.SubfolderCount());
    for (size_t i = 0; i < scratch.SubfolderCount(); ++i)
      subfolders.emplace_back(scratch.Subfolder(i));
    for (const std::string& name : subfolders) {
      if (out.folders_.size() >= limits.MaxFolders) {
        out.truncated_ = true;
        return;
      }
      // An unreadable folder is passed over; one that would block the
      // walk is never opened.
      const TFolderHandle sub = OpenSubfolder(fd, name);
      if (sub < 0) continue;
      if (FirstVisit(sub)) Folder(sub, path + name + "/", depth + 1);
      CloseFolder(sub);
    }
  }
};

void TTreeListing::List(const std::string& folder, const std::string& mask,
                        const TTreeLimits& limits, const std::atomic<bool>* stop) {
  folders_.clear();
  text_.clear();
  files_.clear();
  truncated_ = false;
  const TFolderHandle fd = OpenFolder(folder);
  if (fd < 0) return;
  Walk walk{*this, mask, limits, stop, {}, {}};
  if (limits.MaxFolders > 0 && walk.FirstVisit(fd))
    walk.Folder(fd, folder.empty() || folder.back() == '/' ? folder : folder + "/", 0);
  CloseFolder(fd);
}

std::string_view TTreeListing::Name(size_t i) const {
  const File& f = files_[i];
  return std::string_view(text_.data() + f.offset, f.length);
}

std::string TTreeListing::Path(size_t i) const {
  std::string path = FolderOf(i);
  path += Name(i);
  return path;
}

TTreeScanner::~TTreeScanner() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

std::shared_ptr<const TTreeListing> TTreeScanner::Take(const std::string& folder,
                                                       const std::string& mask) {
  std::string key = folder;
  key += '\0';
  key += mask;
  std::unique_lock lock(mutex_);
  std::shared_ptr<const TTreeListing> result = lastKey_ == key ? last_ : nullptr;
  if (result && !lastTaken_) {
    lastTaken_ = true;
    return result;
  }
  if (running_ && runningKey_ == key) return result;
  // Another tree is being listed: it is not wanted any more.
  if (running_) stop_ = true;
  lock.unlock();
  if (worker_.joinable()) worker_.join();
  lock.lock();
  stop_ = false;
  running_ = true;
  runningKey_ = std::move(key);
  worker_ = std::thread(&TTreeScanner::Run, this, folder, mask, Limits);
  return result;
}

void TTreeScanner::Run(std::string folder, std::string mask, TTreeLimits limits) {
  auto listing = std::make_shared<TTreeListing>();
  listing->List(folder, mask, limits, &stop_);
  std::lock_guard lock(mutex_);
  running_ = false;
  if (!stop_) {
    lastKey_ = runningKey_;
    last_ = std::move(listing);
    lastTaken_ = false;
  }
  done_.notify_all();
}

void TTreeScanner::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !running_; });
}

bool TTreeScanner::Busy() {
  std::lock_guard lock(mutex_);
  return running_;
}
