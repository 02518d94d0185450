// Temporary folders for the tests, and a path that names no regular file.
#pragma once
#include <filesystem>
#include <string>

// Paths between the program's UTF-8 and the library's own, which on Windows
// would otherwise go through the system's code page.
inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string s = path.generic_u8string();
  return std::string(s.begin(), s.end());
}

// A new empty folder under the system's temporary folder, its name starting
// with prefix, with "/" between the parts of its path; empty when none can
// be made.
std::string MakeTestFolder(const std::string& prefix);
// A path in folder naming something that is no regular file, which a reader
// would wait on if it opened it for reading (a FIFO) where the system has
// such a thing, else a device; empty when none can be made.
std::string MakeSpecialFile(const std::string& folder, const std::string& name);
