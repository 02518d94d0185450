// What the Qt dialog controls (DialogControls.h of the interface) need of
// their own: the drives from the mount table, and the picture chooser's
// filter in Qt's form.
#pragma once
#include <string>
#include <vector>

// Mount points of real file systems in /proc/self/mounts text, root first,
// then the others sorted, each once.
std::vector<std::string> RealMountPoints(const std::string& mountsText);
// A "|"-separated filter of descriptions and patterns in Qt's form: one entry
// per description, its patterns in parentheses, blank-separated.
std::vector<std::string> QtPictureFilters(const std::string& filter);
