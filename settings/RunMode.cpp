// Process-wide run state, the run-mode decision and the paths derived from
// the program file.
#include "settings/RunMode.h"

#include "platform/os/Runtime.h"

bool ScreenSaverMode = false;
std::string IniFileName;

std::string ProgramIniFileName() { return ChangeFileExt(ParamStr(0), ".ini"); }

std::string ProgramFolder() { return ExtractFilePath(ParamStr(0)); }

bool IsScreenSaverFile(const std::string& programFile) {
  return programFile.size() >= 3 && programFile.compare(programFile.size() - 3, 3, "SCR") == 0;
}

TRunMode ChooseRunMode(bool screenSaverMode, const std::vector<std::string>& args) {
  if (!screenSaverMode) return TRunMode::Show;
  if (args.empty()) return TRunMode::None;
  const std::string a = UpperCase(args[0]);
  if (a == "/S") return TRunMode::Show;
  if (a == "/P") return TRunMode::None;
  if (a.compare(0, 2, "/C") == 0) return TRunMode::Configure;
  return TRunMode::None;
}
