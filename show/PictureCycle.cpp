// The picture list is read from the settings file at the moments the show's
// rules give (start, return to picture 1, a missing file, and the random
// step), but the random step lists a folder again only when something that
// could change the listing has changed: the settings file's stamp, or a
// change notice from a listed folder. A folder that cannot be watched, or a
// missing one, is listed at every random step as before.
#include "show/PictureCycle.h"

#include <algorithm>
#include <exception>

#include "platform/os/AsciiText.h"
#include "platform/os/FileList.h"
#include "platform/os/FileStamp.h"
#include "platform/os/IniFile.h"
#include "platform/os/Runtime.h"
#include "platform/os/StringList.h"
#include "settings/OwnKeys.h"
#include "settings/RunMode.h"
#include "settings/SettingsKeys.h"

namespace {

// A change in a tree: this many reads with the scanner idle take a walk
// begun after it, whatever the scanner had finished or handed out before.
constexpr int kTreeReadsToSettle = 3;

// "f" and a number in plain decimal (no sign, no leading zero), letter
// case ignored; 0 for any other key.
uint64_t NumberOfKey(const std::string& key) {
  if (key.size() < 2 || key.size() > 12 || (key[0] != 'f' && key[0] != 'F') || key[1] == '0')
    return 0;
  uint64_t n = 0;
  for (size_t i = 1; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return 0;
    n = n * 10 + static_cast<uint64_t>(key[i] - '0');
  }
  return n;
}

const std::string kNoPath;

}  // namespace

std::string ChooseShowIniFileName() {
  if (HostedMode) return UserIniFileName();
  // An installed program's folder takes no settings file: the user's own
  // file serves instead, the one the launcher and a korvani.SCR beside it
  // use. So for a screen saver: beside it as long as a file is there or
  // could be made there.
  if (ScreenSaverMode || ParamCount() < 1) return DefaultIniFileName();
  std::string joined;
  for (int i = 1; i <= ParamCount(); ++i) joined += ParamStr(i) + " ";
  joined.pop_back();
  return joined;
}

// ---------------------------------------------------------------- the list

const std::string& TPictureList::PathOf(uint64_t n) const {
  if (keys_.empty()) return n >= 1 && n <= paths_.size() ? paths_[n - 1] : kNoPath;
  const auto at =
      std::lower_bound(numbered_.begin(), numbered_.end(), std::make_pair(n, size_t{0}));
  return at != numbered_.end() && at->first == n ? paths_[at->second] : kNoPath;
}

void TPictureList::Clear() {
  paths_.clear();
  keys_.clear();
  numbered_.clear();
}

void TPictureList::SetHandMade(const TStringList& lines) {
  Clear();
  for (int i = 0; i < lines.Count(); ++i) {
    keys_.push_back(lines.Names(i));
    paths_.push_back(lines.ValueFromIndex(i));
    // The section's reader keeps one line per key, so a number occurs once.
    if (const uint64_t n = NumberOfKey(keys_.back())) numbered_.emplace_back(n, paths_.size() - 1);
  }
  std::sort(numbered_.begin(), numbered_.end());
}

std::string TPictureList::Line(size_t index) const {
  return (keys_.empty() ? "f" + std::to_string(index + 1) : keys_[index]) + "=" + paths_[index];
}

std::vector<std::string> TPictureList::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(paths_.size());
  for (size_t i = 0; i < paths_.size(); ++i) lines.push_back(Line(i));
  return lines;
}

// ---------------------------------------------------------------- reading

void TPictureCycle::ReadSource(const TIniFile& ini) {
  // A hosted show's own fallback comes first: it never writes the file.
  const bool user = !HostedMode && TakesUserDefaultPictures(IniFileName, ini);
  FileFilter = ini.ReadString(kFileFilterKey.Section, kFileFilterKey.Name,
                              user ? kEveryPictureMask : kFileFilterKey.ShowDefault);
  IncludeSubfolders =
      ini.ReadBool(kKorvaniSection, kIncludeSubfolders.Name, user || kIncludeSubfolders.Default);
  DefaultFolder = HostedMode ? HostedPictureFolder()
                  : user     ? UserDefaultPictureFolder()
                             : DefaultPictureFolder();
}

TPictureCycle::TFileStamp TPictureCycle::StampOf(const std::string& path) {
  const std::optional<::TFileStamp> s = FileStampOf(path);
  if (!s) return {};
  return {s->ModifiedNs, s->ChangedNs, s->Id, s->Size};
}

void TPictureCycle::ReadList() {
  // Stamped before it is read: a write while reading counts as a change.
  iniStamp_ = StampOf(IniFileName);
  const TIniFile ini(IniFileName);
  TStringList lines;
  ini.ReadSectionValues(kFotosSection, lines);
  list_.Clear();
  treePending_ = false;
  fromFolders_ = false;
  if (lines.Count() == 0) lines.Add("f0=" + DefaultFolder);
  // A folder always wins over hand-made entries.
  const int f0 = lines.IndexOfName("f0");
  if (f0 >= 0 && !lines.ValueFromIndex(f0).empty()) {
    fromFolders_ = true;
    ExpandPictureFolder(lines.ValueFromIndex(f0));
  } else {
    watch_.Clear();
    list_.SetHandMade(lines);
  }
}

void TPictureCycle::ExpandPictureFolder(const std::string& source) {
  TFileListBox lister;
  lister.Mask = FileFilter;
  bool found = true;
  try {
    lister.ApplyFilePath(source);
  } catch (const std::exception&) {
    // A folder that is gone leaves the lister on the working folder.
    found = false;
  }
  std::string folder = lister.Directory();
  if (folder.empty() || folder.back() != '/') folder += '/';
  // The tree below a folder (or a folder and pattern); one named file, and
  // the working folder that stands in for a missing one, stay one folder.
  if (IncludeSubfolders && found && !FileExists(source)) {
    // Changes seen so far may be missing from walks begun before them.
    if (watch_.TakeChange()) treeReadsToSettle_ = kTreeReadsToSettle;
    const bool idle = !Trees.Busy();
    if (std::shared_ptr<const TTreeListing> tree = Trees.Take(folder, lister.Mask)) {
      if (idle && treeReadsToSettle_ > 0) --treeReadsToSettle_;
      if (tree != tree_) watch_.Watch(tree->Folders());
      tree_ = std::move(tree);
      FillFromTree(*tree_);
      return;
    }
    // The first listing of this tree is still running: the folder's own
    // files, which come first in it, stand in until it has finished.
    treePending_ = true;
  }
  tree_.reset();
  treeReadsToSettle_ = 0;
  // Watched before it is listed, so a file that comes meanwhile is seen at
  // the next step; a missing folder is looked for again at every step.
  if (found && WatchFolders)
    watch_.Watch({folder});
  else
    watch_.Clear();
  TFolderListing names;
  lister.ListInto(names);
  list_.Clear();
  list_.Reserve(names.Count());
  for (size_t i = 0; i < names.Count(); ++i) {
    std::string path;
    path.reserve(folder.size() + names.Name(i).size());
    path += folder;
    path += names.Name(i);
    list_.Add(std::move(path));
  }
}

void TPictureCycle::FillFromTree(const TTreeListing& tree) {
  list_.Clear();
  list_.Reserve(tree.Count());
  for (size_t i = 0; i < tree.Count(); ++i) list_.Add(tree.Path(i));
}

bool TPictureCycle::ListMayHaveChanged() {
  if (!(StampOf(IniFileName) == iniStamp_)) return true;
  if (!fromFolders_) return false;
  if (treePending_) return true;
  if (!tree_) return watch_.TakeChange();
  if (watch_.TakeChange()) treeReadsToSettle_ = kTreeReadsToSettle;
  return treeReadsToSettle_ > 0;
}

// ---------------------------------------------------------------- the order

uint16_t TShowState::NextEffectNumber() {
  switch (TransitionChoice) {
    case TTransitionKind::Random:
      return static_cast<uint16_t>(Random(EffectCount) + 1);
    case TTransitionKind::Sequential:
      SequentialEffect =
          SequentialEffect + 1 > EffectCount ? 1 : static_cast<uint16_t>(SequentialEffect + 1);
      return SequentialEffect;
    case TTransitionKind::Zooming:
    case TTransitionKind::IrishCrosses: {
      // Each alternating kind keeps its own turn.
      bool& first = TransitionChoice == TTransitionKind::Zooming ? ZoomAlternate : CrossAlternate;
      const TTransitionKindInfo& info = KindInfo(TransitionChoice);
      const uint16_t e = first ? info.Effect : info.AlternateEffect;
      first = !first;
      return e;
    }
    default:
      return KindInfo(TransitionChoice).Effect;
  }
}

uint32_t TPictureCycle::Count() const {
  return static_cast<uint32_t>(std::min<size_t>(list_.Count(), kMaxPictureNumber));
}

TPictureCycle::TStep TPictureCycle::Next(uint32_t number) const {
  const uint64_t next = uint64_t{number} + 1;
  if (next > Count()) return {1, true};
  return {static_cast<uint32_t>(next), false};
}

uint32_t TPictureCycle::Previous(uint32_t number) const {
  if (number > 1) return number - 1;
  return std::max<uint32_t>(Count(), 1);
}

uint32_t TPictureCycle::RandomNumber() const {
  return static_cast<uint32_t>(Random(static_cast<int32_t>(Count())) + 1);
}

TPictureCycle::TStep TPictureCycle::GoTo(const std::string& typed, uint32_t current) const {
  // Below 1 counts as 0 (the first picture), beyond the count as the last; so
  // does a number too long for 32 bits. Anything else is not a number and the
  // current picture comes again.
  uint32_t number = current;
  const TIntegerText parsed = ParseIntegerText(typed);
  if (parsed.kind == TIntegerText::Number)
    number = static_cast<uint32_t>(std::clamp(parsed.value, 0, kMaxPictureNumber));
  else if (parsed.kind == TIntegerText::TooLarge)
    number = parsed.sign < 0 ? 0 : static_cast<uint32_t>(kMaxPictureNumber);
  number = std::min(number, Count());
  if (number == 0) return {1, true};
  return {number, false};
}

std::pair<std::string, std::string> TPictureCycle::Neighbours(uint32_t number) const {
  const uint32_t count = Count();
  if (count == 0) return {};
  // The automatic random step draws the next number before anything else
  // draws; Right and the list-order step take the next one.
  const uint64_t next = State.RandomInForce()
                            ? static_cast<uint64_t>(PeekRandom(static_cast<int32_t>(count))) + 1
                        : uint64_t{number} + 1 > count ? 1
                                                       : uint64_t{number} + 1;
  const uint64_t previous = number < 2 ? count : number - 1;
  return {PathOf(next), PathOf(previous)};
}
