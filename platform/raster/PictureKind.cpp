// The name rules and the signatures, in one table each.
#include "PictureKind.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/os/AsciiText.h"
#include "platform/os/FileRead.h"

namespace {

// Works out a picture's kind twice, once from the text of its name and once from its leading
// bytes, and lets PictureKindToRead weigh the two. The bytes overrule the name only where the name
// already leads to a decoder. A head too short for any signature leaves the name's answer
// standing. The tables are constant and nothing is kept between calls, so the functions may be
// called in any order.
bool EndsWith(std::string_view name, std::string_view suffix) {
  // The length test must come first: the subtraction is unsigned and would wrap for a name shorter
  // than the suffix.
  return name.size() >= suffix.size() &&
         SameAsciiText(name.substr(name.size() - suffix.size()), suffix);
}

bool Contains(std::string_view name, std::string_view part) {
  // Adding on the left, not subtracting on the right, keeps a name shorter than the part from
  // wrapping; the loop then never runs.
  for (size_t at = 0; at + part.size() <= name.size(); ++at)
    if (SameAsciiText(name.substr(at, part.size()), part)) return true;
  return false;
}

struct TNamed {
  const char* text;
  TPictureKind kind;
};

// The dot belongs to each text, so "mybmp" matches nothing here. No entry is the ending of
// another, so their order does not matter.
constexpr TNamed kShowSuffixes[] = {
    {".bmp", TPictureKind::Bitmap}, {".png", TPictureKind::Png},   {".webp", TPictureKind::Webp},
    {".gif", TPictureKind::Gif},    {".tif", TPictureKind::Tiff},  {".tiff", TPictureKind::Tiff},
    {".heic", TPictureKind::Heif},  {".heif", TPictureKind::Heif}, {".avif", TPictureKind::Heif},
};

constexpr TNamed kSurfaceExtensions[] = {
    {"bmp", TPictureKind::Bitmap},   {"jpg", TPictureKind::Jpeg},
    {"jpeg", TPictureKind::Jpeg},    {"ico", TPictureKind::NoBitmap},
    {"emf", TPictureKind::NoBitmap}, {"wmf", TPictureKind::NoBitmap},
};

// The count is passed because some signatures hold a zero byte, where a string length would stop
// short. The length test keeps memcmp inside the head.
bool At(const uint8_t* head, size_t n, size_t offset, const char* bytes, size_t count) {
  return n >= offset + count && std::memcmp(head + offset, bytes, count) == 0;
}

// The brands of an ISO base media file that libheif reads as a picture.
constexpr const char kHeifBrands[][5] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm",
                                         "hevs", "mif1", "msf1", "mif2", "avif", "avis"};

bool HasHeifBrand(const uint8_t* head, size_t n) {
  if (!At(head, n, 4, "ftyp", 4)) return false;
  // The ftyp match has proved at least 8 bytes, so these four can be read. The size is big-endian:
  // 0, 0, 0, 24 gives 24, and the loop then tries offsets 8, 16 and 20. A size under 12 gives no
  // brand.
  const size_t box = size_t{head[0]} << 24 | size_t{head[1]} << 16 | size_t{head[2]} << 8 | head[3];
  // The major brand at 8, then the minor version, then compatible brands.
  for (size_t at = 8; at + 4 <= n && at + 4 <= box; at += at == 8 ? 8 : 4)
    for (const char* brand : kHeifBrands)
      if (std::memcmp(head + at, brand, 4) == 0) return true;
  return false;
}

}  // namespace

// The result is a view into the name and must not outlive it. "a.b/c" gives an empty one, since
// its dot lies before the slash.
std::string_view ExtensionOf(std::string_view name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return name.substr(dot + 1);
}

TPictureKind PictureKindOfName(const std::string& fileName, TNameRule rule) {
  if (rule == TNameRule::Show) {
    for (const TNamed& s : kShowSuffixes)
      if (EndsWith(fileName, s.text)) return s.kind;
    return TPictureKind::Jpeg;
  }
  // Tested before the extension, so "photo.jpg.bmp" is a JPEG here but a bitmap under Surface.
  if (rule == TNameRule::Background && Contains(fileName, ".jpg")) return TPictureKind::Jpeg;
  const std::string_view ext = ExtensionOf(fileName);
  TPictureKind kind = TPictureKind::Unknown;
  for (const TNamed& e : kSurfaceExtensions)
    if (SameAsciiText(ext, e.text)) kind = e.kind;
  // The surface loader gives a JPEG under another name as a picture that
  // holds no bitmap.
  if (rule == TNameRule::Background && kind == TPictureKind::Jpeg) return TPictureKind::NoBitmap;
  return kind;
}

TPictureKind PictureKindOfSignature(const uint8_t* head, size_t n) {
  if (At(head, n, 0, "\x89PNG\r\n\x1A\n", 8)) return TPictureKind::Png;
  if (At(head, n, 0, "\xFF\xD8\xFF", 3)) return TPictureKind::Jpeg;
  // RIFF also wraps sound and video, so the form name after the 4-byte length has to match too.
  if (At(head, n, 0, "RIFF", 4) && At(head, n, 8, "WEBP", 4)) return TPictureKind::Webp;
  if (At(head, n, 0, "GIF87a", 6) || At(head, n, 0, "GIF89a", 6)) return TPictureKind::Gif;
  if (At(head, n, 0, "II*\0", 4) || At(head, n, 0, "MM\0*", 4) || At(head, n, 0, "II+\0", 4) ||
      At(head, n, 0, "MM\0+", 4))
    return TPictureKind::Tiff;
  if (HasHeifBrand(head, n)) return TPictureKind::Heif;
  // Two letters only: looked at last, and a text starting "BM" that is no
  // bitmap fails in the bitmap loader's words.
  if (At(head, n, 0, "BM", 2)) return TPictureKind::Bitmap;
  return TPictureKind::Unknown;
}

bool StartsLike(TPictureKind kind, const uint8_t* head, size_t n) {
  switch (kind) {
    case TPictureKind::Jpeg:
      return At(head, n, 0, "\xFF\xD8", 2);  // libjpeg's start of image
    case TPictureKind::Gif:
      return At(head, n, 0, "GIF", 3);  // giflib looks no further
    case TPictureKind::Webp:
      return At(head, n, 0, "RIFF", 4) || At(head, n, 0, "VP8", 3);  // or a bare stream
    case TPictureKind::Tiff:
      return At(head, n, 0, "II", 2) || At(head, n, 0, "MM", 2);
    case TPictureKind::Heif:
      return At(head, n, 4, "ftyp", 4);
    case TPictureKind::Png:
    case TPictureKind::Bitmap:
      // These two have no looser test: the whole signature must match.
      return PictureKindOfSignature(head, n) == kind;
    default:
      return true;
  }
}

TPictureKind PictureKindToRead(TPictureKind byName, const uint8_t* head, size_t n) {
  // Returns before the bytes are looked at, so PNG data named "a.ico" stays NoBitmap.
  if (byName == TPictureKind::NoBitmap || byName == TPictureKind::Unknown) return byName;
  const TPictureKind bySignature = PictureKindOfSignature(head, n);
  return bySignature == TPictureKind::Unknown ? byName : bySignature;
}

TPictureKind PictureKindToRead(const std::string& fileName, TNameRule rule) {
  const TPictureKind byName = PictureKindOfName(fileName, rule);
  std::vector<uint8_t> head;
  ReadFileHead(fileName, kSignatureBytes, head);
  return PictureKindToRead(byName, head.data(), head.size());
}
