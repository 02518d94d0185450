// Trees of folders made for one test, removed afterwards (folders a test
// locked are opened again first), and their listings as paths relative to
// the root.
#pragma once
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/os/FolderTree.h"
#include "support/TestFolders.h"

namespace trees {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

struct Tree {
  fs::path root;
  Tree() : root(fs::canonical(PathOf(MakeTestFolder("korvani-tree")))) {}
  ~Tree() {
    std::error_code ec;
    for (const auto& e :
         fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec))
      if (e.is_directory(ec) && !e.is_symlink(ec))
        fs::permissions(e.path(), fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  // Makes the files (and their folders) named relative to the root.
  void Files(std::initializer_list<std::string> names) const {
    for (const std::string& n : names) {
      fs::create_directories((root / PathOf(n)).parent_path());
      std::ofstream(root / PathOf(n)) << n;
    }
  }
  std::string str() const { return Utf8Of(root); }
};

// The listed paths, relative to the root.
inline Names Relative(const TTreeListing& t, const Tree& tree) {
  Names out;
  const std::string prefix = tree.str() + "/";
  for (size_t i = 0; i < t.Count(); ++i) {
    const std::string p = t.Path(i);
    out.push_back(p.rfind(prefix, 0) == 0 ? p.substr(prefix.size()) : p);
  }
  return out;
}

inline Names List(const Tree& tree, const std::string& mask, const TTreeLimits& limits = {}) {
  TTreeListing t;
  t.List(tree.str(), mask, limits);
  return Relative(t, tree);
}

}  // namespace trees
