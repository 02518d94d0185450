// The run mode where file names are the same in either letter case and a
// switch may start with "-" as well as "/".
#include <gtest/gtest.h>

#include "settings/RunMode.h"

TEST(RunMode, AScreenSaverFileIsKnownInEitherCaseAndItsSwitchesByEitherSign) {
  EXPECT_TRUE(IsScreenSaverFile("C:/Windows/System32/korvani.scr"));
  EXPECT_TRUE(IsScreenSaverFile("C:/Korvani/KORVANI.Scr"));
  EXPECT_FALSE(IsScreenSaverFile("C:/Korvani/korvani.exe"));
  EXPECT_EQ(ChooseRunMode(true, {"-s"}), TRunMode::Show);
  EXPECT_EQ(ChooseRunMode(true, {"-C"}), TRunMode::Configure);
  EXPECT_EQ(ChooseRunMode(true, {"-p", "1234"}), TRunMode::None);
}
