// The show's picture loader: one file's bytes read once, the decoder its
// suffix names, then the orientation. JPEG decodes into the picture's own
// storage, as the show always has (a JPEG that fails half way leaves white);
// every other kind decodes into the spare and takes the picture's place only
// once it has decoded, so a broken file leaves the previous picture showing.
#include "PictureLoader.h"

#include <memory>
#include <utility>
#include <vector>

#include "BmpReader.h"
#include "JpegDecoder.h"
#include "Orientation.h"
#include "PictureDecoder.h"
#include "platform/os/AsciiText.h"
#include "platform/os/FileRead.h"
#include "platform/os/ScopeExit.h"

namespace {

bool EndsWith(const std::string& name, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (LowerAscii(name[name.size() - n + i]) != suffix[i]) return false;
  }
  return true;
}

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
  try {
    jpeg.DecodeInto(picture);
  } catch (const EKorvani& e) {
    throw EPictureGivenUp(e.what());
  }
  OrientPicture(picture, orientation, spare);
}

void Load(const std::string& fileName, const TShowLoadOptions& options, TBitmap& picture,
          TBitmap& spare, uint64_t maxPixels) {
  const TPictureKind kind = PictureKindOf(fileName);
  if (kind == TPictureKind::Bitmap) {
    TBitmap loaded;
    ReadBmpFile(fileName, loaded, std::move(spare));
    spare = std::exchange(picture, std::move(loaded));
    return;
  }
  auto bytes = ReadStorage();
  TScopeExit handBack([&bytes] {
    if (bytes && bytes->capacity() > kKeptReadBytes) std::vector<uint8_t>().swap(*bytes);
  });
  // A large file's storage is faulted in on several threads before the read
  // fills it (see FaultIn).
  const bool read = ReadRegularFile(fileName, *bytes, kMaxPictureFileBytes,
                                    [](void* storage, size_t n) { FaultIn(storage, n); });
  if (kind == TPictureKind::Jpeg) {
    if (!read) bytes->clear();  // the JPEG decoder's words for an empty file
    LoadJpeg(bytes, options, picture, spare);
    return;
  }
  const TDecoderKind* d = nullptr;
  for (const TDecoderKind& k : kDecoders)
    if (k.kind == kind) d = &k;
  if (!read) decoder::Fail(d->name, "the file cannot be read");
  auto dec = d->make();
  const TPictureHeader header =
      dec->ReadHeader(bytes->data(), bytes->size(),
                      TDecodeOptions{ColorToPixel(options.Background), options.FollowOrientation});
  if (maxPixels != 0 && uint64_t(header.Width) * uint64_t(header.Height) > maxPixels)
    decoder::Fail(d->name, "larger than this load may take");
  spare.SetSizeUninitialized(header.Width, header.Height);
  dec->Decode(spare);
  std::swap(picture, spare);
  if (options.FollowOrientation && !header.Upright)
    OrientPicture(picture, header.Orientation, spare);
}

}  // namespace

TPictureKind PictureKindOf(const std::string& fileName) {
  static constexpr struct {
    const char* suffix;
    TPictureKind kind;
  } kSuffixes[] = {
      {".bmp", TPictureKind::Bitmap}, {".png", TPictureKind::Png},   {".webp", TPictureKind::Webp},
      {".gif", TPictureKind::Gif},    {".tif", TPictureKind::Tiff},  {".tiff", TPictureKind::Tiff},
      {".heic", TPictureKind::Heif},  {".heif", TPictureKind::Heif}, {".avif", TPictureKind::Heif},
  };
  for (const auto& s : kSuffixes)
    if (EndsWith(fileName, s.suffix)) return s.kind;
  return TPictureKind::Jpeg;
}

void KeepReadStorageOnThisThread() { ReadStorage(); }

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
