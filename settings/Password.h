// The exit password as the settings file keeps it: a salted Argon2id hash of
// the lower-cased text (libsodium's string form, "$argon2id$..."). The other
// string forms libsodium makes (Argon2i, scrypt "$7$...") are checked too, at
// any cost up to libsodium's sensitive presets. A value in the form of a hash
// of another kind, or one too broken or too costly to check, cannot be
// checked at all; any other non-empty value is an old plain password,
// compared after lower-casing.
#pragma once
#include <string>

std::string HashPassword(const std::string& typed);  // lower-cases first
// In the form of one of libsodium's hashes (whether or not it can be checked).
bool IsPasswordHash(const std::string& stored);
// An old plain password: not empty and in the form of no hash of any kind.
bool IsPlainPassword(const std::string& stored);
// A non-empty value that no typed password could ever be checked against: a
// hash of another kind, a broken one, or one whose cost is beyond libsodium's
// sensitive presets. Such a value counts as no password.
bool IsUncheckablePassword(const std::string& stored);

enum class TPasswordCheck {
  Match,
  NoMatch,
  Unchecked,  // the value cannot be checked (see above), or the check ran out of memory
};
TPasswordCheck VerifyPassword(const std::string& typed, const std::string& stored);
bool CheckPassword(const std::string& typed, const std::string& stored);  // VerifyPassword is Match

// The error-box text for a stored value that cannot be checked.
std::string UncheckablePasswordMessage(const std::string& settingsFile);
