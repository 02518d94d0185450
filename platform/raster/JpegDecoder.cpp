// TJPEGImage over libjpeg-turbo. libjpeg reports fatal errors by calling an
// exit routine that must not return; ours jumps back with longjmp into the
// one function that created the decompressor, which destroys it (freeing all
// of libjpeg's memory) and returns the message code. Those functions hold no
// C++ objects with destructors, so the jump skips nothing; the C++ callers
// turn the code into an exception.
#include "platform/raster/JpegDecoder.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/FileRead.h"
#include "platform/raster/Bands.h"
#include "platform/raster/Copy.h"
#include "platform/raster/PictureDecoder.h"

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void OnErrorExit(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
void OnEmitMessage(j_common_ptr, int) {}  // warnings: what decodes is shown
void OnOutputMessage(j_common_ptr) {}

// Called by libjpeg between units of input; a file of endless scans ends here.
void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > TJPEGImage::MaxScans) {
    cinfo->err->msg_code = TJPEGImage::TooManyScansError;
    cinfo->err->error_exit(cinfo);
  }
}

void InitErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = OnErrorExit;
  err.pub.emit_message = OnEmitMessage;
  err.pub.output_message = OnOutputMessage;
}

constexpr TPixel kWhite = ColorToPixel(clWhite);

[[noreturn]] void Fail(int code) { throw EKorvani("JPEG error #" + std::to_string(code)); }

struct TJpegHeader {
  JDIMENSION Width = 0, Height = 0;
  // One scan, so that a band of it can be decoded without the bands before
  // it: a progressive file spreads every row over all its scans.
  bool SingleScan = false;
  // The least data a Huffman-coded frame of this size needs: a code of at
  // least one bit for every block of every component (the DC of a
  // progressive file's first scan). Arithmetic coding has no such floor: 0.
  uint64_t LeastBytes = 0;
  bool Grey = false;  // one grey component
};

// Reads the header. Returns 0 or libjpeg's message code.
int ReadHeader(const uint8_t* data, size_t size, TJpegHeader* header) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return err.pub.msg_code;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = TJPEGImage::MaxDecoderMemory;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  header->Width = cinfo.image_width;
  header->Height = cinfo.image_height;
  header->SingleScan = !jpeg_has_multiple_scans(&cinfo);
  header->Grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  if (!cinfo.arith_code) {
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
      blocks += uint64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
    header->LeastBytes = blocks / 8;
  }
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

// Adobe files store CMYK inverted (255 = no ink); others store ink.
void CmykRowToPixels(const JSAMPLE* src, TPixel* dst, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, src += 4) {
    uint32_t c = src[0], m = src[1], y = src[2], k = src[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    const uint32_t r = (c * k + 127) / 255;
    const uint32_t g = (m * k + 127) / 255;
    const uint32_t b = (y * k + 127) / 255;
    dst[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

// A nearest-pixel reduction made as the rows come, so the whole picture is
// never held: output row i takes source row floor((2i + 1) * ph / (2h)), the
// rule of Copy.h, and its columns come by CopyRect from that decoded row with
// the x edges a copy of the whole would have, so every pixel is the one a
// reduction of the whole decode gives.
struct TRowPick {
  TBitmap* Dst;                                  // Rows x Dst width
  int32_t Rows;                                  // h
  int32_t DstLeft, DstRight, SrcLeft, SrcRight;  // the x edges of either copy
  // One decoded row of the picture's width; one per band.
  TBitmap* Scratch;

  JDIMENSION SourceOf(int32_t i, JDIMENSION sourceRows) const {
    return static_cast<JDIMENSION>((int64_t{2} * i + 1) * sourceRows / (int64_t{2} * Rows));
  }
  // The output rows whose source is `row` of the scratch, decoded as
  // picture row `source`; *next is the first output row not yet written.
  void Take(int32_t scratchRow, JDIMENSION source, JDIMENSION sourceRows, int32_t* next) const {
    for (; *next < Rows && SourceOf(*next, sourceRows) <= source; ++*next)
      if (SourceOf(*next, sourceRows) == source)
        CopyRect(*Dst, TRect{DstLeft, *next, DstRight, *next + 1}, *Scratch,
                 TRect{SrcLeft, scratchRow, SrcRight, scratchRow + 1});
  }
};

// Decodes rows [first, last) of the picture into rows of `stride` pixels
// starting at `bits`, which must hold width x height pixels; other rows are
// left alone. Rows before `first` are skipped: libjpeg still reads their
// data, but neither transforms nor colours them, and the rows after come out
// as in a decode of the whole. Returns 0 or the message code.
// With a pick, into its rows instead (bits and stride unused).
int DecodeRows(const uint8_t* data, size_t size, TPixel* bits, size_t stride, JDIMENSION width,
               JDIMENSION height, JDIMENSION first, JDIMENSION last, int eighths,
               const TRowPick* pick = nullptr) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress;
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return err.pub.msg_code;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = TJPEGImage::MaxDecoderMemory;
  std::memset(&progress, 0, sizeof progress);
  progress.progress_monitor = OnProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Scaled in the inverse transform itself: fewer pixels made, not fewer thrown away.
  cinfo.scale_num = static_cast<unsigned>(eighths);
  cinfo.scale_denom = 8;
  jpeg_calc_output_dimensions(&cinfo);
  if (cinfo.output_width != width || cinfo.output_height != height) {
    cinfo.err->msg_code = JERR_IMAGE_TOO_BIG;  // cannot happen: the bytes are immutable
    cinfo.err->error_exit(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // BGRA rather than BGRX: libjpeg-turbo promises 0xFF in the fourth byte only
  // for the alpha forms; the bytes B, G, R, A are 0xAARRGGBB in memory.
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  if (first > 0) {
    jpeg_skip_scanlines(&cinfo, first);
    // Rows another band writes are never written here, even should libjpeg
    // stop short of the count.
    JSAMPARRAY scratch = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                    JPOOL_IMAGE, width * 4, 1);
    while (cinfo.output_scanline < first)
      if (jpeg_read_scanlines(&cinfo, scratch, 1) != 1) break;
  }
  // The first output row whose source lies in this band.
  int32_t next = 0;
  if (pick)
    while (next < pick->Rows && pick->SourceOf(next, height) < first) ++next;
  if (cmyk) {
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                width * 4, 1);
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < last) {
      const JDIMENSION y = cinfo.output_scanline;
      if (jpeg_read_scanlines(&cinfo, row, 1) != 1) break;
      if (!pick) {
        CmykRowToPixels(row[0], bits + stride * y, width, inverted);
        continue;
      }
      CmykRowToPixels(row[0], pick->Scratch->Bits(), width, inverted);
      pick->Take(0, y, height, &next);
    }
  } else if (pick) {
    // Only the rows the fit takes are read; libjpeg skips the colour
    // conversion of the rows between.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pick->Scratch->Bits());
    while (next < pick->Rows) {
      const JDIMENSION source = pick->SourceOf(next, height);
      if (source >= last) break;
      if (source > cinfo.output_scanline)
        jpeg_skip_scanlines(&cinfo, source - cinfo.output_scanline);
      if (cinfo.output_scanline != source || jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
      pick->Take(0, source, height, &next);
    }
  } else {
    constexpr JDIMENSION kBatch = 16;
    JSAMPROW rows[kBatch];
    while (cinfo.output_scanline < last) {
      const JDIMENSION y = cinfo.output_scanline;
      const JDIMENSION n = last - y < kBatch ? last - y : kBatch;
      for (JDIMENSION i = 0; i < n; ++i)
        rows[i] = reinterpret_cast<JSAMPROW>(bits + stride * (y + i));
      if (jpeg_read_scanlines(&cinfo, rows, n) == 0) break;
    }
  }
  // Rows libjpeg did not deliver (it never suspends on memory input, so this
  // is only a guard) must not show whatever the memory held before.
  if (pick) {
    for (; next < pick->Rows && pick->SourceOf(next, height) < last; ++next)
      FillRect(*pick->Dst, TRect{0, next, pick->Dst->Width(), next + 1}, kWhite);
  } else {
    for (JDIMENSION y = std::max(cinfo.output_scanline, first); y < last; ++y)
      std::fill_n(bits + stride * y, width, kWhite);
  }
  // No jpeg_finish_decompress: whatever follows the last row cannot change the
  // picture, and a fault there must not throw away a picture fully decoded.
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

// A large one-scan picture is decoded in bands on a few threads at once: the
// band nearest the top finishes first, the lowest band reads all the data
// before it but transforms only its own rows. Each row comes out as from one
// decode of the whole; of the bands that fail, the topmost one's code is the
// one a whole decode meets first.
constexpr JDIMENSION kMaxBands = 4;
constexpr uint64_t kBandedFromPixels = uint64_t{4} << 20;
constexpr JDIMENSION kMinBandRows = 256;

int DecodeAll(const uint8_t* data, size_t size, TPixel* bits, size_t stride, JDIMENSION width,
              JDIMENSION height, bool singleScan, int eighths = 8, const TRowPick* pick = nullptr) {
  // With a pick, each band decodes through rows of its own.
  const auto rows = [&](JDIMENSION first, JDIMENSION last) {
    if (!pick) return DecodeRows(data, size, bits, stride, width, height, first, last, eighths);
    TBitmap scratch;
    scratch.SetSizeUninitialized(static_cast<int32_t>(width), 1);
    TRowPick own = *pick;
    own.Scratch = &scratch;
    return DecodeRows(data, size, bits, stride, width, height, first, last, eighths, &own);
  };
  if (uint64_t{width} * height < kBandedFromPixels || !singleScan || TJPEGImage::DecodeBands == 1)
    return rows(0, height);
  const JDIMENSION threads = static_cast<JDIMENSION>(BandThreads());
  const JDIMENSION wanted =
      TJPEGImage::DecodeBands > 0 ? static_cast<JDIMENSION>(TJPEGImage::DecodeBands) : threads;
  const JDIMENSION bands = std::min({kMaxBands, wanted, threads, height / kMinBandRows});
  if (bands < 2) return rows(0, height);
  // A band reads all the data above it, at some kEntropyShare of a whole
  // decode's cost, and transforms only its own rows: the upper bands are
  // taller, so that every band takes about as long.
  constexpr double kEntropyShare = 0.55;
  const double whole = 1.0 - std::pow(1.0 - kEntropyShare, bands);
  JDIMENSION edges[kMaxBands + 1];
  edges[0] = 0;
  edges[bands] = height;
  for (JDIMENSION b = 1; b < bands; ++b) {
    const double share = (1.0 - std::pow(1.0 - kEntropyShare, b)) / whole;
    edges[b] = std::max(edges[b - 1] + 16, static_cast<JDIMENSION>(share * height) / 16 * 16);
  }
  int codes[kMaxBands] = {};
  const bool banded = RunInBands(bands, [&](size_t b) { codes[b] = rows(edges[b], edges[b + 1]); });
  // The threads busy with another picture: this one whole.
  if (!banded) return rows(0, height);
  for (JDIMENSION b = 0; b < bands; ++b)
    if (codes[b] != 0) return codes[b];
  return 0;
}

}  // namespace

int TJPEGImage::DecodeBands = 0;

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::LoadFromFile(const std::string& fileName) {
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  // A file that cannot be read counts as empty input (libjpeg's JERR_INPUT_EMPTY).
  if (!ReadRegularFile(fileName, *bytes)) bytes->clear();
  LoadFromBytes(std::move(bytes));
}

void TJPEGImage::LoadFromBytes(std::shared_ptr<const std::vector<uint8_t>> bytes) {
  TJpegHeader header;
  if (const int code = ReadHeader(bytes->data(), bytes->size(), &header); code != 0) Fail(code);
  const JDIMENSION w = header.Width, h = header.Height;
  if (uint64_t{w} * uint64_t{h} > static_cast<uint64_t>(TBitmap::MaxPixels)) {
    // libjpeg's own code, with the size and the limit a person can act on.
    throw EKorvani("JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG) + ": " + std::to_string(w) +
                   " x " + std::to_string(h) + " pixels is more than the " +
                   std::to_string(TBitmap::MaxPixels) + " pixels a picture may have");
  }
  // A file far too small for its frame would decode to grey beyond its
  // data, at the size its header claims.
  if (bytes->size() < header.LeastBytes) {
    throw EKorvani("JPEG error #" + std::to_string(JERR_INPUT_EOF) + ": " + std::to_string(w) +
                   " x " + std::to_string(h) + " pixels need at least " +
                   std::to_string(header.LeastBytes) + " bytes of data; the file has " +
                   std::to_string(bytes->size()));
  }
  data_ = std::move(bytes);
  width_ = static_cast<int32_t>(w);
  height_ = static_cast<int32_t>(h);
  singleScan_ = header.SingleScan;
  grey_ = header.Grey;
}

TColourDescription TJPEGImage::Colours() const {
  TColourDescription colours;
  if (data_) colours.Icc = FindJpegIccProfile(data_->data(), data_->size());
  colours.Grey = grey_;
  return colours;
}

void TJPEGImage::DecodeInto(TBitmap& dst) {
  if (!data_) {
    dst.SetSize(0, 0);
    return;
  }
  if (pickW_ > 0) {
    dst.SetSizeUninitialized(pickW_, pickH_);
    const TRowPick pick{&dst,
                        pickH_,
                        pickMirrored_ ? pickW_ : 0,
                        pickMirrored_ ? 0 : pickW_,
                        pickMirrored_ ? width_ : 0,
                        pickMirrored_ ? 0 : width_,
                        nullptr};
    const int code =
        DecodeAll(data_->data(), data_->size(), nullptr, 0, static_cast<JDIMENSION>(width_),
                  static_cast<JDIMENSION>(height_), singleScan_, 8, &pick);
    if (code != 0) {
      // White at the picture's own size, as a whole decode that fails leaves it.
      dst.SetSizeUninitialized(width_, height_);
      dst.Fill(kWhite);
      Fail(code);
    }
    return;
  }
  const int32_t w = DecodedWidth(), h = DecodedHeight();
  dst.SetSizeUninitialized(w, h, decoder::FirstTouchFor(uint64_t(w) * uint64_t(h), data_->size()));
  const int code =
      DecodeAll(data_->data(), data_->size(), dst.Bits(), static_cast<size_t>(w),
                static_cast<JDIMENSION>(w), static_cast<JDIMENSION>(h), singleScan_, scaleEighths_);
  if (code != 0) {
    dst.Fill(kWhite);
    Fail(code);
  }
}

void TJPEGImage::PickNearest(int32_t w, int32_t h, bool mirrored) {
  scaleEighths_ = 8;
  const bool reduces = w > 0 && h > 0 && w <= width_ && h <= height_ && (w < width_ || h < height_);
  pickW_ = reduces ? w : 0;
  pickH_ = reduces ? h : 0;
  pickMirrored_ = mirrored;
}

void TJPEGImage::ScaleToAtLeast(int32_t w, int32_t h) {
  pickW_ = pickH_ = 0;
  scaleEighths_ = 8;
  while (scaleEighths_ > 1) {
    --scaleEighths_;
    if (DecodedWidth() < w || DecodedHeight() < h) {
      ++scaleEighths_;
      break;
    }
  }
}

void TJPEGImage::DrawOn(TBitmap& dst, int32_t x, int32_t y) {
  if (!data_) return;
  const int64_t left = x, top = y, right = left + width_, bottom = top + height_;
  const int64_t cl = left < 0 ? 0 : left, ct = top < 0 ? 0 : top;
  const int64_t cr = right > dst.Width() ? dst.Width() : right;
  const int64_t cb = bottom > dst.Height() ? dst.Height() : bottom;
  if (cl >= cr || ct >= cb) return;  // nothing of it would show
  auto whiten = [&] {
    for (int64_t r = ct; r < cb; ++r) {
      TPixel* row = dst.Scanline(static_cast<int32_t>(r));
      for (int64_t c = cl; c < cr; ++c) row[c] = kWhite;
    }
  };
  if (cl == left && ct == top && cr == right && cb == bottom) {
    // The whole picture lies inside dst: decode straight into its rows.
    const int code = DecodeAll(data_->data(), data_->size(), dst.Scanline(y) + x,
                               static_cast<size_t>(dst.Width()), static_cast<JDIMENSION>(width_),
                               static_cast<JDIMENSION>(height_), singleScan_);
    if (code != 0) {
      whiten();
      Fail(code);
    }
    return;
  }
  TBitmap picture;
  try {
    DecodeInto(picture);
  } catch (...) {
    whiten();
    throw;
  }
  for (int64_t r = ct; r < cb; ++r) {
    std::memcpy(dst.Scanline(static_cast<int32_t>(r)) + cl,
                picture.Scanline(static_cast<int32_t>(r - top)) + (cl - left),
                static_cast<size_t>(cr - cl) * sizeof(TPixel));
  }
}

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
  auto copy = std::make_unique<TJPEGImage>();
  copy->data_ = data_;  // the bytes never change once loaded, so copies share them
  copy->width_ = width_;
  copy->height_ = height_;
  copy->singleScan_ = singleScan_;
  copy->scaleEighths_ = scaleEighths_;
  return copy;
}
