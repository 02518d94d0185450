// The reusable controls of the dialog units, on Qt Widgets: a radio group,
// up-down buttons for a number in an edit, the drive box, the folder list and
// the file list. Their handlers run through RunHandler.
#pragma once
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/FileList.h"
#include "platform/os/FolderTree.h"
#include "platform/ui/Forms.h"

class QLineEdit;
class QRadioButton;
class QToolButton;

// A titled group of exclusive radio items where "no item" is a state of its
// own (ItemIndex -1). OnClick runs when an item becomes selected, by the user
// or by SetItemIndex.
class TRadioGroupBox : public QGroupBox {
 public:
  TRadioGroupBox(const QString& title, const std::vector<std::string>& items, QWidget* parent);
  int ItemIndex() const;
  // An index outside the items selects none.
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* Button(int i) const { return buttons_[static_cast<size_t>(i)]; }
  // Puts the items, in their order, into the focus chain after before and
  // ahead of after.
  void SetTabOrder(QWidget* before, QWidget* after);
  std::function<void()> OnClick;

 private:
  // Tab enters the group at its ticked item, or at the first while none is
  // ticked; the other items are reached with the arrow keys.
  void UpdateTabStop();
  std::vector<QRadioButton*> buttons_;
};

// Two arrow buttons stepping a number shown in an associated edit.
// Its range starts as 0..99.
class TUpDownButtons : public QWidget, public TUpDownRange {
 public:
  TUpDownButtons(QLineEdit* associate, QWidget* parent);
  int16_t Position() const { return position_; }
  // Clamps to Min..Max and shows the number in the edit, whose change event
  // follows when its text differs.
  void SetPosition(int32_t p);
  void Step(int delta);
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 protected:
  // The Up and Down keys in the edit step the number too.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* associate_;
  QToolButton* up_;
  QToolButton* down_;
  int16_t position_ = 0;
};

// The drives of this system: mount points of real file systems, root first.
class TDriveBox : public QComboBox {
 public:
  explicit TDriveBox(QWidget* parent);
  const std::vector<std::string>& Drives() const { return drives_; }
  std::string Drive() const;
  // Selects the drive holding the path; the change event follows when the
  // selection differs.
  void SetDrive(const std::string& path);

 private:
  std::vector<std::string> drives_;
};

// The folder list: the drive's root and each folder down to the chosen one,
// then the chosen folder's sub-folders. Double-click or Enter on a line
// enters that folder; Enter on the chosen folder's own line is left to the
// dialog, which presses OK.
class TFolderList : public QListWidget {
 public:
  explicit TFolderList(QWidget* parent);
  // Full path of the shown folder; no closing "/" except at the root.
  const std::string& Directory() const { return directory_; }
  // Shows the folder (a missing one leaves the list on its folder); OnChange
  // follows when the folder differs.
  void SetDirectory(const std::string& dir);
  // Shows the drive's root when the drive differs from the shown folder's.
  void SetDrive(const std::string& drive);
  const std::string& Drive() const { return drive_; }
  std::function<void()> OnChange;
  std::function<void()> OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill();
  void EnterItem(QListWidgetItem* item);
  std::string directory_;
  std::string drive_;
};

// The file list: names of the folder's files that match the mask; display
// only. With subfolders it shows what the show finds in the whole tree: the
// first kShownNames paths below the folder, in the show's order, listed on a
// thread of its own, so that a large tree never holds the dialog up.
class TFileNameList : public QListWidget {
 public:
  explicit TFileNameList(QWidget* parent);
  ~TFileNameList() override;  // ends a running tree listing early and waits for it
  void ApplyFilePath(const std::string& path);
  void SetMask(const std::string& mask);
  void SetIncludeSubfolders(bool on);
  const std::string& Mask() const { return lister_.Mask; }
  const std::string& Directory() const { return lister_.Directory(); }
  // What the list shows: file names, or with subfolders paths below the folder.
  const std::vector<std::string>& Names() const { return names_; }
  // The listing in words (PictureCountText), or that the tree is being listed.
  const std::string& Summary() const { return summary_; }
  // Runs on the dialog's thread whenever the names or the summary change.
  std::function<void()> OnListed;
  // Until a running tree listing is shown; for tests.
  void WaitForListing();
  // Runs on the listing's thread before each tree walk; for tests.
  static std::function<void()> BeforeTreeWalk;

  static constexpr size_t kShownNames = 300;
  static constexpr const char* kListingText = "Looking for pictures ...";

 private:
  void Fill();
  void StopTreeListing();
  void ShowTree(uint64_t generation, const TTreeListing& listing);
  void Listed();
  TFileListBox lister_;
  bool subfolders_ = false;
  std::vector<std::string> names_;
  std::string summary_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  uint64_t generation_ = 0;
};

// "5 pictures" in one folder; "632 pictures in 48 folders" in a tree, the
// folders being those that hold a picture; "at least" before a tree cut
// short by the show's limits.
std::string PictureCountText(size_t pictures, size_t folders, bool tree, bool truncated);

// Mount points of real file systems in /proc/self/mounts text, root first,
// then the others sorted, each once.
std::vector<std::string> RealMountPoints(const std::string& mountsText);
// The mount point among drives that holds the path (the longest match).
std::string DriveOfPath(const std::string& path, const std::vector<std::string>& drives);
// The path without closing "/"s, except the root's.
std::string WithoutClosingSlash(std::string p);
// The path made absolute and lexically normal, without a closing "/".
std::string AbsolutePath(const std::string& p);
