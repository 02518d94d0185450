// The settings-file tests' fixture: a fresh folder for each test with
// korvani.ini's path in it, removed afterwards whatever a test did to the
// modes, the folder's names, and a write's outcome as text.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/IniFile.h"
#include "support/Fixtures.h"
#include "support/TestFolders.h"

namespace ini {

namespace fs = std::filesystem;

const std::string kBom = "\xEF\xBB\xBF";

using fixtures::Put;
using fixtures::Slurp;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTestFolder("korvani-ini");
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/korvani.ini";
  }
  void TearDown() override {
    // Make everything removable again, whatever a test did to the modes.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir_, ec);
         !ec && it != fs::recursive_directory_iterator(); ++it)
      if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, ec);
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }

  // Names in the folder, so that tests can see no temporary file stays behind.
  std::vector<std::string> FolderEntries(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string WriteOutcome(const std::string& path, const std::string& section,
                                  const std::string& ident, const std::string& value) {
    try {
      TIniFile(path).WriteString(section, ident, value);
      return "ok";
    } catch (const EKorvani& e) {
      return std::string("raised: ") + e.what();
    }
  }

  std::string dir_;
  std::string path_;
};

}  // namespace ini
