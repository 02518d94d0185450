// Modules through LoadLibraryW; one that is missing shows no dialog of the
// system's own.
#include "platform/os/Module.h"

#include "platform/os/win32/WideText.h"

void* OpenModule(const std::string& path, std::string& error) {
  const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(Wide(path).c_str());
  const DWORD code = GetLastError();
  SetErrorMode(old);
  if (!module) error = path + ": " + SystemMessage(code);
  return reinterpret_cast<void*>(module);
}

void* ModuleEntry(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

std::string LibraryFile(const std::string& name, int major) {
  (void)major;  // a Windows library carries no version in its name
  return "lib" + name + ".dll";
}
