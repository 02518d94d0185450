// The show's picture loader: the file's first bytes, then its bytes read
// once, the decoder its signature or else its suffix names, then the
// orientation. JPEG decodes into the picture's own
// storage, as the show always has (a JPEG that fails half way leaves white);
// every other kind decodes into the spare and takes the picture's place only
// once it has decoded, so a broken file leaves the previous picture showing.
#include "PictureLoader.h"

#include <memory>
#include <utility>
#include <vector>

#include "BmpReader.h"
#include "ColourProfile.h"
#include "Copy.h"
#include "Fit.h"
#include "JpegDecoder.h"
#include "Orientation.h"
#include "PictureDecoder.h"
#include "PictureKind.h"
#include "SmoothScale.h"
#include "platform/os/FileRead.h"
#include "platform/os/ScopeExit.h"

namespace {

struct TDecoderKind {
  TPictureKind kind;
  const char* name;  // in the error words
  std::unique_ptr<TPictureDecoder> (*make)();
};

const TDecoderKind kDecoders[] = {
    {TPictureKind::Png, "PNG", MakePngDecoder},    {TPictureKind::Webp, "WebP", MakeWebpDecoder},
    {TPictureKind::Gif, "GIF", MakeGifDecoder},    {TPictureKind::Tiff, "TIFF", MakeTiffDecoder},
    {TPictureKind::Heif, "HEIF", MakeHeifDecoder},
};

// Each loading thread keeps the storage of the last file it read. A file of
// more than 32 MB would otherwise come in fresh pages from the system every
// time, and touching those pages costs more than reading the file. Storage
// beyond kKeptReadBytes is handed back after the load.
constexpr size_t kKeptReadBytes = size_t{64} << 20;

std::shared_ptr<std::vector<uint8_t>> ReadStorage() {
  thread_local std::shared_ptr<std::vector<uint8_t>> kept;
  // A JPEG keeps its bytes while it decodes; it never outlives the load, but
  // a second holder gets storage of its own.
  if (!kept || kept.use_count() > 1) kept = std::make_shared<std::vector<uint8_t>>();
  return kept;
}

// The size a filtered fit shows a picture of upright size w x h at, in the
// stored orientation (sides swapped back by the orientation still to come);
// nothing when it is not shown smaller.
bool ReducedDecode(const TShowLoadOptions& options, int32_t w, int32_t h, bool swapped, int32_t* dw,
                   int32_t* dh) {
  if (!options.Smooth || options.FitWidth <= 0 || options.FitHeight <= 0 || w <= 0 || h <= 0)
    return false;
  const TRect r = FitPlacement(options.FitWidth, options.FitHeight, w, h);
  const int32_t fw = r.Right - r.Left, fh = r.Bottom - r.Top;
  if (fw <= 0 || fh <= 0 || fw >= w || fh >= h) return false;
  *dw = swapped ? fh : fw;
  *dh = swapped ? fw : fh;
  return true;
}

void LoadJpeg(std::shared_ptr<const std::vector<uint8_t>> bytes, const TShowLoadOptions& options,
              TBitmap& picture, TBitmap& spare) {
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(bytes);
  TOrientation orientation = TOrientation::Normal;
  if (options.FollowOrientation) {
    size_t n = 0;
    if (const uint8_t* exif = FindJpegExif(bytes->data(), bytes->size(), &n))
      orientation = ExifOrientation(exif, n);
  }
  const bool swapped = SwapsSides(orientation);
  const int32_t ownW = swapped ? jpeg.Height() : jpeg.Width();
  const int32_t ownH = swapped ? jpeg.Width() : jpeg.Height();
  int32_t dw = 0, dh = 0;
  if (ReducedDecode(options, ownW, ownH, swapped, &dw, &dh)) {
    jpeg.ScaleToAtLeast(dw, dh);
  } else if (!options.Smooth && orientation == TOrientation::Normal && options.FitWidth > 0 &&
             options.FitHeight > 0) {
    // Fitted by nearest pixel: the rows the fit takes, as they are decoded.
    const TRect r = FitPlacement(options.FitWidth, options.FitHeight, ownW, ownH);
    jpeg.PickNearest(r.Right - r.Left, r.Bottom - r.Top, options.Mirrored);
  }
  try {
    jpeg.DecodeInto(picture);
  } catch (const EKorvani& e) {
    throw EPictureGivenUp(e.what());
  }
  OrientPicture(picture, orientation, spare);
  FitShowPicture(picture, spare, options, ownW, ownH);
  if (options.ColourProfiles) ConvertToDisplayColours(picture, jpeg.Colours());
}

const TDecoderKind& DecoderOf(TPictureKind kind) {
  for (const TDecoderKind& k : kDecoders)
    if (k.kind == kind) return k;
  return kDecoders[0];  // not reached: every decoded kind but two has a row
}

// A file that does not start like the kind its name gives is refused from
// its first bytes, in that kind's words: its reader looks at them first, so
// the words are those the whole file would give.
void RefuseByHead(TPictureKind kind, const std::vector<uint8_t>& head) {
  if (kind == TPictureKind::Jpeg) {
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(std::make_shared<const std::vector<uint8_t>>(head));
  } else {
    DecoderOf(kind).make()->ReadHeader(head.data(), head.size(), TDecodeOptions{});
  }
}

void Load(const std::string& fileName, const TShowLoadOptions& options, TBitmap& picture,
          TBitmap& spare, uint64_t maxPixels) {
  const TPictureKind named = PictureKindOf(fileName);
  std::vector<uint8_t> head;
  const bool readable = ReadFileHead(fileName, kSignatureBytes, head);
  const TPictureKind kind = PictureKindToRead(named, head.data(), head.size());
  auto bytes = ReadStorage();
  TScopeExit handBack([&bytes] {
    if (bytes && bytes->capacity() > kKeptReadBytes) std::vector<uint8_t>().swap(*bytes);
  });
  if (kind == TPictureKind::Bitmap) {
    TBitmap loaded;
    ReadBmpFile(fileName, loaded, std::move(spare), bytes.get());
    spare = std::exchange(picture, std::move(loaded));
    FitShowPicture(picture, spare, options, picture.Width(), picture.Height());
    if (options.ColourProfiles) ConvertToDisplayColours(picture, TColourDescription{});
    return;
  }
  if (readable && !StartsLike(kind, head.data(), head.size())) RefuseByHead(kind, head);
  // A large file's storage is faulted in on several threads before the read
  // fills it (see FaultIn).
  const bool read = ReadRegularFile(fileName, *bytes, kMaxPictureFileBytes,
                                    [](void* storage, size_t n) { FaultIn(storage, n); });
  if (kind == TPictureKind::Jpeg) {
    if (!read) bytes->clear();  // the JPEG decoder's words for an empty file
    LoadJpeg(bytes, options, picture, spare);
    return;
  }
  const TDecoderKind& d = DecoderOf(kind);
  if (!read) decoder::Fail(d.name, "the file cannot be read");
  auto dec = d.make();
  const TPictureHeader header =
      dec->ReadHeader(bytes->data(), bytes->size(),
                      TDecodeOptions{ColorToPixel(options.Background), options.FollowOrientation,
                                     maxPixels, options.ColourProfiles});
  const uint64_t pixels = uint64_t(header.Width) * uint64_t(header.Height);
  if (maxPixels != 0 && pixels > maxPixels) decoder::Fail(d.name, "larger than this load may take");
  const bool turn = options.FollowOrientation && !header.Upright;
  const bool swapped = turn && SwapsSides(header.Orientation);
  const int32_t ownW = swapped ? header.Height : header.Width;
  const int32_t ownH = swapped ? header.Width : header.Height;
  int32_t dw = 0, dh = 0;
  if (ReducedDecode(options, ownW, ownH, swapped, &dw, &dh) && dec->ScaleTo(dw, dh))
    spare.SetSizeUninitialized(dw, dh,
                               decoder::FirstTouchFor(uint64_t(dw) * uint64_t(dh), bytes->size()));
  else
    spare.SetSizeUninitialized(header.Width, header.Height,
                               decoder::FirstTouchFor(pixels, bytes->size()));
  dec->Decode(spare);
  std::swap(picture, spare);
  if (turn) OrientPicture(picture, header.Orientation, spare);
  FitShowPicture(picture, spare, options, ownW, ownH);
  // Last, on the picture as it is composed: a photo fitted to the screen
  // converts a screenful of pixels, not all of its own.
  if (options.ColourProfiles && !dec->ColoursConverted())
    ConvertToDisplayColours(picture, header.Colours);
}

}  // namespace

void KeepReadStorageOnThisThread() { ReadStorage(); }

void GiveBackReadStorageOnThisThread() { std::vector<uint8_t>().swap(*ReadStorage()); }

void DecodePictureFile(const std::string& fileName, const TShowLoadOptions& options,
                       TBitmap& picture, TBitmap& spare) {
  Load(fileName, options, picture, spare, 0);
}

void FitShowPicture(TBitmap& picture, TBitmap& spare, const TShowLoadOptions& options, int32_t ownW,
                    int32_t ownH) {
  if (options.FitWidth <= 0 || options.FitHeight <= 0 || picture.Empty() || ownW <= 0 || ownH <= 0)
    return;
  const TRect r = FitPlacement(options.FitWidth, options.FitHeight, ownW, ownH);
  const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
  const int32_t pw = picture.Width(), ph = picture.Height();
  // A side that rounds to nothing shows nothing, at any size. A picture
  // enlarged to the screen is held at its own size: it would take more
  // memory than it has pixels, and the composing stretches it just as well.
  if (w <= 0 || h <= 0 || (w == pw && h == ph) || int64_t{w} * h > int64_t{pw} * ph) return;
  spare.SetSizeUninitialized(w, h);
  if (options.Smooth) {
    SmoothScale(spare, TRect{0, 0, w, h}, picture);
  } else if (options.Mirrored) {
    // Both edge pairs reversed: no mirror, but the cells counted from the
    // right, so that mirroring afterwards gives the mirrored picture's fit.
    CopyRect(spare, TRect{w, 0, 0, h}, picture, TRect{pw, 0, 0, ph});
  } else {
    CopyRect(spare, TRect{0, 0, w, h}, picture, TRect{0, 0, pw, ph});
  }
  std::swap(picture, spare);
}

void LoadShowPicture(const std::string& fileName, const TShowLoadOptions& options, TBitmap& picture,
                     TBitmap& spare, uint64_t maxPixels) {
  try {
    Load(fileName, options, picture, spare, maxPixels);
  } catch (const EPictureGivenUp& e) {
    throw EPictureGivenUp(MessageAboutFile(e.what(), fileName));
  } catch (const EKorvani& e) {
    throw EUnreadablePicture(MessageAboutFile(e.what(), fileName));
  }
}
