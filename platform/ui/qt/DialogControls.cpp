// The dialog controls on Qt Widgets: tab pages on a QTabWidget, check box,
// radio group, the drive box (reading /proc/self/mounts once, when it is
// made), the folder and file lists, the image view and the two pickers.
#include "platform/ui/qt/DialogControls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/ui/DialogControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/qt/QtSupport.h"

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Mount paths escape blanks and a few other bytes as \ooo (octal).
std::string UnescapeMountPath(const std::string& s) {
  // Only 0 to 7 count, so a backslash followed by an 8 or a 9 is ordinary text and stays as it
  // stands.
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash with fewer than three characters after it fails the length test and is copied
    // unchanged, so the look-ahead never reads past the end.
    if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
      // For \040 this gives 0*64 + 4*8 + 0 = 32, a blank; for \134 it gives 64 + 24 + 4 = 92, a
      // backslash. The result goes to the output and is not scanned again, so a decoded backslash
      // cannot start a new escape.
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
  // The whole type name must match. A fuse type that is not listed by its full name therefore
  // counts as a real drive.
  return kPseudo.count(type) != 0;
}

template <class TWidget>
TWidget* As(const TControl& c) {
  // The cast is unchecked: TWidget must be the class the control's constructor made, or a base of
  // it.
  return static_cast<TWidget*>(ui_qt::WidgetOf(c));
}

// The group's items; Tab enters the group at its ticked item, or at the
// first while none is ticked; the other items are reached with the arrow keys.
class TRadioGroupWidget : public QGroupBox {
 public:
  TRadioGroupWidget(QWidget* parent, TRadioGroup& control) : QGroupBox(parent), control_(control) {
    // The layout installs itself on the group box, where SetItems finds it again through layout().
    new QVBoxLayout(this);
  }
  void SetItems(const std::vector<std::string>& items) {
    // Deleting a button also takes it out of the layout and out of the group's children. The new
    // buttons start unticked, so ItemIndex() is -1 after any change of items.
    for (auto* b : buttons_) delete b;
    buttons_.clear();
    for (const auto& caption : items) {
      auto* b = new QRadioButton(Q(caption), this);
      layout()->addWidget(b);
      buttons_.push_back(b);
      // Qt sends clicked for a press by the user or a call of click(), but not for setChecked();
      // that is why TRadioGroup::SetItemIndex runs OnClick itself.
      QObject::connect(b, &QRadioButton::clicked, this, [this] { Dispatch(control_.OnClick); });
      // Unlike clicked, toggled also follows ticks set by the program, so the tab stop moves with
      // the tick however it came about.
      QObject::connect(b, &QRadioButton::toggled, this, [this] { UpdateTabStop(); });
    }
    UpdateTabStop();
  }
  int ItemIndex() const {
    // The buttons share one parent and are auto-exclusive, so at most one is ticked and the first
    // one found is the answer.
    for (size_t i = 0; i < buttons_.size(); ++i)
      if (buttons_[i]->isChecked()) return static_cast<int>(i);
    return -1;
  }
  void UntickAll() {
    // An exclusive item cannot be unticked while exclusive.
    for (auto* b : buttons_) {
      b->setAutoExclusive(false);
      // This sends toggled but not clicked, so unticking the group does not run OnClick.
      b->setChecked(false);
      b->setAutoExclusive(true);
    }
    UpdateTabStop();
  }
  const std::vector<QRadioButton*>& Buttons() const { return buttons_; }

 private:
  void UpdateTabStop() {
    // With nothing ticked ItemIndex() is -1, which becomes 0 here: the first item takes the Tab
    // stop, and the group stays reachable from the keyboard.
    const int stop = std::max(ItemIndex(), 0);
    for (size_t i = 0; i < buttons_.size(); ++i)
      buttons_[i]->setFocusPolicy(static_cast<int>(i) == stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
  TRadioGroup& control_;
  std::vector<QRadioButton*> buttons_;
};

// Enter on another folder's line walks into it; on the shown folder's own
// line it goes on to the dialog and presses its default button.
class TFolderListWidget : public QListWidget {
 public:
  TFolderListWidget(QWidget* parent, TFolderList& control)
      : QListWidget(parent), control_(control) {
    // The row number doubles as the index into the control's lines, which holds because ShowLines
    // adds one item per line in the same order.
    QObject::connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
      RunHandler([this, item] { control_.OpenLine(row(item)); });
    });
    QObject::connect(this, &QListWidget::itemClicked, this, [this] { Dispatch(control_.OnClick); });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // The row is -1 while the list has no current item, hence the range test before the line is
    // looked up.
    const int line = currentRow();
    const auto& lines = control_.Lines();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && line >= 0 &&
        line < static_cast<int>(lines.size()) &&
        lines[static_cast<size_t>(line)].Path != control_.Directory()) {
      RunHandler([this, line] { control_.OpenLine(line); });
      // An accepted key stops here; passed on to the dialog, it would press the default button as
      // well.
      event->accept();
      return;
    }
    QListWidget::keyPressEvent(event);
  }

 private:
  TFolderList& control_;
};

}  // namespace

// The result begins with "/" even when the text is empty; the other mount folders follow, sorted
// without regard to case.
std::vector<std::string> RealMountPoints(const std::string& mountsText) {
  std::vector<std::string> others;
  std::istringstream lines(mountsText);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string source, target, type;
    // The fields are split before the path is unescaped, since a blank inside a path is still
    // written as \040 at this point and cannot break the field in two. A line with fewer than
    // three fields is skipped.
    if (!(fields >> source >> target >> type)) continue;
    target = UnescapeMountPath(target);
    // The root is left out here because it is put in front of the sorted list at the end.
    if (target == "/" || target.empty() || target[0] != '/' || PseudoFileSystem(type)) continue;
    // Bind mounts of single files (containers) are no drives.
    std::error_code ec;
    // With the error code passed in, a mount that cannot be examined yields false and is skipped
    // instead of throwing.
    if (!fs::is_directory(fs::path(target), ec)) continue;
    others.push_back(WithoutClosingSlash(target));
  }
  std::sort(others.begin(), others.end(), LessIgnoringCase);
  others.erase(std::unique(others.begin(), others.end()), others.end());
  std::vector<std::string> drives{"/"};
  drives.insert(drives.end(), others.begin(), others.end());
  return drives;
}

// Turns "description|patterns" pairs into Qt's name filters. "Bitmaps|*.bmp;*.dib" becomes
// "Bitmaps (*.bmp *.dib)", and "Bitmaps (*.bmp;*.dib)|*.bmp;*.dib" gives the same, its patterns
// not being repeated.
std::vector<std::string> QtPictureFilters(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The test includes the end of the string, so a closing bar still yields an empty last part; the
  // loop ends by the break when no further bar is found.
  while (start <= filter.size()) {
    const size_t bar = filter.find('|', start);
    parts.push_back(
        filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<std::string> out;
  // Parts are taken in pairs: a last description without patterns is dropped, and an empty filter
  // gives an empty list.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    const std::string& description = parts[i];
    const std::string& patterns = parts[i + 1];
    std::string spaced = patterns;
    std::replace(spaced.begin(), spaced.end(), ';', ' ');
    // Qt reads the patterns from the closing parentheses, blank-separated.
    const std::string tail = "(" + patterns + ")";
    // The comparison uses the patterns with their semicolons, as the description writes them; only
    // the text put in their place is blank-separated.
    if (description.size() >= tail.size() &&
        description.compare(description.size() - tail.size(), tail.size(), tail) == 0)
      out.push_back(description.substr(0, description.size() - tail.size()) + "(" + spaced + ")");
    else
      out.push_back(description + " (" + spaced + ")");
  }
  return out;
}

// Runs the handler later from the event loop, even when called on the application's own thread, so
// the caller's current work finishes first. Without an application object the handler is dropped.
void QueueHandler(std::function<void()> handler) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app, [handler = std::move(handler)] { RunHandler(handler); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- pages

TPageControl::TPageControl(TForm& owner, TControl* parent)
    : TControl(owner, ui_qt::NativeOf(new QTabWidget(ui_qt::ParentWidgetOf(owner, parent)))) {}

TPageControl::~TPageControl() = default;  // the pages' widgets belong to the tab widget

// The page is made without a parent because addTab hands it to the tab widget. The sheet lives in
// its own allocation, so the returned reference stays good when pages_ grows.
TTabSheet& TPageControl::AddPage(const std::string& caption) {
  auto* page = new QWidget();
  As<QTabWidget>(*this)->addTab(page, Q(caption));
  pages_.push_back(std::unique_ptr<TTabSheet>(
      new TTabSheet(owner_, *this, ui_qt::NativeOf(page), PageCount(), caption)));
  return *pages_.back();
}

// This is -1 while there are no pages.
int TPageControl::ActivePageIndex() const { return As<QTabWidget>(*this)->currentIndex(); }

void TPageControl::SetActivePageIndex(int index) {
  if (index >= 0 && index < PageCount()) As<QTabWidget>(*this)->setCurrentIndex(index);
}

// ---------------------------------------------------------------- check box, radio group

TCheckBox::TCheckBox(TForm& owner, TControl* parent) : TButtonControl(owner, nullptr) {
  auto* box = new QCheckBox(ui_qt::ParentWidgetOf(owner, parent));
  widget_ = ui_qt::NativeOf(box);
  // Because toggled is used and not clicked, a SetChecked that changes the state runs OnClick too;
  // setting the state it already has does not.
  QObject::connect(box, &QCheckBox::toggled, box, [this] { Dispatch(OnClick); });
}

bool TCheckBox::Checked() const { return As<QCheckBox>(*this)->isChecked(); }

void TCheckBox::SetChecked(bool checked) { As<QCheckBox>(*this)->setChecked(checked); }

TRadioGroup::TRadioGroup(TForm& owner, TControl* parent) : TControl(owner, nullptr) {
  // The widget keeps a reference to this control, so it is made in the body, once the base is
  // built with a null widget.
  widget_ = ui_qt::NativeOf(new TRadioGroupWidget(ui_qt::ParentWidgetOf(owner, parent), *this));
}

void TRadioGroup::SetCaption(const std::string& c) {
  caption_ = c;
  As<QGroupBox>(*this)->setTitle(Q(c));
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
  // items_ and the widget's buttons must stay the same length: SetItemIndex checks its index
  // against items_ and then uses it on the buttons.
  items_ = items;
  As<TRadioGroupWidget>(*this)->SetItems(items);
}

int TRadioGroup::ItemIndex() const { return As<TRadioGroupWidget>(*this)->ItemIndex(); }

void TRadioGroup::SetItemIndex(int index) {
  auto* group = As<TRadioGroupWidget>(*this);
  // Any index out of range means "none ticked".
  if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
  // Asking for the item already ticked changes nothing and runs no OnClick.
  if (index == group->ItemIndex()) return;
  if (index < 0) {
    group->UntickAll();
    return;
  }
  group->Buttons()[static_cast<size_t>(index)]->setChecked(true);
  // Setting the tick from the program sends no clicked signal, so the handler is called here.
  // Unticking, above, returns without it.
  if (OnClick) OnClick();
}

// Acts like a press by the user: OnClick runs through the button's clicked signal, even when the
// item is already ticked, which SetItemIndex would pass over.
void TRadioGroup::ClickItem(int index) {
  const auto& buttons = As<TRadioGroupWidget>(*this)->Buttons();
  if (index >= 0 && index < static_cast<int>(buttons.size()))
    buttons[static_cast<size_t>(index)]->click();
}

// ---------------------------------------------------------------- drives and folders

TDriveBox::TDriveBox(TForm& owner, TControl* parent) : TControl(owner, nullptr) {
  auto* box = new QComboBox(ui_qt::ParentWidgetOf(owner, parent));
  widget_ = ui_qt::NativeOf(box);
  // If the file cannot be read the text stays empty, and the box offers only "/".
  std::ifstream in("/proc/self/mounts");
  std::stringstream text;
  text << in.rdbuf();
  drives_ = RealMountPoints(text.str());
  for (const auto& d : drives_) box->addItem(Q(d));
  // Connected after the box is filled, since adding the first item makes it current and would
  // otherwise run OnChange during construction.
  QObject::connect(box, &QComboBox::currentIndexChanged, box, [this] { Dispatch(OnChange); });
}

std::string TDriveBox::Drive() const {
  const int i = As<QComboBox>(*this)->currentIndex();
  return i >= 0 && i < static_cast<int>(drives_.size()) ? drives_[static_cast<size_t>(i)]
                                                        : std::string("/");
}

void TDriveBox::SetDrive(const std::string& path) {
  const std::string drive = DriveOfPath(path, drives_);
  const auto it = std::find(drives_.begin(), drives_.end(), drive);
  // An index that differs from the current one makes the box signal the change, so OnChange runs
  // here as well. A drive not in the list leaves the choice alone.
  if (it != drives_.end())
    As<QComboBox>(*this)->setCurrentIndex(static_cast<int>(it - drives_.begin()));
}

TFolderList::TFolderList(TForm& owner, TControl* parent) : TControl(owner, nullptr) {
  widget_ = ui_qt::NativeOf(new TFolderListWidget(ui_qt::ParentWidgetOf(owner, parent), *this));
}

int TFolderList::ItemIndex() const { return As<QListWidget>(*this)->currentRow(); }

void TFolderList::SetItemIndex(int line) { As<QListWidget>(*this)->setCurrentRow(line); }

void TFolderList::ShowLines() {
  auto* list = As<QListWidget>(*this);
  list->clear();
  const QIcon open = list->style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = list->style()->standardIcon(QStyle::SP_DirClosedIcon);
  bool cursorPlaced = false;
  for (const auto& line : lines_) {
    // At the first line that is not open, the last item added is the innermost open folder, and
    // the cursor goes there. With three open lines before it, the count is 3 and the cursor lands
    // on row 2.
    if (!line.Open && !cursorPlaced) {
      list->setCurrentRow(list->count() - 1);
      cursorPlaced = true;
    }
    // Giving the list as parent appends the item and makes the list its owner, so clear() deletes
    // it. A line at depth 3 is indented by six blanks.
    new QListWidgetItem(line.Open ? open : closed,
                        QString(line.Depth * 2, QLatin1Char(' ')) + Q(line.Name), list);
  }
  // When no closed line came, the last line is the one to mark.
  if (!cursorPlaced && list->count() > 0) list->setCurrentRow(list->count() - 1);
}

// ---------------------------------------------------------------- files

TFileNameList::TFileNameList(TForm& owner, TControl* parent) : TControl(owner, nullptr) {
  auto* list = new QListWidget(ui_qt::ParentWidgetOf(owner, parent));
  widget_ = ui_qt::NativeOf(list);
  // A long path below the folder keeps its file name in view.
  list->setTextElideMode(Qt::ElideLeft);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int TFileNameList::ItemIndex() const { return As<QListWidget>(*this)->currentRow(); }

void TFileNameList::SetItemIndex(int line) { As<QListWidget>(*this)->setCurrentRow(line); }

void TFileNameList::ShowNames() {
  auto* list = As<QListWidget>(*this);
  list->clear();
  for (const auto& name : names_) list->addItem(Q(name));
}

// ---------------------------------------------------------------- image, pickers

TImageView::TImageView(TForm& owner, TControl* parent)
    : TControl(owner, ui_qt::NativeOf(new QLabel(ui_qt::ParentWidgetOf(owner, parent)))) {}

void TImageView::ShowBitmap(const TBitmap& b) {
  auto* view = As<QLabel>(*this);
  // An empty bitmap removes the picture shown before.
  if (b.Empty()) {
    view->clear();
    return;
  }
  const QImage image(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(),
                     static_cast<qsizetype>(b.Width()) * 4, QImage::Format_RGB32);
  // The QImage only borrows the bitmap's memory, so the deep copy is what lets the view outlive or
  // ignore later changes to that bitmap.
  view->setPixmap(QPixmap::fromImage(image.copy()));
}

bool TColorDialog::Execute() {
  const QColor c = QColorDialog::getColor(ui_qt::ToQColor(Color), ui_qt::WidgetOf(owner_));
  // A cancelled dialog returns an invalid colour; Color then keeps its old value.
  if (!c.isValid()) return false;
  Color = ui_qt::FromQColor(c);
  return true;
}

bool TOpenPictureDialog::Execute() {
  QStringList filters;
  for (const auto& f : QtPictureFilters(Filter)) filters << Q(f);
  QFileDialog chooser(ui_qt::WidgetOf(owner_));
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setNameFilters(filters);
  if (!filters.isEmpty()) chooser.selectNameFilter(filters.front());
  if (!InitialDir.empty()) chooser.setDirectory(Q(InitialDir));
  // On cancel FileName is left as it was, so callers must go by the result.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return false;
  FileName = chooser.selectedFiles().front().toStdString();
  return true;
}
