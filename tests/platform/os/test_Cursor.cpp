// The cursor display counter: the show and hide loops end in the state they
// name from any count, and the hook hears each change of visibility once.
#include <gtest/gtest.h>

#include "platform/os/Cursor.h"

TEST(Cursor, LoopsReachTheirStateFromAnyCount) {
  std::vector<bool> changes;
  SetCursorVisibilityHook([&](bool visible) { changes.push_back(visible); });
  ShowMouseCursor();
  ASSERT_TRUE(CursorVisible());
  changes.clear();

  for (int start : {-3, -1, 0, 2}) {
    while (CursorCount() < start) ShowCursor(true);
    while (CursorCount() > start) ShowCursor(false);
    HideMouseCursor();
    EXPECT_FALSE(CursorVisible()) << start;
    EXPECT_LT(CursorCount(), 0);
    HideMouseCursor();
    EXPECT_FALSE(CursorVisible()) << start;
    ShowMouseCursor();
    EXPECT_TRUE(CursorVisible()) << start;
    ShowMouseCursor();
    EXPECT_TRUE(CursorVisible()) << start;
  }
  // Every flip was heard once, alternating, whatever the counter did between.
  ASSERT_FALSE(changes.empty());
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_NE(changes[i], changes[i - 1]);
  EXPECT_TRUE(changes.back());
  SetCursorVisibilityHook(nullptr);
}

TEST(Cursor, ShowCursorCountsAndReturnsTheNewCount) {
  SetCursorVisibilityHook(nullptr);
  const int start = CursorCount();
  EXPECT_EQ(ShowCursor(true), start + 1);
  EXPECT_EQ(ShowCursor(false), start);
  EXPECT_EQ(ShowCursor(false), start - 1);
  EXPECT_EQ(ShowCursor(true), start);
}
