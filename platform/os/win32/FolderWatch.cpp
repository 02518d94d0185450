// Windows: no watch is kept, so every question answers "changed" and the
// picture folder is listed again as often as it would be without one.
#include "platform/os/FolderWatch.h"

TFolderWatch::~TFolderWatch() = default;

void TFolderWatch::Watch(const std::vector<std::string>&) {}

void TFolderWatch::Clear() {}

bool TFolderWatch::TakeChange() { return true; }
