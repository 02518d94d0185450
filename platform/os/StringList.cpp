// TStringList's name=value view: a line's name is the text before its first
// "=", and lookups by name ignore the case of the letters A to Z only, so a
// key read from the settings file finds its line whatever case it was typed in.
#include "StringList.h"

#include "AsciiText.h"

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
    if (eq != std::string::npos && SameAsciiText(std::string_view(line).substr(0, eq), name))
      return i;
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
