// The one integer form: what is a number, what is a number too long for 32
// bits (with its sign), and what is no number at all.
#include <gtest/gtest.h>

#include "platform/os/AsciiText.h"

namespace {

TEST(AsciiText, IntegerFormTellsNumbersLongNumbersAndNoNumbersApart) {
  const struct {
    const char* text;
    TIntegerText::Kind kind;
    int32_t value;
    int sign;
  } cases[] = {
      {"42", TIntegerText::Number, 42, 1},
      {" \t-7", TIntegerText::Number, -7, -1},
      {"$1F", TIntegerText::Number, 31, 1},
      {"-0x10", TIntegerText::Number, -16, -1},
      {"2147483647", TIntegerText::Number, INT32_MAX, 1},
      {"-2147483648", TIntegerText::Number, INT32_MIN, -1},
      {"2147483648", TIntegerText::TooLarge, 0, 1},
      {"-99999999999999999999", TIntegerText::TooLarge, 0, -1},
      {"$FFFFFFFFF", TIntegerText::TooLarge, 0, 1},
      {"99999999999x", TIntegerText::NotANumber, 0, 0},
      {"", TIntegerText::NotANumber, 0, 0},
      {"-", TIntegerText::NotANumber, 0, 0},
      {"0x", TIntegerText::NotANumber, 0, 0},
      {"12 ", TIntegerText::NotANumber, 0, 0},
      {"1F", TIntegerText::NotANumber, 0, 0},
  };
  for (const auto& c : cases) {
    const TIntegerText r = ParseIntegerText(c.text);
    EXPECT_EQ(r.kind, c.kind) << '"' << c.text << '"';
    if (c.kind == TIntegerText::Number) {
      EXPECT_EQ(r.value, c.value) << c.text;
    }
    if (c.kind != TIntegerText::NotANumber) {
      EXPECT_EQ(r.sign, c.sign) << c.text;
    }
  }
}

}  // namespace
