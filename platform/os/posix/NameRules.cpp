/*
 * Names match byte for byte, case included; every root is "/".
 */
#include "platform/os/NameRules.h"

bool SameFileNameText(const std::string& a, const std::string& b) { return a == b; }

bool IsSwitchChar(char c) { return c == '/'; }

std::string PathRoot(const std::string&) { return "/"; }
