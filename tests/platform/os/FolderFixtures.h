// Folders made for one test: a fresh folder removed afterwards, and the
// process put in a folder for one test and back. Paths are given with "/"
// between their parts, as the program writes them.
#pragma once
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "support/TestFolders.h"

namespace folders {

namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  explicit Folder(const std::string& prefix = "korvani-fl")
      : path(fs::canonical(PathOf(MakeTestFolder(prefix)))) {}
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  void Files(std::initializer_list<const char*> names) const {
    for (const char* n : names) std::ofstream(path / PathOf(n)) << n;
  }
  std::string operator/(const std::string& name) const { return Utf8Of(path / PathOf(name)); }
  std::string str() const { return Utf8Of(path); }
};

struct InFolder {
  fs::path old = fs::current_path();
  explicit InFolder(const fs::path& p) { fs::current_path(p); }
  ~InFolder() { fs::current_path(old); }
};

}  // namespace folders
