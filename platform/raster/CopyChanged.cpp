// CopyChanged: rows compared with memcmp first (a row already there costs a
// read of both), then the differing span found from both ends.
#include "CopyChanged.h"

#include <algorithm>
#include <cstring>

bool CopyChanged(TBitmap& dst, const TRect& d, const TBitmap& src, const TRect& s,
                 std::vector<TRect>& changed) {
  // The strict comparisons turn away empty and reversed rectangles, so w is at least 1 below.
  // Tested first, they also keep the size subtractions from overflowing.
  const auto inside = [](const TRect& r, const TBitmap& b) {
    return r.Left >= 0 && r.Top >= 0 && r.Left < r.Right && r.Top < r.Bottom &&
           r.Right <= b.Width() && r.Bottom <= b.Height();
  };
  // One shared bitmap is refused because memcpy needs ranges that do not overlap.
  if (&dst == &src || !inside(d, dst) || !inside(s, src) || d.Right - d.Left != s.Right - s.Left ||
      d.Bottom - d.Top != s.Bottom - s.Top)
    return false;
  const int32_t w = d.Right - d.Left;
  const size_t rowBytes = static_cast<size_t>(w) * sizeof(TPixel);
  TRect run{0, 0, 0, 0};
  bool inRun = false;
  const auto endRun = [&] {
    if (inRun) changed.push_back(run);
    inRun = false;
  };
  for (int32_t y = 0; y < d.Bottom - d.Top; ++y) {
    TPixel* to = dst.Scanline(d.Top + y) + d.Left;
    const TPixel* from = src.Scanline(s.Top + y) + s.Left;
    if (std::memcmp(to, from, rowBytes) == 0) {
      endRun();
      continue;
    }
    // Neither scan needs a bound, as memcmp found a difference that stops both. With d.Left 10 and
    // pixels 2 and 5 differing, four pixels are copied and columns 12 to 16 (exclusive) reported.
    int32_t first = 0, last = w - 1;
    while (to[first] == from[first]) ++first;
    while (to[last] == from[last]) --last;
    std::memcpy(to + first, from + first, static_cast<size_t>(last - first + 1) * sizeof(TPixel));
    const int32_t left = d.Left + first, right = d.Left + last + 1, row = d.Top + y;
    if (!inRun) {
      run = TRect{left, row, right, row + 1};
      inRun = true;
    } else {
      // The union may take in unwritten pixels: 12..16 joined with 3..5 gives 3..16.
      run.Left = std::min(run.Left, left);
      run.Right = std::max(run.Right, right);
      run.Bottom = row + 1;
    }
  }
  // A run reaching the last row has no equal row after it to close it.
  endRun();
  return true;
}
