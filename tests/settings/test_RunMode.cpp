// The run-mode decision: the program file's name and the first argument.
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

TEST(RunMode, FirstArgumentDecidesInScreenSaverMode) {
  struct Case {
    bool screenSaver;
    std::vector<std::string> args;
    TRunMode expected;
  };
  const Case cases[] = {
      {false, {}, TRunMode::Show},
      {false, {"/p"}, TRunMode::Show},  // the normal run takes arguments as a settings path
      {true, {"/s"}, TRunMode::Show},
      {true, {"/S", "extra"}, TRunMode::Show},
      {true, {"/p"}, TRunMode::None},
      {true, {"/P", "1234"}, TRunMode::None},
      {true, {"/c:1234"}, TRunMode::Configure},
      {true, {"/C"}, TRunMode::Configure},
      {true, {}, TRunMode::None},
      {true, {"/x"}, TRunMode::None},
      {true, {"/s:1"}, TRunMode::None},
      {true, {"-s"}, TRunMode::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseRunMode(c.screenSaver, c.args), c.expected)
        << (c.args.empty() ? std::string("(none)") : c.args[0]) << " screen saver "
        << c.screenSaver;
  }
}

// "/c:HWND" names the window the preferences dialog belongs to; anything
// that is not a window's number names none.
TEST(RunMode, ConfigureOwnerWindowFromTheSwitch) {
  struct Case {
    std::vector<std::string> args;
    uintptr_t expected;
  };
  const Case cases[] = {
      {{"/c:1234"}, 1234}, {{"/C:0x1A"}, 0x1A}, {{"/c", "77"}, 77}, {{"/c"}, 0},       {{"/c:"}, 0},
      {{"/c:12ab"}, 0},    {{"/c:-5"}, 0},      {{"/s", "12"}, 0},  {{"/p", "12"}, 0}, {{}, 0},
      {{"/c:0"}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConfigureOwnerWindow(c.args), c.expected)
        << (c.args.empty() ? std::string("(none)") : c.args[0]);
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

TEST(RunMode, HostWindowFromArgumentsAndEnvironment) {
  struct Case {
    std::vector<std::string> args;
    const char* env;
    bool hosted, root;
    unsigned long window;
    bool error;
  };
  const Case cases[] = {
      {{}, nullptr, false, false, 0, false},
      {{"/home/me/show.ini"}, "0x400007", false, false, 0, false},  // a settings path wins
      {{}, "0x400007", true, false, 0x400007, false},
      {{}, "", false, false, 0, false},
      {{"--root"}, nullptr, true, true, 0, false},
      {{"-root"}, "4194311", true, false, 4194311, false},
      {{"--window-id", "0x1e00003"}, "0x400007", true, false, 0x1e00003, false},
      {{"-window-id", "31457283"}, nullptr, true, false, 31457283, false},
      {{"--window-id"}, nullptr, true, false, 0, true},
      {{"--window-id", "0"}, nullptr, true, false, 0, true},
      {{"--window-id", "-5"}, nullptr, true, false, 0, true},
      {{"--window-id", "12ab"}, nullptr, true, false, 0, true},
      {{"--window-id", "0x1ffffffff"}, nullptr, true, false, 0, true},
      {{"--root"}, "window", true, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.args.empty() ? std::string("(none)") : c.args[0]) + " env " +
                 (c.env ? c.env : "unset"));
    const THostWindowChoice got = ChooseHostWindow(c.args, c.env);
    EXPECT_EQ(got.Hosted, c.hosted);
    EXPECT_EQ(got.Root, c.root);
    if (!c.error) {
      EXPECT_EQ(got.Window, c.window);
    }
    EXPECT_EQ(!got.Error.empty(), c.error) << got.Error;
  }
}

TEST(RunModeTest, TheDisplayComesFromTheEnvironment) {
  struct Case {
    bool hosted;
    const char* display;
    const char* wayland;
    const char* platform;
    const char* chosen;
    bool error;
  };
  const Case cases[] = {
      {false, ":0", nullptr, nullptr, "", false},                 // X11 as Qt takes it
      {false, ":0", "wayland-0", nullptr, "wayland;xcb", false},  // a Wayland session
      {false, nullptr, "wayland-0", nullptr, "wayland;xcb", false},
      {false, ":0", "wayland-0", "xcb", "", false},  // the user's own choice
      {false, nullptr, nullptr, "offscreen", "", false},
      {false, "", "", nullptr, "", true},                // nothing at all
      {true, ":0", "wayland-0", nullptr, "xcb", false},  // hosted: X11 (XWayland)
      {true, ":0", nullptr, "wayland", "xcb", false},
      {true, nullptr, "wayland-0", nullptr, "", true},  // Wayland alone
      {true, "", nullptr, "offscreen", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hosted ? "hosted" : "show") + " DISPLAY " +
                 (c.display ? c.display : "unset") + " WAYLAND_DISPLAY " +
                 (c.wayland ? c.wayland : "unset"));
    const TDisplayChoice got = ChooseDisplay(c.hosted, c.display, c.wayland, c.platform);
    EXPECT_EQ(!got.Error.empty(), c.error) << got.Error;
    if (!c.error) {
      EXPECT_EQ(got.Platform, c.chosen);
    }
  }
  // The message of a hosted show on Wayland alone is one line and says why.
  const std::string why = ChooseDisplay(true, nullptr, "wayland-0", nullptr).Error;
  EXPECT_EQ(why.find('\n'), std::string::npos);
  EXPECT_NE(why.find("X11"), std::string::npos);
  EXPECT_NE(why.find("xscreensaver"), std::string::npos);
}
