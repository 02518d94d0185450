// The settings file: INI text, read and written key by key. An object binds a
// path only; every call reads the file afresh, and a write replaces it
// atomically (see IniFile.cpp for the details of the format it keeps).
#pragma once
#include <cstdint>
#include <string>

#include "StringList.h"

class TIniFile {
 public:
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  // The value, or def when the file, section or key is absent; at most 1023
  // characters.
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& def) const;
  // Raises EKorvani("Unable to write to <path>") when the write fails (also
  // for a file of more than 16 MiB, which reads as empty); the file is then
  // left as it was. CR, LF and NUL are dropped from the section, key
  // and value, so that a value can never add lines of its own.
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t def) const;
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  void WriteBool(const std::string& section, const std::string& ident, bool value);
  // Sets strings' value of each key of the section, in file order (names read
  // through an 8192-byte buffer; an empty value removes the name's line).
  void ReadSectionValues(const std::string& section, TStringList& strings) const;

 private:
  std::string fileName_;
};

// The settings file's Integer form: leading blanks, optional sign, decimal
// digits, "$" or "0x" hexadecimal, within 32 bits; false when it is no Integer.
bool ParseIniInteger(const std::string& text, int32_t& value);
