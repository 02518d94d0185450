#include "platform/os/AsciiText.h"

namespace {

int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

TIntegerText ParseIntegerText(std::string_view text) {
  TIntegerText r;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  } else if (n - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= n) return r;
  // The magnitude of INT32_MIN is the largest a signed 32-bit value can take;
  // past it the digits are still read, to tell a long number from no number.
  const int64_t limit = negative ? -int64_t{INT32_MIN} : int64_t{INT32_MAX};
  int64_t magnitude = 0;
  bool tooLarge = false;
  for (; i < n; ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) return r;
    if (!tooLarge) {
      magnitude = magnitude * base + digit;
      tooLarge = magnitude > limit;
    }
  }
  r.sign = negative ? -1 : +1;
  if (tooLarge) {
    r.kind = TIntegerText::TooLarge;
    return r;
  }
  r.kind = TIntegerText::Number;
  r.value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return r;
}
