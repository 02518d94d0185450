/*
 * Resolves the background picture setting to the path of an existing file, or to an empty string.
 */
#include "settings/SettingsKeys.h"

#include "platform/os/Runtime.h"
#include "settings/RunMode.h"

std::string BackgroundImageOf(const TIniFile& ini) {
  // Both readers default to no picture.
  std::string image = ReadSetting(ini, kBackgroundImageKey, TSettingsReader::Show);
  if (!image.empty() && image.find('/') == std::string::npos) image = ProgramFolder() + image;
  return FileExists(image) ? image : std::string();
}
