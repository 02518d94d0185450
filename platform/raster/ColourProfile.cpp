// Colour conversion through lcms2. A transform is made once per source
// description and display and kept; it converts B, G, R, A bytes (the pixel
// layout) in place. A large picture is converted in bands on
// the kept band threads. A source that converts every colour to itself within
// one level (an embedded sRGB profile on an sRGB display, the usual camera
// JPEG) is noted as such, and its pictures are left alone without a pass.
#include "ColourProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Bands.h"

namespace {

struct TProfileClose {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using TProfile = std::unique_ptr<void, TProfileClose>;

struct TTransformDelete {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
// Null: nothing to do for this source (unusable, or the display's own space).
using TTransform = std::shared_ptr<void>;

// H.273 colour primaries as CIE xy of red, green, blue and white.
struct TPrimaries {
  uint16_t Code;
  double Rx, Ry, Gx, Gy, Bx, By, Wx, Wy;
};
constexpr double kD65x = 0.3127, kD65y = 0.3290;
constexpr TPrimaries kPrimaries[] = {
    {1, 0.640, 0.330, 0.300, 0.600, 0.150, 0.060, kD65x, kD65y},   // BT.709, sRGB
    {4, 0.670, 0.330, 0.210, 0.710, 0.140, 0.080, 0.310, 0.316},   // BT.470 M
    {5, 0.640, 0.330, 0.290, 0.600, 0.150, 0.060, kD65x, kD65y},   // BT.470 B, G
    {6, 0.630, 0.340, 0.310, 0.595, 0.155, 0.070, kD65x, kD65y},   // BT.601 525
    {7, 0.630, 0.340, 0.310, 0.595, 0.155, 0.070, kD65x, kD65y},   // SMPTE 240M
    {8, 0.681, 0.319, 0.243, 0.692, 0.145, 0.049, 0.310, 0.316},   // generic film
    {9, 0.708, 0.292, 0.170, 0.797, 0.131, 0.046, kD65x, kD65y},   // BT.2020
    {11, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351},  // DCI-P3
    {12, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060, kD65x, kD65y},  // Display P3
    {22, 0.630, 0.340, 0.295, 0.605, 0.155, 0.077, kD65x, kD65y},  // EBU 3213
};

// H.273 transfer characteristics as lcms parametric curves (type, values).
// The video transfers (BT.709, BT.601, BT.2020) of a still picture mean the
// picture as a display shows it, which is the sRGB curve's job here; the
// high dynamic range ones (PQ, HLG) have no place on an SDR display.
struct TTransfer {
  uint16_t Code;
  int Type;
  double Values[5];
};
constexpr TTransfer kTransfers[] = {
    {1, 4, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}},
    {4, 1, {2.2}},
    {5, 1, {2.8}},
    {6, 4, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}},
    {8, 1, {1.0}},
    {13, 4, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}},
    {14, 4, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}},
    {15, 4, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}},
};
constexpr uint16_t kUnspecified = 2;

template <class T, size_t N>
const T* ByCode(const T (&table)[N], uint16_t code) {
  for (const T& e : table)
    if (e.Code == code) return &e;
  return nullptr;
}

TProfile NclxProfile(uint16_t primaries, uint16_t transfer) {
  if (primaries == 0 || primaries == kUnspecified) primaries = 1;
  if (transfer == 0 || transfer == kUnspecified) transfer = 13;
  const TPrimaries* p = ByCode(kPrimaries, primaries);
  const TTransfer* t = ByCode(kTransfers, transfer);
  if (!p || !t) return nullptr;
  const cmsCIExyY white{p->Wx, p->Wy, 1.0};
  const cmsCIExyYTRIPLE rgb{{p->Rx, p->Ry, 1.0}, {p->Gx, p->Gy, 1.0}, {p->Bx, p->By, 1.0}};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, t->Type, t->Values);
  if (!curve) return nullptr;
  cmsToneCurve* curves[3] = {curve, curve, curve};
  TProfile profile(cmsCreateRGBProfile(&white, &rgb, curves));
  cmsFreeToneCurve(curve);
  return profile;
}

// A profile that colours can be taken from (input) or given to (output): an
// RGB one, or as a source of grey samples a grey one.
TProfile UsableProfile(const std::vector<uint8_t>& icc, int direction, bool grey = false) {
  if (icc.empty()) return nullptr;
  TProfile p(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  if (!p) return nullptr;
  // The header's signatures as numbers: a file may hold any value there,
  // which the enumerations do not name.
  const auto space = static_cast<uint32_t>(cmsGetColorSpace(p.get()));
  if (space != cmsSigRgbData && !(grey && space == cmsSigGrayData)) return nullptr;
  const auto c = static_cast<uint32_t>(cmsGetDeviceClass(p.get()));
  if (c == cmsSigLinkClass || c == cmsSigAbstractClass || c == cmsSigNamedColorClass)
    return nullptr;
  if (!cmsIsIntentSupported(p.get(), INTENT_PERCEPTUAL, direction) &&
      !cmsIsIntentSupported(p.get(), INTENT_RELATIVE_COLORIMETRIC, direction))
    return nullptr;
  return p;
}

TProfile Srgb() { return TProfile(cmsCreate_sRGBProfile()); }

// Whether the transform leaves every colour of a coarse grid (of greys, for a
// grey source) within one level of where it was: then it is left out
// altogether.
bool ChangesNothing(void* transform, bool grey) {
  constexpr int kSteps = 9;
  uint32_t grid[kSteps * kSteps * kSteps];
  size_t n = 0;
  auto level = [](int i) { return static_cast<uint32_t>(i * 255 / (kSteps - 1)); };
  for (int r = 0; r < kSteps; ++r)
    for (int g = 0; g < kSteps; ++g)
      for (int b = 0; b < kSteps; ++b) {
        const uint32_t v = level(b);
        grid[n++] = grey ? 0xFF000000u | v << 16 | v << 8 | v
                         : 0xFF000000u | level(r) << 16 | level(g) << 8 | v;
      }
  uint32_t out[std::size(grid)];
  std::memcpy(out, grid, sizeof grid);  // a grey source's transform writes in place
  cmsDoTransform(transform, out, out, static_cast<cmsUInt32Number>(n));
  for (size_t i = 0; i < n; ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>(grid[i] >> shift & 0xFF);
      const int b = static_cast<int>(out[i] >> shift & 0xFF);
      if (a - b > 1 || b - a > 1) return false;
    }
  return true;
}

// Grey samples inside the pixel layout: the first byte (blue, as red and green)
// or the first 16-bit sample (red) is the grey, the rest ride along.
constexpr cmsUInt32Number kGreyOverBgra8 =
    COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3);
constexpr cmsUInt32Number kGreyOverRgba16 =
    COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(2) | EXTRA_SH(3);

class TColourCache {
 public:
  void SetDisplay(std::vector<uint8_t> icc) {
    std::lock_guard lock(mutex_);
    if (icc == display_) return;
    display_ = std::move(icc);
    transforms_.clear();
    ++generation_;
  }
  uint32_t Generation() const { return generation_; }

  // The transform of 8-bit pixels, or with `deep` of 16-bit R, G, B, A
  // samples into pixels (made only where the 8-bit one is).
  TTransform For(const TColourDescription& colours, bool deep = false) {
    std::string key(deep ? "D" : "P");
    key += colours.Grey ? 'G' : 'C';
    if (!colours.Icc.empty()) {
      key += 'I';
      key.append(colours.Icc.begin(), colours.Icc.end());
    } else {
      key += "N" + std::to_string(colours.Primaries) + "/" + std::to_string(colours.Transfer);
    }
    if (deep && !For(colours)) return nullptr;
    std::lock_guard lock(mutex_);
    if (auto it = transforms_.find(key); it != transforms_.end()) return it->second;
    // A show of photos from many sources: the oldest ones go.
    if (transforms_.size() >= kKept) transforms_.clear();
    TTransform t = Make(colours, deep);
    transforms_.emplace(std::move(key), t);
    return t;
  }

 private:
  static constexpr size_t kKept = 32;

  TTransform Make(const TColourDescription& colours, bool deep) const {
    TProfile source;
    if (!colours.Icc.empty())
      source = UsableProfile(colours.Icc, LCMS_USED_AS_INPUT, colours.Grey);
    else if (!colours.Empty())
      source = NclxProfile(colours.Primaries, colours.Transfer);
    else
      source = Srgb();  // an untagged picture is taken as sRGB
    if (!source) return nullptr;
    TProfile display = UsableProfile(display_, LCMS_USED_AS_OUTPUT);
    if (!display) display = Srgb();
    if (!display) return nullptr;
    // In place the alpha byte is passed over, so it stays opaque; copying it
    // would cost a fifth more.
    const cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE;
    const bool grey = static_cast<uint32_t>(cmsGetColorSpace(source.get())) == cmsSigGrayData;
    const cmsUInt32Number input =
        deep ? (grey ? kGreyOverRgba16 : TYPE_RGBA_16) : (grey ? kGreyOverBgra8 : TYPE_BGRA_8);
    void* raw = cmsCreateTransform(source.get(), input, display.get(), TYPE_BGRA_8,
                                   INTENT_PERCEPTUAL, flags);
    if (!raw) return nullptr;
    TTransform t(raw, TTransformDelete{});
    if (!deep && ChangesNothing(raw, grey)) return nullptr;
    return t;
  }

  std::mutex mutex_;
  std::vector<uint8_t> display_;
  std::atomic<uint32_t> generation_{0};
  std::map<std::string, TTransform> transforms_;
};

TColourCache& Cache() {
  static TColourCache* cache = new TColourCache();  // used until the very end
  return *cache;
}

// Bands of a large picture: a 24 MP photo takes tens of milliseconds on one
// thread.
constexpr uint64_t kBandedFromPixels = uint64_t{1} << 20;
constexpr size_t kMaxBands = 4;

}  // namespace

void SetDisplayColourProfile(std::vector<uint8_t> icc) { Cache().SetDisplay(std::move(icc)); }

uint32_t DisplayColourGeneration() { return Cache().Generation(); }

TDeepColours::TDeepColours(const TColourDescription& colours)
    : transform_(Cache().For(colours, true)) {}

void TDeepColours::Convert(const uint16_t* rgba, TPixel* out, size_t w) const {
  cmsDoTransform(transform_.get(), rgba, out, static_cast<cmsUInt32Number>(w));
  // The transform writes colours only; the alpha is narrowed here, rounded.
  for (size_t x = 0; x < w; ++x) {
    const uint32_t a = rgba[4 * x + 3];
    out[x] = (out[x] & 0x00FFFFFFu) | ((a * 255 + 32767) / 65535) << 24;
  }
}

bool ConvertToDisplayColours(TBitmap& picture, const TColourDescription& colours) {
  if (picture.Empty()) return false;
  const TTransform t = Cache().For(colours);
  if (!t) return false;
  const size_t w = static_cast<size_t>(picture.Width());
  const size_t h = static_cast<size_t>(picture.Height());
  auto rows = [&](size_t first, size_t last) {
    if (first >= last) return;
    TPixel* p = picture.Scanline(static_cast<int32_t>(first));
    cmsDoTransform(t.get(), p, p, static_cast<cmsUInt32Number>(w * (last - first)));
  };
  size_t bands = 1;
  if (uint64_t{w} * h >= kBandedFromPixels) bands = std::min({kMaxBands, BandThreads(), h});
  if (bands < 2 || !RunInBands(bands, [&](size_t b) { rows(h * b / bands, h * (b + 1) / bands); }))
    rows(0, h);
  return true;
}

std::vector<uint8_t> FindJpegIccProfile(const uint8_t* data, size_t size) {
  static constexpr char kTag[] = "ICC_PROFILE";           // with its closing zero
  constexpr size_t kHead = sizeof kTag + 2;               // then sequence number and count
  std::vector<std::pair<const uint8_t*, size_t>> chunks;  // by sequence number - 1
  size_t count = 0;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return {};
  size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) break;
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;
    const size_t length = size_t{data[at + 2]} << 8 | data[at + 3];
    if (length < 2 || at + 2 + length > size) break;
    const uint8_t* body = data + at + 4;
    const size_t n = length - 2;
    if (marker == 0xE2 && n > kHead && std::memcmp(body, kTag, sizeof kTag) == 0) {
      const size_t seq = body[sizeof kTag], total = body[sizeof kTag + 1];
      if (total == 0 || seq == 0 || seq > total || (count != 0 && total != count)) return {};
      count = total;
      chunks.resize(count);
      if (chunks[seq - 1].first) return {};  // a number twice
      chunks[seq - 1] = {body + kHead, n - kHead};
    }
    at += 2 + length;
  }
  std::vector<uint8_t> icc;
  for (const auto& [p, n] : chunks) {
    if (!p) return {};  // a part missing
    icc.insert(icc.end(), p, p + n);
  }
  return icc;
}
