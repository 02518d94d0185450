// Every error the program reports is an EKorvani carrying the text the user
// sees in the error box. The event wrapper of TApplication catches it.
#pragma once
#include <stdexcept>
#include <string>

class EKorvani : public std::runtime_error {
 public:
  explicit EKorvani(const std::string& message) : std::runtime_error(message) {}
};
