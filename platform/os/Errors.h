// Every error the program reports is an EKorvani carrying the text the user
// sees in the error box. The event wrapper of TApplication catches it.
#pragma once
#include <stdexcept>
#include <string>

class EKorvani : public std::runtime_error {
 public:
  explicit EKorvani(const std::string& message) : std::runtime_error(message) {}
};

// A picture of the show or its background that could not be read: the error
// box counts these apart ("and 583 more pictures could not be read").
class EUnreadablePicture : public EKorvani {
 public:
  using EKorvani::EKorvani;
};

// A loader's message with the file it is about, unless it names it already:
// in a folder of hundreds of pictures the decoder's words alone do not tell
// which one to look at. A file that cannot be opened at all (no permission,
// not a regular file) also gets the reason, which the loader's words do not
// give: "JPEG error #42: /pictures/a.jpg (cannot be opened: Permission denied)".
std::string MessageAboutFile(const std::string& message, const std::string& path);
// Why the file cannot be read, empty when it can be opened as a regular file
// (its contents are then what the loader refused).
std::string WhyNotReadable(const std::string& path);
