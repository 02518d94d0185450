// The rules of this system's names and command lines that the run mode
// depends on: whether file names tell letter case apart, and which
// characters start a command's switch ("/s").
#pragma once
#include <string>

// The two names name one file as far as their letters go: byte for byte
// here; without regard to the case of A to Z on Windows.
bool SameFileNameText(const std::string& a, const std::string& b);
// c starts a switch: "/" here; "/" or "-" on Windows, where both are usual.
bool IsSwitchChar(char c);
