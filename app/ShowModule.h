// The entry of the show's toolkit half, a module the program loads by name
// (see Korvani.cpp): it runs the chosen mode's windows and event loop and
// gives the exit status.
#pragma once
#include "settings/RunMode.h"

extern "C" {
using TRunShow = int(TRunMode mode, const THostWindowChoice* host);
TRunShow KorvaniRunShow;
}
constexpr const char* kRunShowName = "KorvaniRunShow";
