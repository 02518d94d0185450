// The settings' places on a POSIX system: the XDG configuration folder,
// the package system's program folders, and the file modes.
#include "platform/os/SettingsPlaces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

std::string UserSettingsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/korvani";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/korvani";
}

void MakePrivateFolders(const std::string& folder) {
  const std::string path = folder + "/";
  // Each missing level in turn, as mkdir -p does.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

bool IsSystemProgramFolder(const std::string& folder) {
  for (const char* system : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (folder == system) return true;
  return false;
}

bool FolderTakesNewFiles(const std::string& folder) {
  return access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

bool PathTaken(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}
