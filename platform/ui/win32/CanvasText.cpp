// Text on a canvas through GDI: drawn on a small DIB section in the font's
// colour over the brush's, then copied into the bitmap, so the label's box
// is opaque as the show wants it.
#include <windows.h>
// The canvas's method of that name, not the system's macro.
#undef TextOut

#include <algorithm>
#include <cstring>

#include "platform/os/win32/WideText.h"
#include "platform/raster/Copy.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/win32/ControlsSupport.h"

namespace {
COLORREF RefOf(TColor c) { return RGB(RedOf(c), GreenOf(c), BlueOf(c)); }
}  // namespace

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
  TBitmap& b = Bitmap();
  if (text.empty() || b.Empty()) return;
  const std::wstring wide = Wide(text);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = ui_win32::FontOf(Font);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  const TRect box = ClippedBox(x, y, size.cx, size.cy, b);
  if (box.Left < box.Right && box.Top < box.Bottom) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section && bits) {
      HGDIOBJ oldBitmap = SelectObject(dc, section);
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, RefOf(Brush.Color));
      SetTextColor(dc, RefOf(Font.Color));
      const RECT all{0, 0, size.cx, size.cy};
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, wide.c_str(), static_cast<UINT>(wide.size()),
                  nullptr);
      GdiFlush();
      // GDI leaves the fourth byte 0; the show's pixels carry it set.
      const auto* from = static_cast<const TPixel*>(bits);
      for (int32_t row = box.Top; row < box.Bottom; ++row) {
        TPixel* to = b.Bits() + size_t(row) * size_t(b.Width());
        const TPixel* src = from + size_t(row - y) * size_t(size.cx);
        for (int32_t col = box.Left; col < box.Right; ++col) to[col] = src[col - x] | 0xFF000000u;
      }
      SelectObject(dc, oldBitmap);
    }
    if (section) DeleteObject(section);
  }
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  if (box.Left < box.Right && box.Top < box.Bottom) owner_.CanvasChanged(box);
}
