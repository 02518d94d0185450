// The rules of this system's names and command lines: whether file names
// tell letter case apart, where a path's tree begins, and which characters
// start a command's switch ("/s").
#pragma once
#include <string>

// The two names name one file as far as their letters go: byte for byte
// here; without regard to the case of A to Z on Windows.
bool SameFileNameText(const std::string& a, const std::string& b);
// c starts a switch: "/" here; "/" or "-" on Windows, where both are usual.
bool IsSwitchChar(char c);
// Where the tree of an absolute path begins, with its closing "/": "/"
// here; on Windows, where the program writes paths with "/" too, the drive's
// "C:/" or a share's "//server/share/", and "/" for a path rooted on the
// current drive.
std::string PathRoot(const std::string& absolutePath);
