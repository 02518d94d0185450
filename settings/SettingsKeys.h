// The classic keys of the settings file, each with the default the show reads
// and the one the preferences dialog shows when the file lacks it. The two
// differ on purpose for three keys: the dialog offers random order and fitting
// ticked, and lists the mask's patterns the other way round, while a show
// started on a file without them keeps the old order and size. The keys of
// our own, in [Korvani], are in OwnKeys.h.
#pragma once
#include <cstdint>
#include <string>

#include "platform/os/IniFile.h"

enum class TSettingsReader { Show, Dialog };

template <class T>
struct TSettingKey {
  const char* Section;
  const char* Name;
  T ShowDefault;
  T DialogDefault;
  T Default(TSettingsReader r) const {
    return r == TSettingsReader::Show ? ShowDefault : DialogDefault;
  }
};

inline constexpr char kFotosSection[] = "Fotos";

inline constexpr TSettingKey<const char*> kWayOutKey{"Configuration", "WayOut", "", ""};
inline constexpr TSettingKey<int32_t> kActiveTabsheetKey{"Configuration", "ActiveTabsheet", 0, 0};
inline constexpr TSettingKey<const char*> kFirstFolderKey{kFotosSection, "f0", "", ""};
inline constexpr TSettingKey<int32_t> kCycleSecondsKey{"Timers", "FotoBlijfTimer", 5, 5};
inline constexpr TSettingKey<const char*> kFileFilterKey{"SoortOverloop", "FileFilter",
                                                         "*.bmp;*.jpg", "*.jpg;*.bmp"};
inline constexpr TSettingKey<bool> kAutomaticKey{"SoortOverloop", "Automatisch", false, false};
inline constexpr TSettingKey<bool> kRandomOrderKey{"SoortOverloop", "WillekeurigeVolgorde", false,
                                                   true};
inline constexpr TSettingKey<bool> kFitToScreenKey{"SoortOverloop", "FotoPassendMaken", false,
                                                   true};
inline constexpr TSettingKey<bool> kMirrorKey{"SoortOverloop", "Spiegelen", false, false};
inline constexpr TSettingKey<bool> kFileNameKey{"SoortOverloop", "FotonaamTonen", false, false};
inline constexpr TSettingKey<const char*> kTransitionKey{"SoortOverloop", "Overloop", "fullscreen",
                                                         "fullscreen"};
// Read by the show only: "alles" (any case) plays every effect.
inline constexpr TSettingKey<const char*> kEffectSetKey{"SoortOverloop", "Soorten", "alles",
                                                        "alles"};
inline constexpr TSettingKey<const char*> kBackgroundImageKey{"Background", "Image", "", ""};
inline constexpr TSettingKey<int32_t> kBackgroundPositionKey{"Background", "ImagePosition", 0, 0};
inline constexpr TSettingKey<int32_t> kBackgroundColorKey{"Background", "Color", 0, 0};

inline std::string ReadSetting(const TIniFile& ini, const TSettingKey<const char*>& k,
                               TSettingsReader r) {
  return ini.ReadString(k.Section, k.Name, k.Default(r));
}
inline int32_t ReadSetting(const TIniFile& ini, const TSettingKey<int32_t>& k, TSettingsReader r) {
  return ini.ReadInteger(k.Section, k.Name, k.Default(r));
}
inline bool ReadSetting(const TIniFile& ini, const TSettingKey<bool>& k, TSettingsReader r) {
  return ini.ReadBool(k.Section, k.Name, k.Default(r));
}
inline void WriteSetting(TIniFile& ini, const TSettingKey<const char*>& k, const std::string& v) {
  ini.WriteString(k.Section, k.Name, v);
}
inline void WriteSetting(TIniFile& ini, const TSettingKey<int32_t>& k, int32_t v) {
  ini.WriteInteger(k.Section, k.Name, v);
}
inline void WriteSetting(TIniFile& ini, const TSettingKey<bool>& k, bool v) {
  ini.WriteBool(k.Section, k.Name, v);
}

// The background picture the file names: a bare name lies in the program's
// folder, and a file that is not there counts as none (empty).
std::string BackgroundImageOf(const TIniFile& ini);
