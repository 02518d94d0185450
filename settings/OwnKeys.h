// Settings of our own, beyond the classic ones: all in the section
// [Korvani], each with the default that makes a file without it behave as
// it always did. The show, the dialog and the usage text read this one table.
#pragma once
#include <array>

#include "platform/os/IniFile.h"

struct TOwnKey {
  const char* Name;
  bool Default;
  const char* Meaning;  // for the usage text
};

inline constexpr char kKorvaniSection[] = "Korvani";
inline constexpr TOwnKey kIncludeSubfolders{"IncludeSubfolders", false,
                                            "the picture folder's subfolders are shown too"};
inline constexpr TOwnKey kFollowOrientation{"FollowOrientation", true,
                                            "photos are turned upright as the camera marked them"};
inline constexpr TOwnKey kSmoothScaling{
    "SmoothScaling", false, "scaled pictures are filtered, not stretched by nearest pixel"};
inline constexpr TOwnKey kColourProfiles{"ColourProfiles", true,
                                         "colours are converted by the profile a photo carries"};
inline constexpr std::array kOwnKeys{kIncludeSubfolders, kFollowOrientation, kSmoothScaling,
                                     kColourProfiles};

inline bool ReadOwnKey(const TIniFile& ini, const TOwnKey& key) {
  return ini.ReadBool(kKorvaniSection, key.Name, key.Default);
}

// A file that lacks the key keeps lacking it while the value is the default,
// so that the dialog's OK leaves an older file as the older program would.
inline void WriteOwnKey(TIniFile& ini, const TOwnKey& key, bool value) {
  constexpr const char* kAbsent = "\x01";
  if (value == key.Default && ini.ReadString(kKorvaniSection, key.Name, kAbsent) == kAbsent) return;
  ini.WriteBool(kKorvaniSection, key.Name, value);
}
