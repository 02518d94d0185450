// Windows has no FIFO in a folder; the null device stands in for a name that
// is no regular file.
#include "support/TestFolders.h"

std::string MakeSpecialFile(const std::string&, const std::string&) { return "//./NUL"; }
