// Test main of the settings tests: a Qt application on a fixed 1024 x 768
// screen whose error boxes are recorded instead of shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Forms.h"

std::vector<std::string> g_settingsMessages;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app;
  SetScreenSizeOverride(1024, 768);
  Application->MessageBoxHook = [](const std::string& text) { g_settingsMessages.push_back(text); };
  return RUN_ALL_TESTS();
}
