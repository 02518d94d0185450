// Modules through the dynamic loader.
#include "platform/os/Module.h"

#include <dlfcn.h>

void* OpenModule(const std::string& path, std::string& error) {
  // RTLD_NOW resolves undefined functions here, so a missing one fails the load, not a later call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // Reading dlerror clears it, so the text is fetched once.
    const char* why = dlerror();
    error = why != nullptr ? why : path;
  }
  return module;
}

void* ModuleEntry(void* module, const char* name) { return dlsym(module, name); }

std::string LibraryFile(const std::string& name, int major) {
  // "z" and 1 give "libz.so.1".
  return "lib" + name + ".so." + std::to_string(major);
}
