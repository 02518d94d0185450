// Where the program's settings may live on this system: the user's own
// folder for them, the system's program folders (whose files belong to the
// package system, or to Windows itself), and what a folder lets this user do.
// Paths have "/" between their parts.
#pragma once
#include <string>

// The folder of the user's own settings file: korvani in $XDG_CONFIG_HOME
// (or in ~/.config); Korvani in %APPDATA% on Windows.
std::string UserSettingsFolder();
// Makes the folder, each missing level in turn, private to the user where
// the system has modes; errors are left to the first write into it.
void MakePrivateFolders(const std::string& folder);
// A folder of the system's programs, given with its closing "/": /usr/bin,
// /usr/local/bin, /bin; the Windows folder and its system folders.
bool IsSystemProgramFolder(const std::string& folder);
// This user may make a new file in the folder.
bool FolderTakesNewFiles(const std::string& folder);
// Something is at the path; a link counts itself, even one that leads nowhere.
bool PathTaken(const std::string& path);
