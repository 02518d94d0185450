// The run-mode decision: the program file's name and the first argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/RunMode.h"

// Outside screen saver mode the arguments don't matter: "/p" alone still gives Show. In that mode
// the first argument decides in either letter case, and an absent or unknown switch gives None.
// "/c" may carry a window number after a colon, but "/s:1" is not taken as "/s".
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
  };
  for (const auto& c : cases) {
    // The failure message falls back to "(none)" because args[0] must not be read from an empty
    // vector.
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
  // The number may follow a colon or stand as the next argument, in decimal or with 0x, but it
  // counts just for the "/c" switch. The whole text has to parse: "12ab" gives 0, not 12. Since 0
  // means no window, "/c:0" and a bare "/c" end alike.
  const Case cases[] = {
      {{"/c:1234"}, 1234}, {{"/C:0x1A"}, 0x1A}, {{"/c", "77"}, 77}, {{"/c"}, 0},       {{"/c:"}, 0},
      {{"/c:12ab"}, 0},    {{"/c:-5"}, 0},      {{"/s", "12"}, 0},  {{"/p", "12"}, 0}, {{}, 0},
      {{"/c:0"}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConfigureOwnerWindow(c.args), c.expected)
        << (c.args.empty() ? std::string("(none)") : c.args[0]);
}

TEST(RunMode, HostWindowFromArgumentsAndEnvironment) {
  struct Case {
    std::vector<std::string> args;
    const char* env;
    // Hosted stays true in the rows where the number is bad, so a broken request is reported as an
    // error and does not turn into a normal show.
    bool hosted, root;
    unsigned long window;
    bool error;
  };
  // "--window-id" beats the environment, and an environment number beats "--root": with "4194311"
  // set, root is false. A settings path turns hosting off even when the environment names a
  // window. 0x1ffffffff needs 33 bits and is refused, as are zero, a minus sign and trailing
  // letters.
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
    // The zero in the error rows is a filler, so the window is compared just where a choice
    // succeeded.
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
    // An empty choice without an error leaves the platform to Qt or to the user's own setting.
    const char* chosen;
    bool error;
  };
  // An empty variable counts like an unset one. A hosted show needs DISPLAY and gets "xcb" even
  // when the user's platform says "wayland"; a normal show respects that setting.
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
