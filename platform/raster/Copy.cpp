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
//
// Fast paths: a one-to-one copy moves whole rows (row by row: one block
// copy of a whole 4K screen is slower on this hardware than its rows); a
// stretch or mirror cuts its column table once into runs that copy, fill or
// reverse with vector moves, a row that repeats the one above is copied
// whole, a very large destination is written past the caches, and a large
// one in bands on a few threads. The moves have SSE2 and plain C++ bodies.
// Every path gives exactly the pixels of the per-pixel rule.
#include "Copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Bands.h"
#include "VectorPaths.h"

#if KORVANI_VECTOR
#include <emmintrin.h>
#endif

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
thread_local std::vector<TPixel> tRowBuffer;

// A stretched or mirrored row is cut once per copy into segments the inner
// loop can do without a table: a run of consecutive source columns is a
// memory copy, a run of one repeated column a fill, a run of columns counting
// down a reversed copy; whatever is left goes through the column table.
enum class SegmentKind : uint8_t { Run, Fill, Reverse, Table };

struct Segment {
  uint32_t x;    // first destination pixel, relative to the row's start
  uint32_t len;  // pixels
  int32_t src;   // source column of the first pixel (not used by Table)
  SegmentKind kind;
};

thread_local std::vector<Segment> tSegments;

// Shorter runs cost more as a call than through the table.
constexpr size_t kMinRun = 8;

void CutSegments(const int32_t* col, size_t n, std::vector<Segment>& segs) {
  segs.clear();
  size_t x = 0;
  while (x < n) {
    size_t len = 1;
    int32_t step = 2;
    if (x + 1 < n) {
      // Columns are source indices, 0 <= col < 2^31: no overflow.
      step = col[x + 1] - col[x];
      if (step >= -1 && step <= 1) {
        len = 2;
        while (x + len < n && col[x + len] - col[x + len - 1] == step) ++len;
      }
    }
    if (len >= kMinRun) {
      const SegmentKind kind = step == 1   ? SegmentKind::Run
                               : step == 0 ? SegmentKind::Fill
                                           : SegmentKind::Reverse;
      segs.push_back(Segment{static_cast<uint32_t>(x), static_cast<uint32_t>(len), col[x], kind});
    } else if (!segs.empty() && segs.back().kind == SegmentKind::Table) {
      segs.back().len += static_cast<uint32_t>(len);
    } else {
      segs.push_back(
          Segment{static_cast<uint32_t>(x), static_cast<uint32_t>(len), 0, SegmentKind::Table});
    }
    x += len;
  }
}

// The moves inside a row, in SSE2; the plain C++ bodies below give the same
// pixels (VectorPaths.h chooses).
#if KORVANI_VECTOR

void FillPixels(TPixel* out, TPixel p, size_t n) {
  const __m128i v = _mm_set1_epi32(static_cast<int>(p));
  size_t k = 0;
  for (; k + 4 <= n; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
  for (; k < n; ++k) out[k] = p;
}

// out[k] = last[-k]: four pixels at a time, loaded forward and turned round.
void ReversePixels(TPixel* out, const TPixel* last, size_t n) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - k - 3));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - k - 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_shuffle_epi32(a, 0x1B));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 4), _mm_shuffle_epi32(b, 0x1B));
  }
  for (; k + 4 <= n; k += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - k - 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_shuffle_epi32(a, 0x1B));
  }
  for (; k < n; ++k) out[k] = *(last - k);
}

// n pixels from src to out, 16 at a time with plain vector stores.
void CopyPixels(TPixel* out, const TPixel* src, size_t n) {
  size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 8));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 4), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 12), d);
  }
  for (; k < n; ++k) out[k] = src[k];
}

// p[0..n) turned round where it lies: a block of four from each end swapped
// and reversed, until the two ends meet.
void ReverseInPlace(TPixel* p, size_t n) {
  size_t i = 0, j = n;
  while (j - i >= 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j - 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_shuffle_epi32(b, 0x1B));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + j - 4), _mm_shuffle_epi32(a, 0x1B));
    i += 4;
    j -= 4;
  }
  std::reverse(p + i, p + j);
}

// Writes a finished row past the caches: a destination far larger than the
// caches would otherwise first be read in, line by line, only to be
// overwritten.
void StreamPixels(TPixel* out, const TPixel* in, size_t n) {
  size_t k = 0;
  while (k < n && (reinterpret_cast<uintptr_t>(out + k) & 15) != 0) {
    out[k] = in[k];
    ++k;
  }
  for (; k + 16 <= n; k += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 8));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 12));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + k), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + k + 4), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + k + 8), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + k + 12), d);
  }
  for (; k + 4 <= n; k += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k)));
  for (; k < n; ++k) out[k] = in[k];
}

// Orders the streamed stores before whatever the caller does next.
void StreamDone() { _mm_sfence(); }

void Prefetch(const TPixel* p) { _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0); }

#else

// The same moves in plain C++, which the compiler vectorises for whatever
// processor it targets. A plain store has no way past the caches, so the
// streamed row is an ordinary copy.
void FillPixels(TPixel* out, TPixel p, size_t n) { std::fill_n(out, n, p); }

// out[k] = last[-k].
void ReversePixels(TPixel* out, const TPixel* last, size_t n) {
  std::reverse_copy(last + 1 - n, last + 1, out);
}

void CopyPixels(TPixel* out, const TPixel* src, size_t n) {
  std::memcpy(out, src, n * sizeof(TPixel));
}

void ReverseInPlace(TPixel* p, size_t n) { std::reverse(p, p + n); }

void StreamPixels(TPixel* out, const TPixel* in, size_t n) {
  std::memcpy(out, in, n * sizeof(TPixel));
}
void StreamDone() {}

void Prefetch(const TPixel* p) { __builtin_prefetch(p); }

#endif

// next, when given, is the source row to come: the table path, which reads
// it scattered, asks for its cache lines ahead.
void RenderRow(TPixel* out, const TPixel* in, const int32_t* col, const Segment* seg, size_t count,
               const TPixel* next) {
  for (size_t i = 0; i < count; ++i) {
    const Segment& g = seg[i];
    TPixel* o = out + g.x;
    switch (g.kind) {
      case SegmentKind::Run:
        std::memcpy(o, in + g.src, g.len * sizeof(TPixel));
        break;
      case SegmentKind::Fill:
        FillPixels(o, in[g.src], g.len);
        break;
      case SegmentKind::Reverse:
        ReversePixels(o, in + g.src, g.len);
        break;
      case SegmentKind::Table: {
        const int32_t* c = col + g.x;
        size_t k = 0;
        if (next != nullptr)
          for (; k + 4 <= g.len; k += 4) {
            Prefetch(next + c[k]);
            o[k] = in[c[k]];
            o[k + 1] = in[c[k + 1]];
            o[k + 2] = in[c[k + 2]];
            o[k + 3] = in[c[k + 3]];
          }
        for (; k < g.len; ++k) o[k] = in[c[k]];
        break;
      }
    }
  }
}

size_t gStreamFrom = size_t{16} << 20;

// A stretch or mirror that writes this many pixels goes in bands on a few
// threads at once: a picture fitted to the screen reads about one pixel per
// cache line of its rows, and a few readers wait for memory together rather
// than one after the other. 0 bands even a row or two (the tests).
size_t gBandsFrom = size_t{1} << 20;
constexpr size_t kMaxCopyBands = 4;

size_t CopyBands(size_t rows, size_t width) {
  if (rows * width < gBandsFrom) return 1;
  const size_t rowsPerBand = gBandsFrom == 0 ? 1 : 64;
  return std::clamp<size_t>(rows / rowsPerBand, 1, std::min(kMaxCopyBands, BandThreads()));
}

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

  // A mirror of an area onto itself, row for row (a mirrored picture): each
  // row is turned round where it lies, with no copy of the source area.
  if (sameBitmap && !mx.identity && columns.size() == width && columns.front() == x1 - 1 && [&] {
        for (size_t k = 0; k < rows.size(); ++k)
          if (rows[k] != y0 + static_cast<int32_t>(k)) return false;
        for (size_t i = 1; i < width; ++i)
          if (columns[i] != columns[i - 1] - 1) return false;
        return true;
      }()) {
    for (int32_t y = y0; y < y1; ++y) ReverseInPlace(dst.Scanline(y) + x0, width);
    return written;
  }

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
        CopyPixels(dst.Scanline(y0 + static_cast<int32_t>(k)) + x0, sourceRow(k) + srcCol, width);
    }
    return written;
  }

  // A stretch or mirror, row by row through the segments. A destination row
  // whose source row equals the previous one's is a copy of that row.
  std::vector<Segment>& segs = tSegments;
  CutSegments(columns.data(), width, segs);
  const int32_t* col = columns.data();
  const size_t n = rows.size();
  // The next source row that differs from row k's, when there is one.
  auto nextRow = [&](size_t k) -> const TPixel* {
    for (size_t j = k + 1; j < n; ++j)
      if (rows[j] != rows[k]) return sourceRow(j);
    return nullptr;
  };
  const bool stream = width * n * sizeof(TPixel) >= gStreamFrom;
  const size_t dstStride = static_cast<size_t>(dst.Width());
  // Rows [from, to), the first of them rendered whatever the row above.
  auto renderRows = [&](size_t from, size_t to) {
    if (stream) {
      std::vector<TPixel>& line = tRowBuffer;  // this thread's own
      line.resize(width);
      for (size_t k = from; k < to; ++k) {
        if (k == from || rows[k] != rows[k - 1])
          RenderRow(line.data(), sourceRow(k), col, segs.data(), segs.size(), nextRow(k));
        StreamPixels(dst.Scanline(y0 + static_cast<int32_t>(k)) + x0, line.data(), width);
      }
      StreamDone();
      return;
    }
    for (size_t k = from; k < to; ++k) {
      TPixel* out = dst.Scanline(y0 + static_cast<int32_t>(k)) + x0;
      if (k > from && rows[k] == rows[k - 1]) {
        std::memcpy(out, out - dstStride, width * sizeof(TPixel));
        continue;
      }
      RenderRow(out, sourceRow(k), col, segs.data(), segs.size(), nextRow(k));
    }
  };
  const size_t bands = CopyBands(n, width);
  // Each band its own rows; every pixel is the one a single pass writes.
  auto edge = [&](size_t b) { return n * b / bands; };
  if (bands < 2 || !RunInBands(bands, [&](size_t b) { renderRows(edge(b), edge(b + 1)); }))
    renderRows(0, n);
  return written;
}

size_t CopyStreamThreshold() { return gStreamFrom; }
void SetCopyStreamThreshold(size_t bytes) { gStreamFrom = bytes; }
size_t CopyBandThreshold() { return gBandsFrom; }
void SetCopyBandThreshold(size_t pixels) { gBandsFrom = pixels; }
