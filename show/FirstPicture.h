// What the show window's creation will read, found before the toolkit starts
// so the first picture can be decoded while the window opens.
#pragma once
#include <cstdint>
#include <string>

#include "platform/raster/PictureLoader.h"

// The file the show window will load first, from its settings file and
// picture folder; empty when that cannot be known yet (random order draws
// from a generator seeded only when the window is created). A guess that
// turns out wrong costs nothing but the decode: the load step takes a
// prepared picture only when it is the very file it asks for.
// `options` gets the load options the settings give; with the size of the
// screen the show will have (0: not known yet), those of a picture fitted to
// it, so that the first picture is decoded at the size it is composed at.
std::string FirstPictureGuess(TShowLoadOptions* options = nullptr, int32_t screenW = 0,
                              int32_t screenH = 0);
