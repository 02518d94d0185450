// The first picture's guess reads the same settings keys and lists the
// folder with the same lister as the show window's picture list.
#include "show/FirstPicture.h"

#include "platform/os/FileList.h"
#include "platform/os/IniFile.h"
#include "platform/os/Runtime.h"
#include "platform/os/StringList.h"
#include "settings/OwnKeys.h"
#include "settings/RunMode.h"
#include "settings/SettingsKeys.h"

std::string ShowIniFileName() {
  if (ScreenSaverMode) return ProgramIniFileName();
  // An installed program's folder takes no settings file: the user's own
  // file serves instead, the one the launcher and a korvani.SCR beside it use.
  if (ParamCount() < 1) return DefaultIniFileName();
  std::string joined;
  for (int i = 1; i <= ParamCount(); ++i) joined += ParamStr(i) + " ";
  joined.pop_back();
  return joined;
}

std::string FirstPictureGuess(TShowLoadOptions* options) {
  try {
    const TIniFile ini(ShowIniFileName());
    if (options) {
      options->Background =
          static_cast<TColor>(ReadSetting(ini, kBackgroundColorKey, TSettingsReader::Show));
      options->FollowOrientation = ReadOwnKey(ini, kFollowOrientation);
    }
    if (ReadSetting(ini, kRandomOrderKey, TSettingsReader::Show)) return "";
    TStringList list;
    ini.ReadSectionValues(kFotosSection, list);
    if (list.Count() == 0) list.Add("f0=" + ProgramFolder() + "images");
    const int f0 = list.IndexOfName("f0");
    if (f0 < 0 || list.ValueFromIndex(f0).empty()) return list.Values("f1");
    TFileListBox lister;
    lister.Mask = ReadSetting(ini, kFileFilterKey, TSettingsReader::Show);
    lister.ApplyFilePath(list.ValueFromIndex(f0));
    TFolderListing names;
    lister.ListInto(names);
    if (names.Count() == 0) return "";
    std::string folder = lister.Directory();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + std::string(names.Name(0));
  } catch (const std::exception&) {
    return "";  // the window's own reading meets whatever went wrong here
  }
}
