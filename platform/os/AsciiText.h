// The text rules of the settings file, the picture masks, the command line
// and typed numbers: ASCII only, whatever the locale says.
#pragma once
#include <cstdint>
#include <string_view>

// Letters A to Z become a to z (and back); every other byte stays.
inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Equal but for the case of the letters A to Z.
inline bool SameAsciiText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// The integer form of settings values and typed numbers: leading blanks or
// tabs, an optional sign, then decimal digits or "$" or "0x" and hexadecimal
// digits, up to the end of the text. Text of that form beyond the signed
// 32-bit range is TooLarge, with the sign it carries.
struct TIntegerText {
  enum Kind { Number, TooLarge, NotANumber } kind = NotANumber;
  int32_t value = 0;  // for a Number
  int sign = 0;       // -1 or +1 for a Number or TooLarge
};
TIntegerText ParseIntegerText(std::string_view text);
