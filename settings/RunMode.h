// Process-wide state shared by the show window and the preferences dialog.
#pragma once
#include <string>

// The program file's name ends in "SCR": the program runs as a screen saver.
extern bool ScreenSaverMode;
// The settings file of the show window.
extern std::string IniFileName;

// The program file's path with ".ini" for its extension.
std::string ProgramIniFileName();
// The program file's folder, ending in "/".
std::string ProgramFolder();
