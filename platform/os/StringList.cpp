// TStringList's name=value view: a line's name is the text before its first
// "=", and lookups by name ignore the case of the letters A to Z only, so a
// key read from the settings file finds its line whatever case it was typed in.
#include "StringList.h"

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameAsciiText(const std::string& a, size_t aLen, const std::string& b) {
  if (aLen != b.size()) return false;
  for (size_t i = 0; i < aLen; ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

}  // namespace

std::string TStringList::Names(int i) const {
  const std::string& line = (*this)[i];
  return line.substr(0, line.find('='));
}

std::string TStringList::ValueFromIndex(int i) const {
  const std::string& line = (*this)[i];
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

int TStringList::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& line = (*this)[i];
    const size_t eq = line.find('=');
    // A line without "=" holds no name=value pair and is never found by name.
    if (eq != std::string::npos && SameAsciiText(line, eq, name)) return i;
  }
  return -1;
}

std::string TStringList::Values(const std::string& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(const std::string& name, const std::string& value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  const std::string line = name + "=" + value;
  if (i >= 0)
    lines_[static_cast<size_t>(i)] = line;
  else
    Add(line);
}
