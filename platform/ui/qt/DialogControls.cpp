// The dialog controls. The drive box reads /proc/self/mounts once, when it is
// made; the folder list reads the shown folder each time it changes.
#include "platform/ui/qt/DialogControls.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "platform/os/Runtime.h"
#include "platform/ui/Forms.h"

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Mount paths escape blanks and a few other bytes as \ooo (octal).
std::string UnescapeMountPath(const std::string& s) {
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// File systems that hold no user files: kernel views, memory, containers'
// plumbing and packaged images.
bool PseudoFileSystem(const std::string& type) {
  static const std::set<std::string> kPseudo = {
      "proc",        "sysfs",   "devtmpfs",  "devpts",      "tmpfs",
      "ramfs",       "cgroup",  "cgroup2",   "securityfs",  "pstore",
      "debugfs",     "tracefs", "configfs",  "fusectl",     "mqueue",
      "hugetlbfs",   "autofs",  "bpf",       "binfmt_misc", "efivarfs",
      "rpc_pipefs",  "nsfs",    "selinuxfs", "squashfs",    "fuse.gvfsd-fuse",
      "fuse.portal", "nfsd",    "overlay"};
  return kPseudo.count(type) != 0;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const std::string la = LowerCase(a), lb = LowerCase(b);
  return la != lb ? la < lb : a < b;
}

}  // namespace

std::string WithoutClosingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string AbsolutePath(const std::string& p) {
  std::error_code ec;
  fs::path a = fs::absolute(fs::path(p), ec);
  if (ec) return WithoutClosingSlash(p);
  return WithoutClosingSlash(a.lexically_normal().string());
}

std::vector<std::string> RealMountPoints(const std::string& mountsText) {
  std::vector<std::string> others;
  std::istringstream lines(mountsText);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string source, target, type;
    if (!(fields >> source >> target >> type)) continue;
    target = UnescapeMountPath(target);
    if (target == "/" || target.empty() || target[0] != '/' || PseudoFileSystem(type)) continue;
    // Bind mounts of single files (containers) are no drives.
    std::error_code ec;
    if (!fs::is_directory(fs::path(target), ec)) continue;
    others.push_back(WithoutClosingSlash(target));
  }
  std::sort(others.begin(), others.end(), LessIgnoringCase);
  others.erase(std::unique(others.begin(), others.end()), others.end());
  std::vector<std::string> drives{"/"};
  drives.insert(drives.end(), others.begin(), others.end());
  return drives;
}

std::string DriveOfPath(const std::string& path, const std::vector<std::string>& drives) {
  std::string best = "/";
  for (const auto& d : drives) {
    if (d == "/") continue;
    const bool inside = path == d || (path.size() > d.size() && path.compare(0, d.size(), d) == 0 &&
                                      path[d.size()] == '/');
    if (inside && d.size() > best.size()) best = d;
  }
  return best;
}

TRadioGroupBox::TRadioGroupBox(const QString& title, const std::vector<std::string>& items,
                               QWidget* parent)
    : QGroupBox(title, parent) {
  auto* layout = new QVBoxLayout(this);
  for (const auto& caption : items) {
    auto* b = new QRadioButton(Q(caption), this);
    layout->addWidget(b);
    buttons_.push_back(b);
    QObject::connect(b, &QRadioButton::clicked, this, [this] { Dispatch(OnClick); });
    QObject::connect(b, &QRadioButton::toggled, this, [this] { UpdateTabStop(); });
  }
  UpdateTabStop();
}

void TRadioGroupBox::UpdateTabStop() {
  const int stop = std::max(ItemIndex(), 0);
  for (size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setFocusPolicy(static_cast<int>(i) == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioGroupBox::SetTabOrder(QWidget* before, QWidget* after) {
  QWidget* previous = before;
  for (auto* b : buttons_) {
    QWidget::setTabOrder(previous, b);
    previous = b;
  }
  QWidget::setTabOrder(previous, after);
}

int TRadioGroupBox::ItemIndex() const {
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

void TRadioGroupBox::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) index = -1;
  if (index == ItemIndex()) return;
  if (index < 0) {
    // An exclusive item cannot be unticked while exclusive.
    for (auto* b : buttons_) {
      b->setAutoExclusive(false);
      b->setChecked(false);
      b->setAutoExclusive(true);
    }
    UpdateTabStop();
    return;
  }
  buttons_[static_cast<size_t>(index)]->setChecked(true);
  if (OnClick) OnClick();
}

TUpDownButtons::TUpDownButtons(QLineEdit* associate, QWidget* parent)
    : QWidget(parent),
      associate_(associate),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
  Max = 99;
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  up_->setAutoRepeat(true);
  down_->setAutoRepeat(true);
  up_->setFocusPolicy(Qt::NoFocus);
  down_->setFocusPolicy(Qt::NoFocus);
  setFocusPolicy(Qt::NoFocus);
  QObject::connect(up_, &QToolButton::clicked, this, [this] { RunHandler([this] { Step(1); }); });
  QObject::connect(down_, &QToolButton::clicked, this,
                   [this] { RunHandler([this] { Step(-1); }); });
  if (associate_) associate_->installEventFilter(this);
}

bool TUpDownButtons::eventFilter(QObject* watched, QEvent* event) {
  if (watched == associate_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      RunHandler([this, key] { Step(key == Qt::Key_Up ? 1 : -1); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TUpDownButtons::SetPosition(int32_t p) {
  position_ = Clamped(p);
  if (associate_) associate_->setText(QString::number(position_));
}

void TUpDownButtons::Step(int delta) {
  const int16_t next = Stepped(position_, delta);
  if (next != position_) SetPosition(next);
}

TDriveBox::TDriveBox(QWidget* parent) : QComboBox(parent) {
  std::ifstream in("/proc/self/mounts");
  std::stringstream text;
  text << in.rdbuf();
  drives_ = RealMountPoints(text.str());
  for (const auto& d : drives_) addItem(Q(d));
}

std::string TDriveBox::Drive() const {
  const int i = currentIndex();
  return i >= 0 && i < static_cast<int>(drives_.size()) ? drives_[static_cast<size_t>(i)]
                                                        : std::string("/");
}

void TDriveBox::SetDrive(const std::string& path) {
  const std::string drive = DriveOfPath(path, drives_);
  const auto it = std::find(drives_.begin(), drives_.end(), drive);
  if (it != drives_.end()) setCurrentIndex(static_cast<int>(it - drives_.begin()));
}

TFolderList::TFolderList(QWidget* parent) : QListWidget(parent) {
  QObject::connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    RunHandler([this, item] { EnterItem(item); });
  });
  QObject::connect(this, &QListWidget::itemClicked, this, [this] { Dispatch(OnClick); });
}

void TFolderList::keyPressEvent(QKeyEvent* event) {
  QListWidgetItem* item = currentItem();
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && item &&
      item->data(Qt::UserRole).toString().toStdString() != directory_) {
    // Enter on another folder's line walks into it; on the shown folder's own
    // line it goes on to the dialog and presses OK.
    RunHandler([this, item] { EnterItem(item); });
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void TFolderList::EnterItem(QListWidgetItem* item) {
  if (!item) return;
  SetDirectory(item->data(Qt::UserRole).toString().toStdString());
}

void TFolderList::SetDrive(const std::string& drive) {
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
  if (drive_.empty() || DriveOfPath(folder, {drive_}) != drive_) drive_ = "/";
  Fill();
  if (changed && OnChange) OnChange();
}

void TFolderList::Fill() {
  clear();
  if (directory_.empty()) return;
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  // The chain from the drive's root down to the shown folder.
  std::vector<std::string> chain{drive_};
  std::string rest =
      directory_.size() > drive_.size() ? directory_.substr(drive_.size()) : std::string();
  std::string path = drive_;
  size_t pos = 0;
  while (pos < rest.size()) {
    if (rest[pos] == '/') {
      ++pos;
      continue;
    }
    const size_t next = rest.find('/', pos);
    const std::string part =
        rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    path = path == "/" ? "/" + part : path + "/" + part;
    chain.push_back(path);
    pos = next == std::string::npos ? rest.size() : next;
  }
  int depth = 0;
  for (const auto& p : chain) {
    const std::string name = depth == 0 ? p : p.substr(p.rfind('/') + 1);
    auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + Q(name), this);
    item->setData(Qt::UserRole, Q(p));
    ++depth;
  }
  setCurrentRow(count() - 1);
  std::vector<std::string> subs;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(directory_), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code dec;
    if (it->is_directory(dec)) subs.push_back(name);
  }
  std::sort(subs.begin(), subs.end(), LessIgnoringCase);
  for (const auto& name : subs) {
    auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + Q(name), this);
    item->setData(Qt::UserRole, Q(directory_ == "/" ? "/" + name : directory_ + "/" + name));
  }
}

std::function<void()> TFileNameList::BeforeTreeWalk;

TFileNameList::TFileNameList(QWidget* parent) : QListWidget(parent) {
  // A long path below the folder keeps its file name in view.
  setTextElideMode(Qt::ElideLeft);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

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
  ++generation_;  // a result already on its way is dropped
  if (!worker_.joinable()) return;
  stop_ = true;
  worker_.join();
  stop_ = false;
}

void TFileNameList::Fill() {
  StopTreeListing();
  clear();
  names_.clear();
  if (!subfolders_) {
    names_ = lister_.Items();
    for (const auto& name : names_) addItem(Q(name));
    summary_ = PictureCountText(names_.size(), 1, false, false);
    Listed();
    return;
  }
  summary_ = kListingText;
  Listed();
  // The walk ends early once stop_ is set: a new folder, mask or the list's
  // end. Its result is handed to this list's thread, which drops it when a
  // newer listing has been asked for meanwhile.
  worker_ = std::thread(
      [this, generation = generation_, folder = lister_.Directory(), mask = lister_.Mask] {
        if (BeforeTreeWalk) BeforeTreeWalk();
        auto listing = std::make_shared<TTreeListing>();
        listing->List(folder, mask, TTreeLimits{}, &stop_);
        if (stop_) return;
        QMetaObject::invokeMethod(
            this, [this, generation, listing] { ShowTree(generation, *listing); },
            Qt::QueuedConnection);
      });
}

void TFileNameList::ShowTree(uint64_t generation, const TTreeListing& listing) {
  if (generation != generation_) return;
  if (worker_.joinable()) worker_.join();  // it has handed over and ends now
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
  for (const auto& name : names_) addItem(Q(name));
  summary_ = PictureCountText(listing.Count(), folders, true, listing.Truncated());
  Listed();
}

void TFileNameList::WaitForListing() {
  if (worker_.joinable()) {
    // Joined here, the handed-over result waits in the queue: show it now.
    worker_.join();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
}

void TFileNameList::Listed() {
  if (OnListed) OnListed();
}

std::string PictureCountText(size_t pictures, size_t folders, bool tree, bool truncated) {
  std::string text = (truncated ? "at least " : "") + std::to_string(pictures) +
                     (pictures == 1 ? " picture" : " pictures");
  if (tree) text += " in " + std::to_string(folders) + (folders == 1 ? " folder" : " folders");
  return text;
}
