// The rectangle copy, fill and clip behind every canvas operation.
//
// CopyRect works per axis: it turns each edge pair into the span of
// destination pixels that are inside the destination bitmap and whose source
// pixel is inside the source bitmap, together with that source index. Because
// both the destination and the source index run monotonically along the
// cells, those pixels form one contiguous span per axis, so the written area
// is always one rectangle. Index arithmetic is 64-bit (128-bit for the one
// product that needs it), so no edge value can overflow; only pixels inside
// both bitmaps are ever touched.
#include "Copy.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

__extension__ typedef unsigned __int128 Wide;

// One axis of a copy: destination positions [first, last) are written, from
// source positions shift + position (identity) or index[position - first].
struct AxisMap {
  int64_t first = 0;
  int64_t last = 0;
  bool identity = false;
  int64_t shift = 0;
  std::vector<int32_t>* index = nullptr;
  bool Empty() const { return first >= last; }
  int32_t Source(int64_t pos) const {
    return identity ? static_cast<int32_t>(pos + shift)
                    : (*index)[static_cast<size_t>(pos - first)];
  }
};

// Index tables are kept per thread so that frame after frame reuses them.
thread_local std::vector<int32_t> tColumns;
thread_local std::vector<int32_t> tRows;
thread_local std::vector<TPixel> tSourceCopy;

// Builds the map of the destination edges (a, b) on an axis of dstLen pixels
// from the source edges (c, e) on an axis of srcLen pixels. With forceTable
// the map is always a table (rows use one for the per-row loop).
AxisMap MapAxis(int32_t a, int32_t b, int32_t dstLen, int32_t c, int32_t e, int32_t srcLen,
                std::vector<int32_t>& table, bool forceTable) {
  AxisMap m;
  const int64_t nd = a < b ? int64_t{b} - a : int64_t{a} - b;
  const int64_t ns = c < e ? int64_t{e} - c : int64_t{c} - e;
  if (nd == 0 || ns == 0 || dstLen <= 0 || srcLen <= 0) return m;
  const bool dForward = a < b;
  const bool sForward = c < e;

  // Cells i in [i0, i1) land inside the destination bitmap.
  int64_t i0, i1;
  if (dForward) {
    i0 = std::max<int64_t>(0, -int64_t{a});
    i1 = std::min<int64_t>(nd, int64_t{dstLen} - a);
  } else {
    i0 = std::max<int64_t>(0, int64_t{a} - dstLen);
    i1 = std::min<int64_t>(nd, int64_t{a});
  }
  if (i0 >= i1) return m;

  if (nd == ns && dForward == sForward) {
    // Cell for cell in the same direction: the source is the destination
    // position moved by a constant.
    const int64_t shift = int64_t{c} - a;
    const int64_t lo = dForward ? a + i0 : a - i1;  // lowest visible position
    const int64_t hi = dForward ? a + i1 : a - i0;  // one past the highest
    m.first = std::max(lo, -shift);
    m.last = std::min(hi, int64_t{srcLen} - shift);
    if (m.first >= m.last) return AxisMap{};
    m.shift = shift;
    m.identity = true;
    if (!forceTable) return m;
    table.resize(static_cast<size_t>(m.last - m.first));
    for (int64_t p = m.first; p < m.last; ++p)
      table[static_cast<size_t>(p - m.first)] = static_cast<int32_t>(p + shift);
    m.identity = false;
    m.index = &table;
    return m;
  }

  // Source cell j = floor((2i + 1) ns / (2 nd)), stepped incrementally from i0:
  // each next cell adds 2 ns to the numerator.
  const uint64_t den = 2 * static_cast<uint64_t>(nd);
  const Wide num0 = Wide{2 * static_cast<uint64_t>(i0) + 1} * static_cast<uint64_t>(ns);
  uint64_t j = static_cast<uint64_t>(num0 / den);
  uint64_t rem = static_cast<uint64_t>(num0 % den);
  const uint64_t step = 2 * static_cast<uint64_t>(ns);
  const uint64_t stepQ = step / den;
  const uint64_t stepR = step % den;

  const int64_t span = i1 - i0;  // at most dstLen
  table.assign(static_cast<size_t>(span), -1);
  const int64_t lowPos = dForward ? a + i0 : a - i1;
  int64_t validLo = INT64_MAX, validHi = INT64_MIN;
  for (int64_t i = i0; i < i1; ++i) {
    const int64_t src =
        sForward ? int64_t{c} + static_cast<int64_t>(j) : int64_t{c} - 1 - static_cast<int64_t>(j);
    const int64_t pos = dForward ? a + i : int64_t{a} - 1 - i;
    if (src >= 0 && src < srcLen) {
      table[static_cast<size_t>(pos - lowPos)] = static_cast<int32_t>(src);
      validLo = std::min(validLo, pos);
      validHi = std::max(validHi, pos);
    }
    j += stepQ;
    rem += stepR;
    if (rem >= den) {
      rem -= den;
      ++j;
    }
  }
  if (validLo > validHi) return m;
  // Keep only the contiguous valid part, moved to the front of the table.
  const size_t off = static_cast<size_t>(validLo - lowPos);
  const size_t count = static_cast<size_t>(validHi - validLo + 1);
  if (off > 0) std::memmove(table.data(), table.data() + off, count * sizeof(int32_t));
  table.resize(count);
  m.first = validLo;
  m.last = validHi + 1;
  m.index = &table;
  return m;
}

}  // namespace

TRect ClipRect(const TRect& r, int32_t w, int32_t h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  return TRect{
      std::clamp(std::min(r.Left, r.Right), 0, w), std::clamp(std::min(r.Top, r.Bottom), 0, h),
      std::clamp(std::max(r.Left, r.Right), 0, w), std::clamp(std::max(r.Top, r.Bottom), 0, h)};
}

TRect FillRect(TBitmap& dst, const TRect& r, TPixel p) {
  const TRect c = ClipRect(r, dst.Width(), dst.Height());
  if (c.Left >= c.Right || c.Top >= c.Bottom) return TRect{};
  const size_t n = static_cast<size_t>(c.Right - c.Left);
  for (int32_t y = c.Top; y < c.Bottom; ++y) std::fill_n(dst.Scanline(y) + c.Left, n, p);
  return c;
}

TRect CopyRect(TBitmap& dst, const TRect& d, const TBitmap& src, const TRect& s) {
  std::vector<int32_t>& columns = tColumns;
  std::vector<int32_t>& rows = tRows;
  const AxisMap mx =
      MapAxis(d.Left, d.Right, dst.Width(), s.Left, s.Right, src.Width(), columns, false);
  if (mx.Empty()) return TRect{};
  const AxisMap my =
      MapAxis(d.Top, d.Bottom, dst.Height(), s.Top, s.Bottom, src.Height(), rows, true);
  if (my.Empty()) return TRect{};

  const int32_t x0 = static_cast<int32_t>(mx.first);
  const int32_t x1 = static_cast<int32_t>(mx.last);
  const int32_t y0 = static_cast<int32_t>(my.first);
  const int32_t y1 = static_cast<int32_t>(my.last);
  const size_t width = static_cast<size_t>(x1 - x0);
  const TRect written{x0, y0, x1, y1};

  // Rows are read from here; for a copy within one bitmap that is not a plain
  // move, from a private copy of the source area so no pixel is read after
  // it was overwritten.
  const TPixel* srcBase = src.Bits();
  size_t srcStride = static_cast<size_t>(src.Width());
  int32_t colBias = 0;  // the private copy starts at this source column
  const bool sameBitmap = &dst == &src;
  const bool rowsShifted = sameBitmap && mx.identity && [&] {
    // Rows that are a constant shift can be moved in a safe order in place.
    const int64_t shift = int64_t{rows.front()} - y0;
    for (size_t k = 0; k < rows.size(); ++k)
      if (int64_t{rows[k]} != y0 + static_cast<int64_t>(k) + shift) return false;
    return true;
  }();

  if (sameBitmap && !rowsShifted) {
    int32_t cLo, cHi;  // source columns used, inclusive
    if (mx.identity) {
      cLo = mx.Source(mx.first);
      cHi = mx.Source(mx.last - 1);
    } else {
      const auto [lo, hi] = std::minmax_element(columns.begin(), columns.end());
      cLo = *lo;
      cHi = *hi;
    }
    const auto [rLo, rHi] = std::minmax_element(rows.begin(), rows.end());
    const size_t cw = static_cast<size_t>(cHi - cLo + 1);
    const size_t ch = static_cast<size_t>(*rHi - *rLo + 1);
    std::vector<TPixel>& copy = tSourceCopy;
    copy.resize(cw * ch);
    for (size_t r = 0; r < ch; ++r)
      std::memcpy(copy.data() + r * cw, src.Scanline(*rLo + static_cast<int32_t>(r)) + cLo,
                  cw * sizeof(TPixel));
    srcBase = copy.data();
    srcStride = cw;
    colBias = cLo;
    const int32_t rowBias = *rLo;
    for (int32_t& r : rows) r -= rowBias;
    if (!mx.identity)
      for (int32_t& c : columns) c -= cLo;
  }

  auto sourceRow = [&](size_t k) { return srcBase + static_cast<size_t>(rows[k]) * srcStride; };

  if (mx.identity) {
    const size_t srcCol = static_cast<size_t>(mx.Source(mx.first) - colBias);
    const size_t bytes = width * sizeof(TPixel);
    const size_t n = rows.size();
    if (rowsShifted && rows.front() < y0) {
      // Source above the destination: move the bottom row first.
      for (size_t k = n; k-- > 0;)
        std::memmove(dst.Scanline(y0 + static_cast<int32_t>(k)) + x0, sourceRow(k) + srcCol, bytes);
    } else if (sameBitmap) {
      for (size_t k = 0; k < n; ++k)
        std::memmove(dst.Scanline(y0 + static_cast<int32_t>(k)) + x0, sourceRow(k) + srcCol, bytes);
    } else {
      for (size_t k = 0; k < n; ++k)
        std::memcpy(dst.Scanline(y0 + static_cast<int32_t>(k)) + x0, sourceRow(k) + srcCol, bytes);
    }
    return written;
  }

  // A stretch or mirror through the column table. A destination row whose
  // source row equals the previous one's is a copy of the row just written.
  const int32_t* col = columns.data();
  for (size_t k = 0; k < rows.size(); ++k) {
    TPixel* out = dst.Scanline(y0 + static_cast<int32_t>(k)) + x0;
    if (k > 0 && rows[k] == rows[k - 1]) {
      std::memcpy(out, out - static_cast<size_t>(dst.Width()), width * sizeof(TPixel));
      continue;
    }
    const TPixel* in = sourceRow(k);
    for (size_t x = 0; x < width; ++x) out[x] = in[col[x]];
  }
  return written;
}
