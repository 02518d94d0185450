// The run mode where file names tell letter case apart and a switch starts
// with "/" alone, and the settings places of a POSIX system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/Runtime.h"
#include "settings/RunMode.h"

TEST(RunMode, ScreenSaverFileNameIsCaseSensitive) {
  EXPECT_TRUE(IsScreenSaverFile("/usr/bin/korvani.SCR"));
  EXPECT_TRUE(IsScreenSaverFile("SCR"));
  EXPECT_FALSE(IsScreenSaverFile("/usr/bin/korvani.scr"));
  EXPECT_FALSE(IsScreenSaverFile("/usr/bin/korvani"));
  EXPECT_FALSE(IsScreenSaverFile("CR"));
}

TEST(RunMode, ADashIsNoSwitch) {
  EXPECT_EQ(ChooseRunMode(true, {"-s"}), TRunMode::None);
  EXPECT_EQ(ChooseRunMode(true, {"-c"}), TRunMode::None);
}

// Which settings file a start without an argument uses: the one beside the
// program while it is there or can be made there, else the user's own.
TEST(RunMode, DefaultSettingsFileFallsBackToTheUsersOwn) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "korvani-rm-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", (dir / "home").c_str(), 1);
  const struct {
    const char* config;  // XDG_CONFIG_HOME, nullptr: unset
    std::string program;
    bool iniThere;
    std::string expected;
  } cases[] = {
      {nullptr, (dir / "bin" / "korvani").string(), false, (dir / "bin" / "korvani.ini").string()},
      {nullptr, (dir / "bin" / "korvani").string(), true, (dir / "bin" / "korvani.ini").string()},
      // A folder nobody may write to, not even the superuser.
      {nullptr, "/proc/self/korvani", false, (dir / "home/.config/korvani/korvani.ini").string()},
      {"/elsewhere/conf", "/proc/self/korvani", false, "/elsewhere/conf/korvani/korvani.ini"},
      {"relative/conf", "/proc/self/korvani", false,
       (dir / "home/.config/korvani/korvani.ini").string()},
      // An installed program, also when the superuser, who may write there, runs it.
      {nullptr, "/usr/bin/korvani", false, (dir / "home/.config/korvani/korvani.ini").string()},
      {nullptr, "/usr/local/bin/korvani", false,
       (dir / "home/.config/korvani/korvani.ini").string()},
  };
  for (const auto& c : cases) {
    if (c.config != nullptr) {
      setenv("XDG_CONFIG_HOME", c.config, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    fs::create_directories(dir / "bin");
    fs::remove(dir / "bin" / "korvani.ini");
    if (c.iniThere) std::ofstream(dir / "bin" / "korvani.ini") << "[Fotos]\n";
    SetCommandLine(c.program, {});
    EXPECT_EQ(DefaultIniFileName(), c.expected) << c.program << " " << (c.config ? c.config : "-");
  }
  unsetenv("XDG_CONFIG_HOME");
  MakeUserSettingsFolder();
  struct stat st {};
  ASSERT_EQ(stat((dir / "home/.config/korvani").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  setenv("HOME", oldHome.c_str(), 1);
  fs::remove_all(dir);
}
