// The exit password as the settings file keeps it: a salted Argon2id hash of
// the lower-cased text (libsodium's string form, "$argon2id$..."). Any other
// non-empty value is an old plain password, compared after lower-casing.
#pragma once
#include <string>

std::string HashPassword(const std::string& typed);  // lower-cases first
bool IsPasswordHash(const std::string& stored);
bool CheckPassword(const std::string& typed, const std::string& stored);
