// Smooth scaling: a 24 MP photo reduced to fit a 1920 x 1080 screen. Its
// quality is the squared error of the show's filtered load (a JPEG decoded
// at a smaller size first, then filtered) against ImageMagick's triangle
// resize of the same file, next to the error 35 dB of PSNR allows; its time
// is our filter on one thread against pixman's separable convolution with
// the same triangle, on the same decoded picture.
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "BenchCases.h"
#include "PixmanCopy.h"
#include "platform/raster/Fit.h"
#include "platform/raster/PictureLoader.h"
#include "platform/raster/SmoothScale.h"

namespace {

constexpr int32_t kScreenW = 1920, kScreenH = 1080;

// Mean squared error over the three colours; -1 when the sizes differ.
double SquaredError(const TBitmap& b, const std::vector<uint8_t>& rgb) {
  const size_t n = static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height());
  if (rgb.size() != n * 3 || n == 0) return -1;
  double sum = 0;
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = double((b.Bits()[i] >> (16 - 8 * c)) & 0xFF) - rgb[i * 3 + c];
      sum += d * d;
    }
  return sum / double(n * 3);
}

// The picture ImageMagick makes of the file at w x h with its triangle filter.
std::vector<uint8_t> ImageMagickTriangle(const std::string& file, int32_t w, int32_t h) {
  const std::string out = file + ".triangle.rgb";
  const std::string command = "convert '" + file + "' -filter Triangle -resize " +
                              std::to_string(w) + "x" + std::to_string(h) + "! -depth 8 rgb:'" +
                              out + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), {});
  std::remove(out.c_str());
  return rgb;
}

struct TScaling {
  TBitmap Source, Ours, Ref;
  pixman_image_t* PSource = nullptr;
  pixman_image_t* PRef = nullptr;
};

}  // namespace

void RegisterScaling(TBenchTable& table, const TBenchData& d, const TBenchOptions& o) {
  auto* s = new TScaling();  // lives until the process ends, as the other cases' data
  TBitmap spare;
  LoadShowPicture(d.Jpeg24, TShowLoadOptions{}, s->Source, spare);
  const TRect fit = FitPlacement(kScreenW, kScreenH, s->Source.Width(), s->Source.Height());
  const int32_t w = fit.Right - fit.Left, h = fit.Bottom - fit.Top;

  TShowLoadOptions smooth;
  smooth.FitWidth = kScreenW;
  smooth.FitHeight = kScreenH;
  smooth.Smooth = true;
  TBitmap shown;
  LoadShowPicture(d.Jpeg24, smooth, shown, spare);
  const std::vector<uint8_t> reference = ImageMagickTriangle(d.Jpeg24, w, h);
  s->Ours = TBitmap(w, h);
  SmoothScale(s->Ours, TRect{0, 0, w, h}, s->Source);
  const double shownError = SquaredError(shown, reference);
  const double wholeError = SquaredError(s->Ours, reference);
  auto psnr = [](double e) { return e <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / e); };
  std::printf(
      "smooth reduction to %dx%d: PSNR %.2f dB as the show loads it, %.2f dB from the "
      "whole decode\n",
      w, h, psnr(shownError), psnr(wholeError));
  TBenchCase& q = table.Add(
      "smooth reduction 24 MP to 1080p, quality: squared error against ImageMagick (PSNR " +
          std::to_string(psnr(shownError)).substr(0, 5) + " dB)",
      "the squared error of PSNR 35 dB", 1.0);
  q.Ours = shownError < 0 ? NAN : shownError;
  q.Ref = 255.0 * 255.0 / std::pow(10.0, 3.5);
  q.Unit = "";

  // pixman: the destination's pixel centres mapped onto the source, a tent
  // as wide as two destination pixels, edges repeated as ours renormalises.
  s->Ref = TBitmap(w, h);
  s->PSource = PixmanOver(s->Source);
  s->PRef = PixmanOver(s->Ref);
  const double rx = double(s->Source.Width()) / w, ry = double(s->Source.Height()) / h;
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(rx), pixman_double_to_fixed(ry));
  pixman_image_set_transform(s->PSource, &t);
  int n = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &n, pixman_double_to_fixed(rx), pixman_double_to_fixed(ry), PIXMAN_KERNEL_IMPULSE,
      PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LINEAR, 4, 4);
  pixman_image_set_filter(s->PSource, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
  std::free(params);
  pixman_image_set_repeat(s->PSource, PIXMAN_REPEAT_PAD);
  auto ours = [s, w, h] {
    const double t0 = CpuSeconds();
    SmoothScale(s->Ours, TRect{0, 0, w, h}, s->Source);
    return CpuSeconds() - t0;
  };
  auto ref = [s, w, h] {
    const double t0 = CpuSeconds();
    pixman_image_composite32(PIXMAN_OP_SRC, s->PSource, nullptr, s->PRef, 0, 0, 0, 0, 0, 0, w, h);
    return CpuSeconds() - t0;
  };
  ref();
  std::printf("pixman's triangle against ImageMagick's: PSNR %.2f dB\n",
              psnr(SquaredError(s->Ref, reference)));
  RegisterCalibratedPair(table, o, "smooth reduction 24 MP to 1080p, time (one thread)",
                         "pixman separable convolution, the same triangle filter", 1.2, ours, ref);
}
