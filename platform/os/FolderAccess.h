// Folders as the file system hands them over: opened by path or through
// their parent, read in batches of entries straight from the system, told
// apart by identity, resolved to the name the file system gives them. The
// lister and the tree walk are written over these, the system's own calls
// stay behind them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An open folder: a descriptor, or -1.
using TFolderHandle = int;

// Opened without ever blocking (an odd entry put where a folder was expected
// is refused); -1 when the path names no folder that can be read.
TFolderHandle OpenFolder(const std::string& path);
TFolderHandle OpenSubfolder(TFolderHandle parent, const std::string& name);
void CloseFolder(TFolderHandle folder);

enum class TEntryKind : uint8_t { Other, File, Folder, Unknown };

struct TFolderEntry {
  const char* Name;  // zero-terminated, valid until the next batch
  TEntryKind Kind;   // Unknown for a link or a file system that gives none
};

// The next batch of the folder's entries ("." and ".." and hidden names
// included), read into buffer; false at the end or on an error.
bool ReadFolderEntries(TFolderHandle folder, std::vector<char>& buffer,
                       std::vector<TFolderEntry>& entries);
// What an entry of the folder is, a link counted by its target.
TEntryKind EntryKindAt(TFolderHandle folder, const char* name);

// Device and file number of the open folder; false when they cannot be had.
bool FolderIdentity(TFolderHandle folder, uint64_t& device, uint64_t& file);

// The path with links and ".." resolved; false when it names nothing.
bool ResolvedPath(const std::string& path, std::string& resolved);
// The process's working folder, "/" when it cannot be had.
std::string WorkingFolder();
