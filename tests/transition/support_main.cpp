// Test main of the transition engine: one application for all tests, a fixed
// 1024 x 768 screen (set before any transition window reads it) and an error
// box that records instead of showing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/Screen.h"
#include "support_Transition.h"

std::vector<std::string>& RecordedMessages() {
  static std::vector<std::string> messages;
  return messages;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Headless also when run by hand or listed by the build.
  UseNoDisplay();
  SetScreenSizeOverride(1024, 768);
  TApplication app;
  app.MessageBoxHook = [](const std::string& text) { RecordedMessages().push_back(text); };
  return RUN_ALL_TESTS();
}
