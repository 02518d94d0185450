// The screen as the show measures it. Every place and size of a form or
// control, the screen metrics, the pointer's position and the mouse messages
// are in device pixels, so that what the show computes from them (a panel
// centred on the screen, a dialog in its corner) holds at every scale factor.
#pragma once
#include <cstdint>

#include "platform/raster/Rect.h"

// Screen size in device pixels of the primary monitor (GetSystemMetrics).
int32_t ScreenWidthPixels();
int32_t ScreenHeightPixels();
// Where the primary monitor begins on the whole screen: a show window or
// dialog placed "on the screen" is placed on this monitor.
int32_t ScreenLeftPixels();
int32_t ScreenTopPixels();
// A length of the design (the pixel sizes of the dialogs and panels, meant
// at scale 1) in device pixels at the screen's scale factor.
int32_t ScaledPixels(int32_t designPixels);
// Fixes the screen size for tests and tools (0, 0 returns to the real one).
void SetScreenSizeOverride(int32_t w, int32_t h);
// Tools that draw only into bitmaps open no display: nothing of one (its
// colour profile, the window system's notes about it) reaches what they
// draw. Called before the application object is made.
void UseNoDisplay();
// The mouse cursor's position in screen pixels (GetCursorPos).
TPoint CursorPos();
// Whether CursorPos is where the pointer really is; false where the window
// system learns that only from the pointer's next report over our windows.
bool CursorPosKnown();
