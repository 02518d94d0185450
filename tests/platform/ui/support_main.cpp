// Test main of the ui tests: the application object makes the QApplication
// (run with QT_QPA_PLATFORM=offscreen) and sets the global Application.
#include <gtest/gtest.h>

#include "platform/ui/Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app;
  return RUN_ALL_TESTS();
}
