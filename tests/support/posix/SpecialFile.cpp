/*
 * Makes a FIFO only its owner may open; a taken name gives an empty string.
 */
#include <sys/stat.h>

#include "support/TestFolders.h"

std::string MakeSpecialFile(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
}
