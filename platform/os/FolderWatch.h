// Tells whether any of a set of folders has gained, lost or renamed an entry
// since the set was named, through the kernel's change notices: asking costs
// the same however many files the folders hold. Where the folders cannot be
// watched (the notice limit is reached, a folder is gone) every question
// answers "changed", so a caller that lists again on a change lists as often
// as it would without a watch.
#pragma once
#include <string>
#include <vector>

class TFolderWatch {
 public:
  TFolderWatch() = default;
  ~TFolderWatch();
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

  // Watches these folders from now on, in place of the ones before.
  void Watch(const std::vector<std::string>& folders);
  // No folder is watched; TakeChange() answers true.
  void Clear();
  // An entry of a watched folder came, went or was renamed since the last
  // call (or since Watch), or the watch is not whole.
  bool TakeChange();

 private:
  int fd_ = -1;
  bool whole_ = false;
  bool changed_ = false;
};
