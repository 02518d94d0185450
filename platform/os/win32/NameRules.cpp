// Windows file systems keep a name's letter case but do not tell names apart
// by it, and its programs take switches after "/" or "-".
#include "platform/os/NameRules.h"

#include "platform/os/AsciiText.h"

bool SameFileNameText(const std::string& a, const std::string& b) { return SameAsciiText(a, b); }

bool IsSwitchChar(char c) { return c == '/' || c == '-'; }
