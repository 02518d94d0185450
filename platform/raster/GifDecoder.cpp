// GIF through giflib, first frame only: records are read up to the first
// picture and no further, so a file of ten thousand frames costs one. The
// picture has the size of the logical screen; what the first frame leaves
// uncovered, and its transparent colour, show the background. Each row of
// colour indexes is looked up straight into the picture's row.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "PictureDecoder.h"

namespace {

constexpr const char* kKind = "GIF";
// LZW's best: codes of at least 3 bits, each standing for at most 4096
// pixels. A logical screen more than the file's codes could cover is refused
// (what a frame leaves uncovered would be background).
constexpr uint64_t kLeastCodeBits = 3, kMostPixelsPerCode = 4096;

struct Memory {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

int Read(GifFileType* gif, GifByteType* buf, int n) {
  auto* m = static_cast<Memory*>(gif->UserData);
  if (n <= 0 || m->at >= m->size) return 0;
  const size_t k = std::min(static_cast<size_t>(n), m->size - m->at);
  std::memcpy(buf, m->data + m->at, k);
  m->at += k;
  return static_cast<int>(k);
}

struct GifClose {
  void operator()(GifFileType* g) const { DGifCloseFile(g, nullptr); }
};

[[noreturn]] void FailWith(int code) {
  const char* words = GifErrorString(code);
  decoder::Fail(kKind, words ? words : "cannot read the file");
}

class TGifDecoder final : public TPictureDecoder {
 public:
  TPictureHeader ReadHeader(const uint8_t* data, size_t size,
                            const TDecodeOptions& options) override {
    background_ = options.Background;
    memory_ = Memory{data, size};
    int error = 0;
    gif_.reset(DGifOpen(&memory_, Read, &error));
    if (!gif_) FailWith(error);
    const uint64_t w = static_cast<uint32_t>(gif_->SWidth),
                   ht = static_cast<uint32_t>(gif_->SHeight);
    decoder::CheckSize(kKind, w, ht);
    decoder::CheckData(kKind, w, ht, size, w * ht * kLeastCodeBits / (8 * kMostPixelsPerCode));
    // Records up to the first picture's descriptor, so that what it covers
    // of the screen is known before the screen's storage is taken.
    GifFileType* g = gif_.get();
    for (;;) {
      GifRecordType type;
      if (DGifGetRecordType(g, &type) == GIF_ERROR) FailWith(g->Error);
      if (type == TERMINATE_RECORD_TYPE) decoder::Fail(kKind, "the file holds no picture");
      if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(g, &code, &block) == GIF_ERROR) FailWith(g->Error);
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
          transparent_ = (block[1] & 1) ? block[4] : -1;
        while (block) {
          if (DGifGetExtensionNext(g, &block) == GIF_ERROR) FailWith(g->Error);
        }
        continue;
      }
      if (type == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(g) == GIF_ERROR) FailWith(g->Error);
    const GifImageDesc& d = g->Image;
    const int64_t fx0 = std::clamp<int64_t>(d.Left, 0, gif_->SWidth),
                  fx1 = std::clamp<int64_t>(int64_t{d.Left} + d.Width, 0, gif_->SWidth),
                  fy0 = std::clamp<int64_t>(d.Top, 0, gif_->SHeight),
                  fy1 = std::clamp<int64_t>(int64_t{d.Top} + d.Height, 0, gif_->SHeight);
    decoder::CheckCover(kKind, w, ht, static_cast<uint64_t>((fx1 - fx0) * (fy1 - fy0)));
    TPictureHeader h;
    h.Width = gif_->SWidth;
    h.Height = gif_->SHeight;
    return h;
  }

  void Decode(TBitmap& dst) override {
    GifFileType* g = gif_.get();
    const int transparent = transparent_;
    const GifImageDesc& d = g->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : g->SColorMap;
    if (!map || !map->Colors) decoder::Fail(kKind, "the picture has no colour table");

    // Every index maps to a pixel: entries beyond the table are black.
    TPixel colours[256];
    for (int i = 0; i < 256; ++i) {
      if (i < map->ColorCount) {
        const GifColorType c = map->Colors[i];
        colours[i] = 0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
      } else {
        colours[i] = 0xFF000000u;
      }
    }
    if (transparent >= 0) colours[transparent] = background_;

    const int32_t W = dst.Width(), H = dst.Height();
    if (d.Width <= 0 || d.Height <= 0) decoder::Fail(kKind, "the picture has no pixels");
    // The frame as it lies on the screen; parts beyond the screen are read
    // and dropped.
    const int64_t left = d.Left, top = d.Top;
    const int32_t x0 = static_cast<int32_t>(std::clamp<int64_t>(left, 0, W));
    const int32_t x1 = static_cast<int32_t>(std::clamp<int64_t>(left + d.Width, 0, W));
    const bool covers = left <= 0 && top <= 0 && left + d.Width >= W && top + d.Height >= H;
    if (!covers) dst.Fill(background_);
    std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
    auto putRow = [&](int32_t row) {
      if (DGifGetLine(g, line.data(), d.Width) == GIF_ERROR) FailWith(g->Error);
      const int64_t y = top + row;
      if (y < 0 || y >= H || x0 >= x1) return;
      TPixel* out = dst.Scanline(static_cast<int32_t>(y));
      const GifPixelType* in = line.data() + (x0 - left);
      for (int32_t x = x0; x < x1; ++x) out[x] = colours[*in++];
    };
    if (d.Interlace) {
      static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int32_t r = kStart[pass]; r < d.Height; r += kStep[pass]) putRow(r);
    } else {
      for (int32_t r = 0; r < d.Height; ++r) putRow(r);
    }
  }

 private:
  Memory memory_{nullptr, 0};
  std::unique_ptr<GifFileType, GifClose> gif_;
  TPixel background_ = 0;
  int transparent_ = -1;  // the first picture's transparent index, if any
};

}  // namespace

std::unique_ptr<TPictureDecoder> MakeGifDecoder() { return std::make_unique<TGifDecoder>(); }
