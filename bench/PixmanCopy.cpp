// The reference copy through pixman. The source transform maps destination
// coordinates to source coordinates per axis, x_src = a * x + b, sampled at
// pixel centres with the nearest filter, which is the canvas's mapping up to
// fixed-point rounding; a one-to-one copy uses no transform at all, so pixman
// takes its plain blit path.
#include "PixmanCopy.h"

#include <algorithm>
#include <cstdint>

pixman_image_t* PixmanOver(TBitmap& bitmap) {
  return pixman_image_create_bits(PIXMAN_x8r8g8b8, bitmap.Width(), bitmap.Height(),
                                  reinterpret_cast<uint32_t*>(bitmap.Bits()),
                                  bitmap.Width() * static_cast<int>(sizeof(TPixel)));
}

namespace {
struct Axis {
  int32_t lo, hi;  // destination cells, normalised
  double a, b;     // x_src = a * x + b
  bool identity;
  int32_t shift;  // source = destination + shift when identity
};

Axis MapAxis(int32_t d0, int32_t d1, int32_t s0, int32_t s1) {
  Axis m{};
  m.lo = std::min(d0, d1);
  m.hi = std::max(d0, d1);
  const int32_t sl = std::min(s0, s1), sr = std::max(s0, s1);
  const double nd = m.hi - m.lo, ns = sr - sl;
  const bool same = (d0 < d1) == (s0 < s1);
  if (same) {
    m.a = ns / nd;
    m.b = sl - m.lo * m.a;
  } else {
    m.a = -ns / nd;
    m.b = sr + m.lo * ns / nd;
  }
  m.identity = same && nd == ns;
  m.shift = sl - m.lo;
  return m;
}
}  // namespace

void PixmanCopy(pixman_image_t* dst, const TRect& d, pixman_image_t* src, const TRect& s) {
  if (d.Left == d.Right || d.Top == d.Bottom || s.Left == s.Right || s.Top == s.Bottom) return;
  const Axis x = MapAxis(d.Left, d.Right, s.Left, s.Right);
  const Axis y = MapAxis(d.Top, d.Bottom, s.Top, s.Bottom);
  const int32_t dw = pixman_image_get_width(dst), dh = pixman_image_get_height(dst);
  const int32_t x0 = std::max(x.lo, 0), x1 = std::min(x.hi, dw);
  const int32_t y0 = std::max(y.lo, 0), y1 = std::min(y.hi, dh);
  if (x0 >= x1 || y0 >= y1) return;
  if (x.identity && y.identity) {
    pixman_image_set_transform(src, nullptr);
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, x0 + x.shift, y0 + y.shift, 0, 0, x0,
                             y0, x1 - x0, y1 - y0);
    return;
  }
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = pixman_double_to_fixed(x.a);
  t.matrix[0][2] = pixman_double_to_fixed(x.b);
  t.matrix[1][1] = pixman_double_to_fixed(y.a);
  t.matrix[1][2] = pixman_double_to_fixed(y.b);
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, x0, y0, 0, 0, x0, y0, x1 - x0,
                           y1 - y0);
}
