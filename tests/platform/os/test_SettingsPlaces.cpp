// The settings' places: a folder that takes new files and one that is not
// there, what counts as taken, and folders made level by level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/SettingsPlaces.h"
#include "support/TestFolders.h"

namespace {

TEST(SettingsPlaces, FoldersAndPathsAsTheSystemSeesThem) {
  const std::string dir = MakeTestFolder("korvani-places");
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(FolderTakesNewFiles(dir));
  EXPECT_FALSE(FolderTakesNewFiles(dir + "/missing"));
  EXPECT_FALSE(PathTaken(dir + "/korvani.ini"));
  std::ofstream(PathOf(dir + "/korvani.ini")) << "[Fotos]\n";
  EXPECT_TRUE(PathTaken(dir + "/korvani.ini"));
  EXPECT_TRUE(PathTaken(dir));
  // The probe of a folder leaves nothing in it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf(dir)),
                          std::filesystem::directory_iterator()),
            1);
  MakePrivateFolders(dir + "/a/b/c");
  EXPECT_TRUE(std::filesystem::is_directory(PathOf(dir + "/a/b/c")));
  EXPECT_FALSE(IsSystemProgramFolder(dir + "/"));
  std::filesystem::remove_all(PathOf(dir));
}

}  // namespace
