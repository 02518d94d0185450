// What the dialog controls do the same on every window system: the folder
// list's lines, the file list's listing (a tree on a thread of its own, its
// result handed to the event loop's thread), the paths and the count text.
#include "platform/ui/DialogControls.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>

#include "platform/os/NameRules.h"
#include "platform/os/Runtime.h"
#include "platform/ui/Application.h"

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 inside the program, whatever the system's own code page.
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string TextOf(const fs::path& p) {
  const std::u8string u = p.generic_u8string();
  return std::string(u.begin(), u.end());
}

std::string Below(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const std::string la = LowerCase(a), lb = LowerCase(b);
  // Names that differ only in case fall back to the plain comparison, so "Data" comes before
  // "data" and the order never depends on the input's. Only identical strings count as equal,
  // which RealMountPoints needs to bring duplicates together.
  return la != lb ? la < lb : a < b;
}

std::string WithoutClosingSlash(std::string p) {
  const size_t root = PathRoot(p).size();
  while (p.size() > root && p.back() == '/') p.pop_back();
  return p;
}

std::string AbsolutePath(const std::string& p) {
  std::error_code ec;
  fs::path a = fs::absolute(PathOf(p), ec);
  if (ec) return WithoutClosingSlash(p);
  return WithoutClosingSlash(TextOf(a.lexically_normal()));
}

std::string DriveOfPath(const std::string& path, const std::vector<std::string>& drives) {
  std::string best = PathRoot(path);
  for (const auto& d : drives) {
    // A drive's letter in either case is that drive; the drive as listed
    // wins over the path's own spelling of its root.
    const bool inside =
        SameFileNameText(path, d) ||
        (!d.empty() && path.size() > d.size() && SameFileNameText(path.substr(0, d.size()), d) &&
         (d.back() == '/' || path[d.size()] == '/'));
    if (inside && d.size() >= best.size()) best = d;
  }
  return best;
}

std::string PictureCountText(size_t pictures, size_t folders, bool tree, bool truncated) {
  std::string text = (truncated ? "at least " : "") + std::to_string(pictures) +
                     (pictures == 1 ? " picture" : " pictures");
  if (tree) text += " in " + std::to_string(folders) + (folders == 1 ? " folder" : " folders");
  return text;
}

TTabSheet::TTabSheet(TForm& owner, TPageControl& control, TNativeWidget* widget, int index,
                     const std::string& caption)
    : TControl(owner, widget), control_(control), index_(index), caption_(caption) {}

// ---------------------------------------------------------------- folder list

std::vector<TFolderLine> FolderListLines(const std::string& drive, const std::string& directory) {
  std::vector<TFolderLine> lines;
  if (directory.empty()) return lines;
  // The chain from the drive's root down to the folder.
  lines.push_back({drive, drive, 0, true});
  const std::string rest =
      directory.size() > drive.size() ? directory.substr(drive.size()) : std::string();
  std::string path = drive;
  size_t pos = 0;
  while (pos < rest.size()) {
    if (rest[pos] == '/') {
      ++pos;
      continue;
    }
    const size_t next = rest.find('/', pos);
    const std::string part =
        rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    path = Below(path, part);
    lines.push_back({path, part, static_cast<int>(lines.size()), true});
    pos = next == std::string::npos ? rest.size() : next;
  }
  std::vector<std::string> subs;
  std::error_code ec;
  for (fs::directory_iterator it(PathOf(directory), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = TextOf(it->path().filename());
    if (name.empty() || name[0] == '.') continue;
    std::error_code dec;
    if (it->is_directory(dec)) subs.push_back(name);
  }
  std::sort(subs.begin(), subs.end(), LessIgnoringCase);
  const int depth = static_cast<int>(lines.size());
  for (const auto& name : subs) lines.push_back({Below(directory, name), name, depth, false});
  return lines;
}

void TFolderList::OpenLine(int line) {
  if (line < 0 || line >= static_cast<int>(lines_.size())) return;
  SetDirectory(lines_[static_cast<size_t>(line)].Path);
}

void TFolderList::SetDrive(const std::string& drive) {
  // Choosing the drive already shown keeps the folder the user has walked to, instead of jumping
  // back to the drive's root.
  if (drive == drive_ && !directory_.empty()) return;
  drive_ = drive;
  SetDirectory(drive);
}

void TFolderList::SetDirectory(const std::string& dir) {
  const std::string folder = AbsolutePath(dir);
  if (!DirectoryExists(folder)) {
    Fill();  // a folder that went away drops out of the list
    return;
  }
  const bool changed = folder != directory_;
  directory_ = folder;
  if (drive_.empty() || DriveOfPath(folder, {drive_}) != drive_) drive_ = PathRoot(folder);
  Fill();
  if (changed && OnChange) OnChange();
}

void TFolderList::Fill() {
  lines_ = FolderListLines(drive_, directory_);
  ShowLines();
}

// ---------------------------------------------------------------- file list

// A tree listing on its way to the list. The list drops it (and so any call
// queued for it) when it asks for a newer one or goes.
struct TFileNameList::TPendingTree {
  TFileNameList* list;
  TTreeListing listing;
  std::atomic<bool> done{false};
};

std::function<void()> TFileNameList::BeforeTreeWalk;

TFileNameList::~TFileNameList() { StopTreeListing(); }

void TFileNameList::ApplyFilePath(const std::string& path) {
  lister_.ApplyFilePath(path);
  Fill();
}

void TFileNameList::SetMask(const std::string& mask) {
  lister_.SetMask(mask);
  Fill();
}

void TFileNameList::SetIncludeSubfolders(bool on) {
  if (on == subfolders_) return;
  subfolders_ = on;
  Fill();
}

void TFileNameList::StopTreeListing() {
  pending_.reset();  // a result already on its way is dropped
  if (!worker_.joinable()) return;
  stop_ = true;
  worker_.join();
  stop_ = false;
}

void TFileNameList::Fill() {
  StopTreeListing();
  names_.clear();
  if (!subfolders_) {
    names_ = lister_.Items();
    summary_ = PictureCountText(names_.size(), 1, false, false);
    ShowNames();
    Listed();
    return;
  }
  summary_ = kListingText;
  ShowNames();
  Listed();
  // The walk ends early once stop_ is set: a new folder, mask or the list's
  // end. Its result goes to the event loop's thread, which shows it unless
  // the list has dropped it meanwhile.
  auto pending = std::make_shared<TPendingTree>();
  pending->list = this;
  pending_ = pending;
  worker_ = std::thread([pending, folder = lister_.Directory(), mask = lister_.Mask, this] {
    if (BeforeTreeWalk) BeforeTreeWalk();
    pending->listing.List(folder, mask, TTreeLimits{}, &stop_);
    if (stop_) return;
    pending->done = true;
    QueueHandler([weak = std::weak_ptr<TPendingTree>(pending)] {
      if (const auto p = weak.lock()) p->list->ShowPendingTree();
    });
  });
}

void TFileNameList::ShowPendingTree() {
  if (!pending_ || !pending_->done) return;
  const std::shared_ptr<TPendingTree> pending = std::exchange(pending_, nullptr);
  if (worker_.joinable()) worker_.join();  // it has handed over and ends now
  const TTreeListing& listing = pending->listing;
  std::string root = lister_.Directory();
  if (root.empty() || root.back() != '/') root += '/';
  size_t folders = 0;
  for (size_t i = 0; i < listing.Count(); ++i) {
    const std::string& folder = listing.FolderOf(i);
    if (i == 0 || &folder != &listing.FolderOf(i - 1)) ++folders;
    if (names_.size() < kShownNames) {
      const std::string below =
          folder.compare(0, root.size(), root) == 0 ? folder.substr(root.size()) : folder;
      names_.push_back(below + std::string(listing.Name(i)));
    }
  }
  summary_ = PictureCountText(listing.Count(), folders, true, listing.Truncated());
  ShowNames();
  Listed();
}

void TFileNameList::WaitForListing() {
  if (!worker_.joinable()) return;
  worker_.join();
  ShowPendingTree();  // the queued call then finds nothing left to show
}

void TFileNameList::Listed() {
  if (OnListed) OnListed();
}
