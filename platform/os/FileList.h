// The file lister behind the picture folder and the dialog's file list:
// regular files only (no folders, FIFOs, sockets, devices; no hidden names,
// which start with "."), the mask split at ";", each part matched without
// regard to case with "*" and "?", one merged list sorted without regard to
// case; a name that two parts match is listed twice.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/FolderAccess.h"

// Case-insensitive wildcard match of one pattern against a file name.
bool MatchesMask(const std::string& name, const std::string& pattern);

// The names of the folder's files that match the mask, in listing order.
// An unreadable or missing folder gives an empty list.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& mask);

// The same listing without a string per name: the names stay in one block
// and are read as views, valid until the next List or Clear.
class TFolderListing {
 public:
  void List(const std::string& folder, const std::string& mask);
  // The same for a folder just opened (the descriptor is read from where it
  // stands and stays open). With
  // withSubfolders, the folder's own subfolders are kept too, in the same
  // order: hidden ones left out, links to folders included.
  void ListAt(TFolderHandle folderFd, const std::string& mask, bool withSubfolders);
  void Clear();
  size_t Count() const { return entries_.size(); }
  std::string_view Name(size_t i) const;
  size_t SubfolderCount() const { return folders_.size(); }
  std::string_view Subfolder(size_t i) const;

 private:
  struct Entry {
    uint64_t prefix;  // first eight lower-cased bytes, for a quick order
    size_t offset;    // of the name in text_; its lower-cased copy follows
    size_t length;
  };
  bool Before(const Entry& a, const Entry& b) const;

  std::vector<char> text_;
  std::vector<Entry> entries_;
  std::vector<Entry> folders_;
  std::vector<char> dirents_;  // what the system hands over, reused
  std::vector<TFolderEntry> batch_;
};

class TFileListBox {
 public:
  // Starts on the process's current working folder.
  TFileListBox();

  std::string Mask = "*.*";
  // Takes a folder, a folder plus pattern ("*" or "?" in the last part), or a
  // file (its folder; the file's name becomes the mask only when Mask does
  // not match it). Raises EKorvani when the folder or the file does not
  // exist; the lister then keeps its folder and mask.
  void ApplyFilePath(const std::string& path);
  void SetMask(const std::string& mask) { Mask = mask; }
  // Full path of the folder, no closing "/" except for the root.
  const std::string& Directory() const { return directory_; }
  // A relative dir is taken from Directory(); raises EKorvani when it names
  // no folder. The process's current folder is never changed.
  void SetDirectory(const std::string& dir);
  std::vector<std::string> Items() const { return ListFolder(directory_, Mask); }
  void ListInto(TFolderListing& listing) const { listing.List(directory_, Mask); }

 private:
  // dir made absolute against Directory() and resolved; raises EKorvani when
  // it names no folder.
  std::string ResolveFolder(const std::string& dir) const;

  std::string directory_;
};
