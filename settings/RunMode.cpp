// Process-wide run state and the paths derived from the program file.
#include "settings/RunMode.h"

#include "platform/os/Runtime.h"

bool ScreenSaverMode = false;
std::string IniFileName;

std::string ProgramIniFileName() { return ChangeFileExt(ParamStr(0), ".ini"); }

std::string ProgramFolder() { return ExtractFilePath(ParamStr(0)); }
