// The recorded screen-saver flags: each action sets its own flag, every call
// is logged, and the UI hook hears only real changes of "running".
#include <gtest/gtest.h>

#include "platform/os/ScreenSaverFlags.h"

TEST(ScreenSaverFlags, ActivationAndCloseSetAndClearBothFlags) {
  std::vector<bool> heard;
  SetScreenSaverRunningHook([&](bool running) { heard.push_back(running); });
  ClearSystemParametersLog();
  int32_t zero = 0;

  EXPECT_TRUE(SystemParametersInfo(SPI_SETFASTTASKSWITCH, 1, &zero, 0));
  EXPECT_TRUE(SystemParametersInfo(SPI_SETSCREENSAVERRUNNING, 1, &zero, 0));
  EXPECT_TRUE(FastTaskSwitchFlag());
  EXPECT_TRUE(ScreenSaverRunningFlag());
  // A second activation changes nothing the hook must hear.
  EXPECT_TRUE(SystemParametersInfo(SPI_SETSCREENSAVERRUNNING, 1, &zero, 0));
  EXPECT_TRUE(SystemParametersInfo(SPI_SETFASTTASKSWITCH, 0, &zero, 0));
  EXPECT_TRUE(SystemParametersInfo(SPI_SETSCREENSAVERRUNNING, 0, &zero, 0));
  EXPECT_FALSE(FastTaskSwitchFlag());
  EXPECT_FALSE(ScreenSaverRunningFlag());
  EXPECT_FALSE(SystemParametersInfo(12345, 1, nullptr, 0));
  EXPECT_FALSE(ScreenSaverRunningFlag());

  EXPECT_EQ(zero, 0);  // the value passed by address is never written
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  const auto& log = SystemParametersLog();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].action, SPI_SETFASTTASKSWITCH);
  EXPECT_EQ(log[0].param, 1u);
  EXPECT_EQ(log[4].action, SPI_SETSCREENSAVERRUNNING);
  EXPECT_EQ(log[4].param, 0u);
  EXPECT_EQ(log[5].action, 12345u);
  SetScreenSaverRunningHook(nullptr);
  ClearSystemParametersLog();
}
