// Test main of the ui tests: the application object makes the QApplication
// and sets the global Application. The tests never need a real display, so
// they run on the offscreen platform unless told otherwise; that way the
// test listing that the build runs works without a display too.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication app;
  return RUN_ALL_TESTS();
}
