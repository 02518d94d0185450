// Windows file systems keep a name's letter case but do not tell names apart
// by it, and its programs take switches after "/" or "-".
#include "platform/os/NameRules.h"

#include "platform/os/AsciiText.h"

bool SameFileNameText(const std::string& a, const std::string& b) { return SameAsciiText(a, b); }

bool IsSwitchChar(char c) { return c == '/' || c == '-'; }

std::string PathRoot(const std::string& path) {
  const auto slash = [](char c) { return c == '/' || c == '\\'; };
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2) + "/";
  if (path.size() >= 2 && slash(path[0]) && slash(path[1])) {
    // The server's name, then the share's.
    size_t end = 2;
    for (int part = 0; part < 2 && end < path.size(); ++part) {
      while (end < path.size() && !slash(path[end])) ++end;
      if (part == 0 && end < path.size()) ++end;
    }
    std::string root = path.substr(0, end);
    for (char& c : root)
      if (c == '\\') c = '/';
    return root + "/";
  }
  return "/";
}
