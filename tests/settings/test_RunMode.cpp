// The run-mode decision: the program file's name and the first argument.
#include <gtest/gtest.h>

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
        << (c.args.empty() ? std::string("(none)") : c.args[0]) << " screen saver " << c.screenSaver;
  }
}
