// WebP through libwebp: the container is read by its demuxer (the canvas
// size, the first frame of an animation, the EXIF chunk), the frame decoded
// as B, G, R, A straight into the picture's rows, which is the pixel layout;
// only a frame that may hold transparency (one with alpha, or any lossless
// one) takes a second touch per pixel to lay it over the background.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "PictureDecoder.h"

namespace {

constexpr const char* kKind = "WebP";

// Gives the fixed words used in failure messages. ReadHeader also passes in a code of its own when
// the first frame cannot be had, so both routes word it alike. VP8_STATUS_OK would fall to the
// default, so callers test for it first.
const char* StatusWords(VP8StatusCode s) {
  switch (s) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported feature";
    case VP8_STATUS_SUSPENDED:
      return "suspended";
    case VP8_STATUS_USER_ABORT:
      return "user abort";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "not enough data";
    default:
      return "unknown error";
  }
}

struct DemuxDelete {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// ReadHeader must come first, as it fills demux_ and frame_. ScaleTo may follow, and Decode then
// takes the scaled or the full-size path. The demuxer and the frame point into the caller's file
// bytes without copying them, so those must stay alive until Decode is done.
class TWebpDecoder final : public TPictureDecoder {
 public:
  // This body runs before the members are destroyed, so the iterator is released while its demuxer
  // still exists. The flag skips an iterator that was never filled.
  ~TWebpDecoder() override {
    if (haveFrame_) WebPDemuxReleaseIterator(&frame_);
  }

  TPictureHeader ReadHeader(const uint8_t* data, size_t size,
                            const TDecodeOptions& options) override {
    background_ = options.Background;
    const WebPData bytes{data, size};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    // The partial parse accepts a file that is cut short, provided the header has been read.
    // Missing frame data then shows up later as a failing decode status.
    demux_.reset(WebPDemuxPartial(&bytes, &state));
    if (!demux_ || state < WEBP_DEMUX_PARSED_HEADER)
      decoder::Fail(kKind, "not a WebP file, or its header is damaged");
    const uint32_t w = WebPDemuxGetI(demux_.get(), WEBP_FF_CANVAS_WIDTH);
    const uint32_t h = WebPDemuxGetI(demux_.get(), WEBP_FF_CANVAS_HEIGHT);
    decoder::CheckSize(kKind, w, h);
    // Frame numbers start at 1; 0 would ask for the last frame.
    if (!WebPDemuxGetFrame(demux_.get(), 1, &frame_))
      decoder::Fail(kKind, StatusWords(VP8_STATUS_NOT_ENOUGH_DATA));
    haveFrame_ = true;
    // Both factors are widened before multiplying, so the area cannot overflow an int. An empty
    // frame skips this check and is refused in Decode.
    if (frame_.width > 0 && frame_.height > 0)
      decoder::CheckCover(kKind, w, h, uint64_t(frame_.width) * uint64_t(frame_.height));
    TPictureHeader header;
    header.Width = static_cast<int32_t>(w);
    header.Height = static_cast<int32_t>(h);
    if (WebPDemuxGetI(demux_.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) {
      WebPChunkIterator chunk;
      if (WebPDemuxGetChunk(demux_.get(), "EXIF", 1, &chunk))
        header.Orientation = ExifOrientation(chunk.chunk.bytes, chunk.chunk.size);
      WebPDemuxReleaseChunkIterator(&chunk);
    }
    // The chunk is looked up only when the header's flags announce it. Its bytes lie in the file,
    // so assign takes a copy for the header.
    if (WebPDemuxGetI(demux_.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) {
      WebPChunkIterator chunk;
      if (WebPDemuxGetChunk(demux_.get(), "ICCP", 1, &chunk))
        header.Colours.Icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
      WebPDemuxReleaseChunkIterator(&chunk);
    }
    return header;
  }

  // Only a frame that covers the canvas (every still picture): libwebp
  // scales it while it decodes, averaging the pixels each one covers.
  bool ScaleTo(int32_t w, int32_t h) override {
    const int32_t cw = static_cast<int32_t>(WebPDemuxGetI(demux_.get(), WEBP_FF_CANVAS_WIDTH));
    const int32_t ch = static_cast<int32_t>(WebPDemuxGetI(demux_.get(), WEBP_FF_CANVAS_HEIGHT));
    // Only reductions or the same size are taken: for a 4000 x 3000 canvas, 1000 x 750 passes and
    // 4001 x 3000 does not. A refusal leaves any size accepted earlier in place.
    if (frame_.x_offset != 0 || frame_.y_offset != 0 || frame_.width != cw || frame_.height != ch ||
        w <= 0 || h <= 0 || w > cw || h > ch)
      return false;
    // Always above 0 here, which is what Decode tests to choose the scaled path.
    scaledWidth_ = w;
    scaledHeight_ = h;
    return true;
  }

  void Decode(TBitmap& dst) override {
    if (scaledWidth_ > 0) return DecodeScaled(dst);
    const int32_t W = dst.Width(), H = dst.Height();
    const int fx = frame_.x_offset, fy = frame_.y_offset, fw = frame_.width, fh = frame_.height;
    // Checked before any pointer into dst is formed, since libwebp writes straight to that memory.
    if (fx < 0 || fy < 0 || fw <= 0 || fh <= 0 || fx + fw > W || fy + fh > H)
      decoder::Fail(kKind, "the frame lies outside the picture");
    const bool covers = fx == 0 && fy == 0 && fw == W && fh == H;
    if (!covers) dst.Fill(background_);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) decoder::Fail(kKind, "library version mismatch");
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    // The step is a whole picture row, not a frame row, so each decoded row lands below the last
    // at column fx. This relies on dst's rows lying back to back.
    const size_t stride = static_cast<size_t>(W) * sizeof(TPixel);
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(dst.Scanline(fy) + fx);
    config.output.u.RGBA.stride = static_cast<int>(stride);
    // The last row counts only the frame's own width, because the buffer starts at column fx. With
    // W = 100, fw = 40 and fh = 10 that is 400 * 9 + 160 = 3760 bytes; ten full strides could run
    // past the picture's end.
    config.output.u.RGBA.size = stride * static_cast<size_t>(fh - 1) + static_cast<size_t>(fw) * 4;
    const VP8StatusCode status = WebPDecode(frame_.fragment.bytes, frame_.fragment.size, &config);
    // Frees only what libwebp itself allocated, as the pixels are external memory. It comes before
    // the status test so that a failure frees it too.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) decoder::Fail(kKind, StatusWords(status));
    OverBackground(dst, fx, fy, fw, fh);
  }

 private:
  void DecodeScaled(TBitmap& dst) {
    // The buffer below is described from the size ScaleTo accepted, so dst must match it exactly.
    if (dst.Width() != scaledWidth_ || dst.Height() != scaledHeight_)
      decoder::Fail(kKind, "the frame lies outside the picture");
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) decoder::Fail(kKind, "library version mismatch");
    config.options.use_scaling = 1;
    config.options.scaled_width = scaledWidth_;
    config.options.scaled_height = scaledHeight_;
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    const size_t stride = static_cast<size_t>(scaledWidth_) * sizeof(TPixel);
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(dst.Bits());
    config.output.u.RGBA.stride = static_cast<int>(stride);
    // Full strides are right here, as the scaled frame fills every row from the first column.
    config.output.u.RGBA.size = stride * static_cast<size_t>(scaledHeight_);
    const VP8StatusCode status = WebPDecode(frame_.fragment.bytes, frame_.fragment.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) decoder::Fail(kKind, StatusWords(status));
    OverBackground(dst, 0, 0, scaledWidth_, scaledHeight_);
  }

  // The decoded frame's w x h pixels at (x, y) laid over the background.
  void OverBackground(TBitmap& dst, int x, int y, int w, int h) const {
    // A lossless frame carries alpha whatever its header's hint says.
    WebPBitstreamFeatures features;
    // The order of the tests matters: features is read only once WebPGetFeatures has succeeded.
    // Format 2 is lossless.
    const bool lossless =
        WebPGetFeatures(frame_.fragment.bytes, frame_.fragment.size, &features) == VP8_STATUS_OK &&
        features.format == 2;
    if (!frame_.has_alpha && !lossless) return;
    // Works in place on the frame's rectangle alone, leaving the background that Decode filled
    // around it untouched.
    for (int r = 0; r < h; ++r)
      decoder::BgraRowToPixels(dst.Scanline(y + r) + x, static_cast<size_t>(w), background_);
  }

  std::unique_ptr<WebPDemuxer, DemuxDelete> demux_;
  int32_t scaledWidth_ = 0;  // ScaleTo's size; 0: the header's
  int32_t scaledHeight_ = 0;
  WebPIterator frame_{};
  bool haveFrame_ = false;
  TPixel background_ = 0;
};

}  // namespace

std::unique_ptr<TPictureDecoder> MakeWebpDecoder() { return std::make_unique<TWebpDecoder>(); }
