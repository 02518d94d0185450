// Test main of the tools: they run as programs of their own, so nothing is
// set up here beyond the test framework.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
