// Run-time helpers: the generator's range and spread, integer conversion,
// path helpers, and the command line.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/Errors.h"
#include "platform/os/Runtime.h"

// Checks the run-time helpers by direct calls, without a fixture. The generator keeps its state
// between calls, so each test that draws numbers seeds it first and does not depend on test order.
// The conversion and path tests run tables of inputs and print the failing one, while the command
// line test replaces the stored arguments and leaves them set.
TEST(Random, GivesZeroForEmptyRanges) {
  SetRandSeed(1);
  // A range of 1 holds only 0. The smallest int32_t is written as a subtraction because 2147483648
  // does not fit an int literal.
  for (int32_t n : {0, -1, -2147483647 - 1, 1}) EXPECT_EQ(Random(n), 0) << n;
}

TEST(Random, StaysInRangeAndRepeatsFromASeed) {
  for (int32_t n : {2, 7, 1000, 2147483647}) {
    SetRandSeed(42);
    std::vector<int32_t> first;
    for (int i = 0; i < 200; ++i) {
      int32_t r = Random(n);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, n);
      first.push_back(r);
    }
    SetRandSeed(42);
    // Seeding again with 42 must restart the sequence, so the same n yields the same 200 values.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(Random(n), first[static_cast<size_t>(i)]) << n;
  }
}

TEST(Random, HasNoModuloBias) {
  // For this n a plain "draw % n" puts 3/4 of the results below 2^30
  // instead of the fair 2/3.
  const int32_t n = 0x60000000;
  SetRandSeed(7);
  int below = 0;
  const int draws = 20000;
  for (int i = 0; i < draws; ++i)
    if (Random(n) < 0x40000000) ++below;
  // The spread of this share over 20000 draws is about 0.0033, so 0.02 allows for chance yet still
  // catches the biased 0.75.
  EXPECT_NEAR(static_cast<double>(below) / draws, 2.0 / 3.0, 0.02);
}

TEST(Random, CoversEverySmallValue) {
  SetRandSeed(3);
  std::vector<int> seen(10);
  for (int i = 0; i < 10000; ++i) ++seen[static_cast<size_t>(Random(10))];
  // Each value is expected 1000 times with a deviation of about 30, so 150 leaves five deviations
  // of room.
  for (int count : seen) EXPECT_NEAR(count, 1000, 150);
}

TEST(Random, RandomizeLeavesTheSeededSequence) {
  SetRandSeed(5);
  std::vector<int32_t> seeded;
  // With 2^30 possible values per draw, eight equal draws by chance are practically impossible.
  for (int i = 0; i < 8; ++i) seeded.push_back(Random(1 << 30));
  Randomize();
  std::vector<int32_t> randomized;
  for (int i = 0; i < 8; ++i) randomized.push_back(Random(1 << 30));
  EXPECT_NE(seeded, randomized);
}

TEST(StrToInt, ReadsEveryIntegerForm) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0},
      {"123", 123},
      {"-123", -123},
      {"+7", 7},
      {"  42", 42},
      {"007", 7},
      {"$1F", 31},
      {"$ff", 255},
      {"0x1f", 31},
      {"0X1F", 31},
      {"-$10", -16},
      {"-0x10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$7FFFFFFF", 2147483647},
      {"-$80000000", -2147483647 - 1},
  };
  // The sign counts before the range check: "-$80000000" is the smallest value, while "$80000000"
  // alone is refused below.
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RefusesEverythingElseWithItsMessage) {
  for (const char* text : {"",           " ",           "abc",
                           "12a",        "12 ",         "1 2",
                           "2147483648", "-2147483649", "99999999999999999999",
                           "$",          "0x",          "$80000000",
                           "$100000000", "1e3",         "--1",
                           "+-1",        "0x-1",        "$g",
                           "-",          "1.5"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EKorvani& e) {
      // The message quotes the text untrimmed, so "12 " keeps its trailing space.
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

TEST(PathHelpers, SplitAndChangeNames) {
  EXPECT_EQ(ExtractFilePath("/opt/korvani/korvani.SCR"), "/opt/korvani/");
  EXPECT_EQ(ExtractFilePath("/korvani"), "/");
  EXPECT_EQ(ExtractFilePath("korvani"), "");
  EXPECT_EQ(ExtractFilePath("/a/b/"), "/a/b/");

  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/opt/korvani/korvani.SCR", "/opt/korvani/korvani.ini"},
      {"/opt/korvani.d/korvani", "/opt/korvani.d/korvani.ini"},
      {"korvani", "korvani.ini"},
      {"/a/x.tar.gz", "/a/x.tar.ini"},
      {"/a/b.", "/a/b.ini"},
  };
  // Only a dot after the last slash starts an extension, so the one in "korvani.d" stays.
  for (const auto& c : cases) EXPECT_EQ(ChangeFileExt(c.in, ".ini"), c.out) << c.in;
}

TEST(PathHelpers, LetterCaseTouchesOnlyAToZ) {
  EXPECT_EQ(LowerCase("AbC-XyZ \xC3\x84"), "abc-xyz \xC3\x84");
  EXPECT_EQ(UpperCase("abc-xyz \xC3\xA4"), "ABC-XYZ \xC3\xA4");
  EXPECT_TRUE(SameText("Korvani.INI", "korvani.ini"));
  EXPECT_FALSE(SameText("korvani.ini", "korvani.in"));
  // These are the UTF-8 bytes of Ä and ä, which are not folded together.
  EXPECT_FALSE(SameText("\xC3\x84", "\xC3\xA4"));
  EXPECT_EQ(IntToStr(-42), "-42");
}

TEST(CommandLine, ArgumentsArriveAsGiven) {
  SetCommandLine("/opt/k/korvani", {"/home/u/My", "Show.ini"});
  EXPECT_EQ(ParamStr(0), "/opt/k/korvani");
  // The count leaves out the program name at index 0.
  ASSERT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(1), "/home/u/My");
  EXPECT_EQ(ParamStr(2), "Show.ini");
}

TEST(Clock, MillisecondFieldIsInRange) {
  int ms = MilliSecondOfNow();
  EXPECT_GE(ms, 0);
  EXPECT_LE(ms, 999);
}
