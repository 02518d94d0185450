// Code loaded at run time: the show's module, a library opened at its first
// use. Opened privately: its names do not join those of the program.
#pragma once
#include <string>

// The loaded module, or nullptr with the system's reason in error.
void* OpenModule(const std::string& path, std::string& error);
// The named entry of a loaded module, or nullptr.
void* ModuleEntry(void* module, const char* name);
// The file of a library of that name and major version as the system names
// it: "libheif.so.1" here, "libheif.dll" on Windows.
std::string LibraryFile(const std::string& name, int major);
