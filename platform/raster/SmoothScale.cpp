// The filtered scale: one table of taps per axis, then a horizontal pass of
// each source row that is needed into a small ring of 16-bit rows, and a
// vertical pass of those rows into the destination.
//
// Every destination cell has the same number of taps (the widest one's,
// made even, the extra ones weighing 0 on a cell that is already a tap), so
// the inner loops take the taps two at a time without a test. The rows a
// destination row needs are a run of at most that many source rows, and the
// runs only move down, so a ring of that many rows holds every row while it
// is needed. Bands of destination rows each keep their own ring.
#include "SmoothScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Bands.h"
#include "Copy.h"
#include "VectorPaths.h"

#if KORVANI_VECTOR
#include <emmintrin.h>
#define KORVANI_SCALE_SSE2 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define KORVANI_SCALE_NEON 1
#endif

namespace {

constexpr int kWeightBits = 14;  // the weights of a cell sum to 1 << 14
constexpr int kInterBits = 7;    // bits below the 8-bit value between the passes
constexpr int kFirstShift = kWeightBits - kInterBits;
constexpr int kSecondShift = kWeightBits + kInterBits;

// The taps of one axis for the destination cells [first, last).
struct Taps {
  int32_t first = 0;
  int32_t count = 0;  // taps per cell, even
  std::vector<int32_t> index;
  std::vector<int16_t> weight;
  const int32_t* Index(int32_t cell) const {
    return index.data() + static_cast<size_t>(cell - first) * count;
  }
  const int16_t* Weight(int32_t cell) const {
    return weight.data() + static_cast<size_t>(cell - first) * count;
  }
};

// Destination cells [first, last) of an axis of nd cells over ns source cells.
Taps MakeTaps(int64_t nd, int64_t ns, int32_t first, int32_t last) {
  Taps t;
  t.first = first;
  const double ratio = static_cast<double>(ns) / static_cast<double>(nd);
  const double reach = std::max(1.0, ratio);
  // Centres within reach of a cell's centre: at most ceil(2 reach) of them.
  t.count = static_cast<int32_t>(std::ceil(2 * reach));
  t.count += t.count & 1;
  const size_t cells = static_cast<size_t>(last - first);
  t.index.assign(cells * static_cast<size_t>(t.count), 0);
  t.weight.assign(cells * static_cast<size_t>(t.count), 0);
  std::vector<double> w(static_cast<size_t>(t.count));
  for (int32_t i = first; i < last; ++i) {
    const double centre = (i + 0.5) * ratio;
    const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(std::floor(centre - reach + 0.5)));
    const int64_t hi =
        std::min<int64_t>(ns, static_cast<int64_t>(std::floor(centre + reach + 0.5)) + 1);
    int32_t n = 0;
    int64_t start = -1;
    double sum = 0;
    for (int64_t j = lo; j < hi && n < t.count; ++j) {
      const double v = 1.0 - std::abs(static_cast<double>(j) + 0.5 - centre) / reach;
      if (v <= 0) {
        if (start < 0) continue;  // before the first tap
        break;
      }
      if (start < 0) start = j;
      w[static_cast<size_t>(n++)] = v;
      sum += v;
    }
    if (start < 0) {  // no centre within reach (cannot happen): the nearest cell
      start = std::clamp<int64_t>(static_cast<int64_t>(centre), 0, ns - 1);
      w[0] = sum = 1;
      n = 1;
    }
    int32_t* idx = t.index.data() + static_cast<size_t>(i - first) * t.count;
    int16_t* wt = t.weight.data() + static_cast<size_t>(i - first) * t.count;
    int32_t total = 0, heaviest = 0;
    for (int32_t k = 0; k < n; ++k) {
      idx[k] = static_cast<int32_t>(start + k);
      wt[k] =
          static_cast<int16_t>(std::lround(w[static_cast<size_t>(k)] / sum * (1 << kWeightBits)));
      total += wt[k];
      if (wt[k] > wt[heaviest]) heaviest = k;
    }
    // Exactly 1 in all, so that a plain area stays exactly its colour.
    wt[heaviest] = static_cast<int16_t>(wt[heaviest] + ((1 << kWeightBits) - total));
    for (int32_t k = n; k < t.count; ++k) idx[k] = idx[n - 1];
  }
  return t;
}

// ---------------------------------------------------------------- the passes

// One source row into cells [x0, x1) of a 16-bit row (four channels a cell).
void HorizontalPlain(const TPixel* in, const Taps& tx, int32_t x0, int32_t x1, int16_t* out) {
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t* idx = tx.Index(x);
    const int16_t* wt = tx.Weight(x);
    int32_t acc[4] = {0, 0, 0, 0};
    for (int32_t k = 0; k < tx.count; ++k) {
      const TPixel p = in[idx[k]];
      for (int c = 0; c < 4; ++c) acc[c] += static_cast<int32_t>((p >> (8 * c)) & 0xFF) * wt[k];
    }
    for (int c = 0; c < 4; ++c)
      *out++ = static_cast<int16_t>((acc[c] + (1 << (kFirstShift - 1))) >> kFirstShift);
  }
}

uint32_t Channel(int32_t acc) {
  const int32_t v = (acc + (1 << (kSecondShift - 1))) >> kSecondShift;
  return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

// The rows of one destination row into its pixels [0, n).
void VerticalPlain(const int16_t* const* rows, const int16_t* wt, int32_t taps, size_t n,
                   TPixel* out) {
  for (size_t x = 0; x < n; ++x) {
    int32_t acc[4] = {0, 0, 0, 0};
    for (int32_t k = 0; k < taps; ++k)
      for (int c = 0; c < 4; ++c) acc[c] += int32_t{rows[k][4 * x + c]} * wt[k];
    out[x] = Channel(acc[0]) | Channel(acc[1]) << 8 | Channel(acc[2]) << 16 | Channel(acc[3]) << 24;
  }
}

#if KORVANI_SCALE_SSE2

// Two weights as the lanes of one 32-bit word, for _mm_madd_epi16.
int32_t WeightPair(const int16_t* w) {
  return static_cast<int32_t>(static_cast<uint16_t>(w[0]) |
                              static_cast<uint32_t>(static_cast<uint16_t>(w[1])) << 16);
}

// Two taps at a time: the pixels' bytes interleaved (b0 b1 g0 g1 ...) and
// multiplied by the weight pair with one multiply-add.
void HorizontalFast(const TPixel* in, const Taps& tx, int32_t x0, int32_t x1, int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(1 << (kFirstShift - 1));
  for (int32_t x = x0; x < x1; ++x, out += 4) {
    const int32_t* idx = tx.Index(x);
    const int16_t* wt = tx.Weight(x);
    __m128i acc = half;
    for (int32_t k = 0; k < tx.count; k += 2) {
      const __m128i p0 = _mm_cvtsi32_si128(static_cast<int>(in[idx[k]]));
      const __m128i p1 = _mm_cvtsi32_si128(static_cast<int>(in[idx[k + 1]]));
      const __m128i px = _mm_unpacklo_epi8(_mm_unpacklo_epi8(p0, p1), zero);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(WeightPair(wt + k))));
    }
    acc = _mm_srai_epi32(acc, kFirstShift);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(acc, acc));
  }
}

// Two pixels at a time, two rows at a time.
void VerticalFast(const int16_t* const* rows, const int16_t* wt, int32_t taps, size_t n,
                  TPixel* out) {
  const __m128i half = _mm_set1_epi32(1 << (kSecondShift - 1));
  size_t x = 0;
  for (; x + 2 <= n; x += 2) {
    __m128i lo = half, hi = half;
    for (int32_t k = 0; k < taps; k += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + 4 * x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + 4 * x));
      const __m128i w = _mm_set1_epi32(WeightPair(wt + k));
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
    }
    lo = _mm_srai_epi32(lo, kSecondShift);
    hi = _mm_srai_epi32(hi, kSecondShift);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), bytes);
  }
  if (x < n) {
    const int16_t* tail[64];
    for (int32_t k = 0; k < taps && k < 64; ++k) tail[k] = rows[k] + 4 * x;
    VerticalPlain(tail, wt, taps, n - x, out + x);
  }
}

#elif KORVANI_SCALE_NEON

void HorizontalFast(const TPixel* in, const Taps& tx, int32_t x0, int32_t x1, int16_t* out) {
  for (int32_t x = x0; x < x1; ++x, out += 4) {
    const int32_t* idx = tx.Index(x);
    const int16_t* wt = tx.Weight(x);
    int32x4_t acc = vdupq_n_s32(0);
    for (int32_t k = 0; k < tx.count; k += 2) {
      const uint8x8_t two =
          vreinterpret_u8_u32(vset_lane_u32(in[idx[k + 1]], vdup_n_u32(in[idx[k]]), 1));
      const int16x8_t px = vreinterpretq_s16_u16(vmovl_u8(two));
      acc = vmlal_n_s16(acc, vget_low_s16(px), wt[k]);
      acc = vmlal_n_s16(acc, vget_high_s16(px), wt[k + 1]);
    }
    vst1_s16(out, vmovn_s32(vrshrq_n_s32(acc, kFirstShift)));
  }
}

void VerticalFast(const int16_t* const* rows, const int16_t* wt, int32_t taps, size_t n,
                  TPixel* out) {
  size_t x = 0;
  for (; x + 2 <= n; x += 2) {
    int32x4_t lo = vdupq_n_s32(0), hi = vdupq_n_s32(0);
    for (int32_t k = 0; k < taps; ++k) {
      const int16x8_t a = vld1q_s16(rows[k] + 4 * x);
      lo = vmlal_n_s16(lo, vget_low_s16(a), wt[k]);
      hi = vmlal_high_n_s16(hi, a, wt[k]);
    }
    const uint16x8_t words = vcombine_u16(vqmovun_s32(vrshrq_n_s32(lo, kSecondShift)),
                                          vqmovun_s32(vrshrq_n_s32(hi, kSecondShift)));
    vst1_u32(out + x, vreinterpret_u32_u8(vqmovn_u16(words)));
  }
  if (x < n) {
    const int16_t* tail[64];
    for (int32_t k = 0; k < taps && k < 64; ++k) tail[k] = rows[k] + 4 * x;
    VerticalPlain(tail, wt, taps, n - x, out + x);
  }
}

#else

void HorizontalFast(const TPixel* in, const Taps& tx, int32_t x0, int32_t x1, int16_t* out) {
  HorizontalPlain(in, tx, x0, x1, out);
}
void VerticalFast(const int16_t* const* rows, const int16_t* wt, int32_t taps, size_t n,
                  TPixel* out) {
  VerticalPlain(rows, wt, taps, n, out);
}

#endif

size_t gBandsFrom = size_t{1} << 20;
constexpr size_t kMaxScaleBands = 4;

// Destination cell rows [from, to), each with the taps' columns, written
// at dst's (cell + shift); every band keeps a ring of its own.
void ScaleRows(TBitmap& dst, const TBitmap& src, const Taps& tx, const Taps& ty, int32_t width,
               int32_t from, int32_t to, int32_t shiftX, int32_t shiftY, bool fast) {
  const size_t w = static_cast<size_t>(width);
  const size_t ringRows = static_cast<size_t>(ty.count);
  std::vector<int16_t> ring(ringRows * w * 4);
  std::vector<int32_t> held(ringRows, -1);
  std::vector<const int16_t*> taps(ringRows);
  for (int32_t y = from; y < to; ++y) {
    const int32_t* idx = ty.Index(y);
    for (int32_t k = 0; k < ty.count; ++k) {
      const int32_t r = idx[k];
      const size_t slot = static_cast<size_t>(r) % ringRows;
      int16_t* row = ring.data() + slot * w * 4;
      if (held[slot] != r) {
        held[slot] = r;
        (fast ? HorizontalFast : HorizontalPlain)(src.Scanline(r), tx, tx.first, tx.first + width,
                                                  row);
      }
      taps[static_cast<size_t>(k)] = row;
    }
    (fast ? VerticalFast : VerticalPlain)(taps.data(), ty.Weight(y), ty.count, w,
                                          dst.Scanline(y + shiftY) + (tx.first + shiftX));
  }
}

TRect Scale(TBitmap& dst, const TRect& d, const TBitmap& src, bool fast) {
  const TRect n{std::min(d.Left, d.Right), std::min(d.Top, d.Bottom), std::max(d.Left, d.Right),
                std::max(d.Top, d.Bottom)};
  const TRect c = ClipRect(n, dst.Width(), dst.Height());
  if (c.Left >= c.Right || c.Top >= c.Bottom || src.Empty()) return TRect{};
  // Cells are counted from the rectangle's own edges; only the visible ones
  // get taps.
  const int64_t nw = int64_t{n.Right} - n.Left, nh = int64_t{n.Bottom} - n.Top;
  const Taps tx = MakeTaps(nw, src.Width(), static_cast<int32_t>(int64_t{c.Left} - n.Left),
                           static_cast<int32_t>(int64_t{c.Right} - n.Left));
  const Taps ty = MakeTaps(nh, src.Height(), static_cast<int32_t>(int64_t{c.Top} - n.Top),
                           static_cast<int32_t>(int64_t{c.Bottom} - n.Top));
  const int32_t width = c.Right - c.Left;
  const int32_t first = ty.first, last = ty.first + (c.Bottom - c.Top);
  const size_t work = std::max(static_cast<size_t>(src.Width()) * static_cast<size_t>(src.Height()),
                               static_cast<size_t>(width) * static_cast<size_t>(last - first));
  size_t bands = 1;
  if (fast && work >= gBandsFrom) {
    const size_t rowsPerBand = gBandsFrom == 0 ? 1 : 64;
    bands = std::clamp<size_t>(static_cast<size_t>(last - first) / rowsPerBand, 1,
                               std::min(kMaxScaleBands, BandThreads()));
  }
  auto edge = [&](size_t b) {
    return first + static_cast<int32_t>(static_cast<size_t>(last - first) * b / bands);
  };
  auto rows = [&](int32_t from, int32_t to) {
    ScaleRows(dst, src, tx, ty, width, from, to, n.Left, n.Top, fast);
  };
  if (bands < 2 || !RunInBands(bands, [&](size_t b) { rows(edge(b), edge(b + 1)); }))
    rows(first, last);
  return c;
}

}  // namespace

TRect SmoothScale(TBitmap& dst, const TRect& d, const TBitmap& src) {
  return Scale(dst, d, src, true);
}
TRect SmoothScalePlain(TBitmap& dst, const TRect& d, const TBitmap& src) {
  return Scale(dst, d, src, false);
}
size_t SmoothScaleBandThreshold() { return gBandsFrom; }
void SetSmoothScaleBandThreshold(size_t pixels) { gBandsFrom = pixels; }
