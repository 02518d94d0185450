// UTF-8 inside the program, UTF-16 at the Windows calls: names cross here.
#pragma once
#include <windows.h>

#include <string>

std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* wide, size_t length);
inline std::string Utf8(const std::wstring& wide) { return Utf8(wide.data(), wide.size()); }
// The system's words for an error code, without the closing line break.
std::string SystemMessage(DWORD code);
