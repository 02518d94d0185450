// Code loaded at run time: the show's module, a library opened at its first
// use. Opened privately: its names do not join those of the program.
#pragma once
#include <string>

// The loaded module, or nullptr with the system's reason in error.
void* OpenModule(const std::string& path, std::string& error);
// The named entry of a loaded module, or nullptr.
void* ModuleEntry(void* module, const char* name);
