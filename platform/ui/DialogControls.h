// The dialog controls beyond the small ones of Controls.h: tab pages, check
// boxes, radio groups, the drive box, the folder list, the file list, an
// image view, and the colour and picture-file pickers. A control sits on the
// form, on a panel or on a tab page (its parent). What the user does runs
// its handler through RunHandler; a handler that a call sets off runs within
// that call. The rules of the folder and file lists are here and in
// DialogControls.cpp, the same for every backend; a backend implements the
// members marked as its own.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/FileList.h"
#include "platform/os/FolderTree.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

class TPageControl;

// One page of a page control: the parent of the controls shown on it.
class TTabSheet : public TControl {
 public:
  const std::string& Caption() const { return caption_; }
  // Its place among the control's pages, from 0.
  int PageIndex() const { return index_; }
  TPageControl& PageControl() const { return control_; }

 private:
  friend class TPageControl;
  TTabSheet(TForm& owner, TPageControl& control, TNativeWidget* widget, int index,
            const std::string& caption);
  TPageControl& control_;
  int index_;
  std::string caption_;
};

// Pages behind a row of tabs; one page shows at a time. The focus enters it
// at its tabs, then goes on through the shown page's controls.
class TPageControl : public TControl {
 public:
  explicit TPageControl(TForm& owner, TControl* parent = nullptr);
  ~TPageControl() override;
  // A new page at the end; the control owns it.
  TTabSheet& AddPage(const std::string& caption);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet& Pages(int index) const { return *pages_[static_cast<size_t>(index)]; }
  // The page showing (the user may have chosen it); -1 while there is none.
  int ActivePageIndex() const;
  // An index outside the pages leaves the active page as it is.
  void SetActivePageIndex(int index);

 private:
  std::vector<std::unique_ptr<TTabSheet>> pages_;
};

// A box ticked or clear beside its caption. OnClick runs whenever Checked
// changes: by the user, by Click() or by SetChecked.
class TCheckBox : public TButtonControl {
 public:
  explicit TCheckBox(TForm& owner, TControl* parent = nullptr);
  bool Checked() const;
  void SetChecked(bool checked);
};

// A titled group of exclusive items where "no item" is a state of its own
// (ItemIndex -1). Tab enters the group at its ticked item, or at the first
// while none is ticked; the arrow keys move between the items. The group
// takes its place in the focus order as one control.
class TRadioGroup : public TControl {
 public:
  explicit TRadioGroup(TForm& owner, TControl* parent = nullptr);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  const std::vector<std::string>& Items() const { return items_; }
  // New items, none ticked.
  void SetItems(const std::vector<std::string>& items);
  int ItemIndex() const;
  // An index outside the items ticks none. OnClick runs when an item becomes
  // ticked here, and for each click of the user on an item.
  void SetItemIndex(int index);
  // Clicks the item as the user does.
  void ClickItem(int index);
  std::function<void()> OnClick;

 private:
  std::string caption_;
  std::vector<std::string> items_;
};

// The drives of this system, as a drop-down list; on a system of one tree,
// its root and the mount points of real file systems, root first.
class TDriveBox : public TControl {
 public:
  explicit TDriveBox(TForm& owner, TControl* parent = nullptr);
  const std::vector<std::string>& Drives() const { return drives_; }
  // The chosen drive; the first while none is.
  std::string Drive() const;
  // Chooses the drive holding the path; OnChange follows when the choice
  // differs.
  void SetDrive(const std::string& path);
  std::function<void()> OnChange;

 private:
  std::vector<std::string> drives_;
};

// One line of the folder list: a folder of the chain down to the shown one
// (open) or one of its sub-folders (closed), indented by its depth.
struct TFolderLine {
  std::string Path;  // full path
  std::string Name;  // the drive's root, else the folder's own name
  int Depth = 0;
  bool Open = false;
  bool operator==(const TFolderLine&) const = default;
};

// The folder list: the drive's root and each folder down to the shown one,
// then the shown folder's sub-folders, sorted ignoring letter case, hidden
// ones left out. Double-click or Enter on a line shows that folder; Enter on
// the shown folder's own line is left to the form (its default button).
class TFolderList : public TControl {
 public:
  explicit TFolderList(TForm& owner, TControl* parent = nullptr);
  // Full path of the shown folder; no closing "/" except at a root.
  const std::string& Directory() const { return directory_; }
  // Shows the folder (a missing one leaves the list on its folder, read
  // again); OnChange follows when the folder differs.
  void SetDirectory(const std::string& dir);
  // Shows the drive's root when the drive differs from the shown folder's.
  void SetDrive(const std::string& drive);
  const std::string& Drive() const { return drive_; }
  const std::vector<TFolderLine>& Lines() const { return lines_; }
  // The line under the cursor (the shown folder's after each fill); -1 for none.
  int ItemIndex() const;
  void SetItemIndex(int line);
  // Shows the line's folder, as a double-click on it does.
  void OpenLine(int line);
  std::function<void()> OnChange;
  std::function<void()> OnClick;

 private:
  void Fill();
  // The backend's: puts lines_ on screen and the cursor on the last open one.
  void ShowLines();
  std::string directory_;
  std::string drive_;
  std::vector<TFolderLine> lines_;
};

// The folder list's lines for a folder on a drive (both absolute, without a
// closing "/"), the folder read once.
std::vector<TFolderLine> FolderListLines(const std::string& drive, const std::string& directory);

// The file list: names of the folder's files that match the mask; display
// only. With subfolders it shows what the show finds in the whole tree: the
// first kShownNames paths below the folder, in the show's order, listed on a
// thread of its own, so that a large tree never holds the dialog up.
class TFileNameList : public TControl {
 public:
  explicit TFileNameList(TForm& owner, TControl* parent = nullptr);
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
  // The line under the cursor; -1 for none. Choosing one changes nothing else.
  int ItemIndex() const;
  void SetItemIndex(int line);
  // Runs on the dialog's thread whenever the names or the summary change.
  std::function<void()> OnListed;
  // Until a running tree listing is shown; for tests.
  void WaitForListing();
  // Runs on the listing's thread before each tree walk; for tests.
  static std::function<void()> BeforeTreeWalk;

  static constexpr size_t kShownNames = 300;
  static constexpr const char* kListingText = "Looking for pictures ...";

 private:
  struct TPendingTree;
  void Fill();
  void StopTreeListing();
  void ShowPendingTree();
  void Listed();
  // The backend's: puts names_ on screen.
  void ShowNames();
  TFileListBox lister_;
  bool subfolders_ = false;
  std::vector<std::string> names_;
  std::string summary_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  uint64_t generation_ = 0;
  std::shared_ptr<TPendingTree> pending_;
};

// Shows a copy of a bitmap at its top-left corner, one pixel of it to one
// device pixel of the screen.
class TImageView : public TControl {
 public:
  explicit TImageView(TForm& owner, TControl* parent = nullptr);
  // An empty bitmap clears the view.
  void ShowBitmap(const TBitmap& b);
};

// The system's colour picker. Execute shows it modally over the owner,
// starting at Color; it returns true, with Color the colour picked, unless
// the user cancels.
class TColorDialog {
 public:
  explicit TColorDialog(TForm& owner) : owner_(owner) {}
  TColor Color = clBlack;
  bool Execute();

 private:
  TForm& owner_;
};

// The system's dialog that chooses an existing picture file. Filter holds
// pairs of a description and its ";"-separated patterns, all "|"-separated
// ("Bitmaps (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg"); the first pair is offered
// first. Execute starts in InitialDir (empty: the system's choice) and
// returns true, with FileName the full path of the file picked, unless the
// user cancels.
class TOpenPictureDialog {
 public:
  explicit TOpenPictureDialog(TForm& owner) : owner_(owner) {}
  std::string Filter;
  std::string InitialDir;
  std::string FileName;
  bool Execute();

 private:
  TForm& owner_;
};

// The backend's: runs the handler through RunHandler on the thread of the
// event loop, after what is already queued there. Callable from any thread.
void QueueHandler(std::function<void()> handler);

// "5 pictures" in one folder; "632 pictures in 48 folders" in a tree, the
// folders being those that hold a picture; "at least" before a tree cut
// short by the show's limits.
std::string PictureCountText(size_t pictures, size_t folders, bool tree, bool truncated);
// The order of names in the folder list and the drive box: letter case
// ignored, then the bytes.
bool LessIgnoringCase(const std::string& a, const std::string& b);
// The drive among drives that holds the path (the longest match), else the
// path's root.
std::string DriveOfPath(const std::string& path, const std::vector<std::string>& drives);
// The path without closing "/"s, except its root's (PathRoot).
std::string WithoutClosingSlash(std::string p);
// The path made absolute and lexically normal, without a closing "/".
std::string AbsolutePath(const std::string& p);
