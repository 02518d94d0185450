// The settings file: INI text, read and written key by key. An object binds a
// path only; every read sees the file as it is now (parsed once per change of
// the file), and a write replaces it atomically where the folder allows (see
// IniFile.cpp for the details of the format it keeps).
#pragma once
#include <chrono>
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
  // for a file of more than 16 MiB, which reads as empty, and when another
  // process holds the file's lock for longer than the lock wait); the file is
  // then left as it was. CR, LF and NUL are dropped from the section, key
  // and value, so that a value can never add lines of its own.
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t def) const;
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  void WriteBool(const std::string& section, const std::string& ident, bool value);
  // Sets strings' value of each key of the section, in file order (names read
  // through an 8192-byte buffer; an empty value removes the name's line).
  void ReadSectionValues(const std::string& section, TStringList& strings) const;
  // Why the file reads as empty although it is there (it is larger than 16
  // MiB), as a message for the error box; empty when it reads as it is.
  std::string ReadProblem() const;

 private:
  std::string fileName_;
};

// The settings file's Integer form: leading blanks, optional sign, decimal
// digits, "$" or "0x" hexadecimal, within 32 bits; false when it is no Integer.
bool ParseIniInteger(const std::string& text, int32_t& value);

// How long a write waits for another process's lock on the file before it
// fails (2000 ms; tests shorten it).
void SetIniLockWait(std::chrono::milliseconds wait);
// Settings files parsed so far by this process: the tests' view of a run of
// reads that must cost one parse.
uint64_t IniFileParses();
