// The first picture's guess reads the settings file the show will read and
// builds its list with the show's own cycle, before any window exists.
#include "show/FirstPicture.h"

#include "platform/os/IniFile.h"
#include "platform/raster/ColourProfile.h"
#include "settings/OwnKeys.h"
#include "settings/RunMode.h"
#include "settings/SettingsKeys.h"
#include "show/PictureCycle.h"

std::string FirstPictureGuess(TShowLoadOptions* options, int32_t screenW, int32_t screenH) {
  try {
    TPictureCycle cycle;
    cycle.IniFileName = ChooseShowIniFileName();
    const TIniFile ini(cycle.IniFileName);
    if (options) {
      options->Background =
          static_cast<TColor>(ReadSetting(ini, kBackgroundColorKey, TSettingsReader::Show));
      options->FollowOrientation = ReadOwnKey(ini, kFollowOrientation);
      options->ColourProfiles = ReadOwnKey(ini, kColourProfiles);
      options->DisplayColours = DisplayColourGeneration();
      // As the show window's first load asks (never mirrored yet).
      if (screenW > 0 && screenH > 0 && ReadSetting(ini, kFitToScreenKey, TSettingsReader::Show)) {
        options->FitWidth = screenW;
        options->FitHeight = screenH;
        options->Smooth = ReadOwnKey(ini, kSmoothScaling);
      }
    }
    if (ReadSetting(ini, kRandomOrderKey, TSettingsReader::Show)) return "";
    cycle.ReadSource(ini);
    // The show's first list of a tree is its folder's own files too: the
    // walk below it is still running then.
    cycle.IncludeSubfolders = false;
    cycle.WatchFolders = false;
    cycle.ReadList();
    return cycle.PathOf(1);
  } catch (const std::exception&) {
    return "";  // the window's own reading meets whatever went wrong here
  }
}
