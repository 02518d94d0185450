// Messages about files: the loaders' words, the file, and why it could not
// be opened when that is the reason.
#include "platform/os/Errors.h"

std::string MessageAboutFile(const std::string& message, const std::string& path) {
  std::string text = message;
  if (message.find(path) == std::string::npos) text += ": " + path;
  if (const std::string why = WhyNotReadable(path);
      !why.empty() && message.find("cannot be opened") == std::string::npos)
    text += " (cannot be opened: " + why + ")";
  return text;
}
