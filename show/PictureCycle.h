// The show's sequencer without any window: which settings file a show uses,
// the numbered list of pictures it runs through, the order of the steps
// (next, previous, first, random, go-to, and the neighbours worth decoding
// ahead) and the show state that menus and timers display. The early start
// and the show window use the same code, so they cannot disagree on which
// file or which picture comes first.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/FolderTree.h"
#include "platform/os/FolderWatch.h"
#include "settings/TransitionKinds.h"

class TIniFile;
class TStringList;

// The settings file of a show: hosted, the user's own; in the normal run all
// arguments joined with single blanks; without an argument, and for a screen
// saver whatever its arguments, the default file (beside the program, or the
// user's own for an installed program or an unwritable folder without one).
std::string ChooseShowIniFileName();

// Picture numbers are 32 bits, so every picture of a large tree is reachable.
inline constexpr int kMaxPictureNumber = std::numeric_limits<int32_t>::max();
inline constexpr int kMaxCycleSeconds = 99;

// What the user has chosen for the cycle. The menu's check marks and enabled
// states and the cycle timer's interval are drawn from it.
struct TShowState {
  int32_t CycleSeconds = 0;  // 0 to 99
  bool Automatic = false;    // "Automatic" ticked
  bool RandomOrder = false;  // "Random order" ticked
  // The transition chosen, and the turns of the kinds that take effect
  // numbers in turn (set at creation only, kept across settings reads).
  TTransitionKind TransitionChoice = TTransitionKind::None;
  uint16_t EffectCount = 0;  // 32 or 24
  uint16_t SequentialEffect = 0;
  bool ZoomAlternate = false;
  bool CrossAlternate = false;
  // "Random order" counts only while the pictures change by themselves.
  bool RandomInForce() const { return Automatic && RandomOrder; }
  bool AutomaticEnabled() const { return CycleSeconds > 0; }
  // The cycle timer never ticks with 0.
  uint32_t CycleInterval() const {
    return Automatic ? static_cast<uint32_t>(CycleSeconds) * 1000u : 0u;
  }
  // The effect number the chosen transition passes next (advances the
  // sequential and alternating kinds; Random draws from the generator).
  uint16_t NextEffectNumber();
};

// The pictures, numbered from 1. A folder's files are numbered in listing
// order; a hand-made list keeps its section's lines, keys and order, and
// picture n is the line whose key is "f" and n (letter case ignored), so a
// list with a gap has numbers without a picture.
class TPictureList {
 public:
  size_t Count() const { return paths_.size(); }
  // The path of picture n, empty when no line has its key.
  const std::string& PathOf(uint64_t n) const;
  void Clear();
  void Reserve(size_t n) { paths_.reserve(n); }
  // The next number's file.
  void Add(std::string path) { paths_.push_back(std::move(path)); }
  // The lines of a hand-made list, keys as written.
  void SetHandMade(const TStringList& lines);
  // Each picture as "key=path", for the file-name line and for tests.
  std::string Line(size_t index) const;
  std::vector<std::string> Lines() const;

 private:
  std::vector<std::string> paths_;
  // A hand-made list only: each line's key, and (number, index) pairs in
  // number order for the lookup.
  std::vector<std::string> keys_;
  std::vector<std::pair<uint64_t, size_t>> numbered_;
};

class TPictureCycle {
 public:
  // Where the list comes from, besides the section Fotos of IniFileName.
  std::string IniFileName;
  std::string FileFilter = "*.bmp;*.jpg";
  bool IncludeSubfolders = false;
  // Folders listed are watched for changes. A cycle that lists once and goes
  // (the first picture's guess) leaves them unwatched: giving a watch up
  // waits for the kernel, some 10 to 20 ms.
  bool WatchFolders = true;
  // Listed when the settings file names no picture (set by ReadSource).
  std::string DefaultFolder;
  // Lists picture trees off the caller's thread.
  TTreeScanner Trees;
  TShowState State;

  // FileFilter, IncludeSubfolders and DefaultFolder for IniFileName.
  void ReadSource(const TIniFile& ini);
  // Builds the list again from the settings file: the hand-made entries, or
  // the f0 folder's files (the default folder when none is named).
  void ReadList();
  void ReleaseList() { list_.Clear(); }
  const TPictureList& Pictures() const { return list_; }
  TPictureList& Pictures() { return list_; }
  // The count, as far as numbers reach.
  uint32_t Count() const;
  const std::string& PathOf(uint64_t n) const { return list_.PathOf(n); }
  // The list holds the folder's own files while its tree is being listed.
  bool TreePending() const { return treePending_; }
  // A new listing could differ from the list: the settings file, a listed
  // folder or the tree changed since, or that cannot be told. The random
  // step lists again only then, so its cost does not grow with the folder.
  bool ListMayHaveChanged();

  // The steps. Each gives the new number and whether the list is to be
  // built again first, as the step's rules say.
  struct TStep {
    uint32_t Number;
    bool ReadList;
  };
  TStep Next(uint32_t number) const;
  uint32_t Previous(uint32_t number) const;
  // Random(count) + 1, drawn from the one generator (Random(0) gives 0).
  uint32_t RandomNumber() const;
  // "First picture" sets the last number and steps on, which wraps.
  uint32_t BeforeFirst() const { return Count(); }
  // A typed number: below 1 is the first picture with the list built again,
  // beyond the count the last; text that is no number keeps `current`.
  TStep GoTo(const std::string& typed, uint32_t current) const;
  // The pictures the next steps most likely need: the automatic random
  // step's coming draw (nothing is drawn) or the next in order, and the
  // previous one. Empty paths when the list is empty.
  std::pair<std::string, std::string> Neighbours(uint32_t number) const;

  // The list := the files the f0 value names (a folder, a folder and
  // pattern, or a file), or := a tree's files.
  void ExpandPictureFolder(const std::string& source);
  void FillFromTree(const TTreeListing& tree);

 private:
  struct TFileStamp {
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    uint64_t Inode = 0;
    int64_t Size = -1;
    bool operator==(const TFileStamp&) const = default;
  };
  static TFileStamp StampOf(const std::string& path);

  TPictureList list_;
  bool treePending_ = false;
  // What the last ReadList read: the settings file as it was, and whether
  // its list came from folders (watched) or was hand-made.
  TFileStamp iniStamp_;
  bool fromFolders_ = false;
  TFolderWatch watch_;
  // A tree changed: the scanner's next listings may still predate it, so
  // the list is read again until a walk begun since has been taken.
  int treeReadsToSettle_ = 0;
  std::shared_ptr<const TTreeListing> tree_;
};
