// Which reader a picture file goes to. The name decides first, by one of the
// three rules the program has for it; then the file's first bytes: a file
// that starts with the signature of a kind the show decodes is read as that
// kind whatever its name says (a PNG saved as photo.jpg shows). A file that
// is no kind we read keeps the reader its name picks, and so that reader's
// error words ("JPEG error #53" for a text file named .jpg).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TPictureKind {
  Bitmap,
  Jpeg,
  Png,
  Webp,
  Gif,
  Tiff,
  Heif,
  NoBitmap,  // icon or metafile: a picture the surfaces hold but cannot draw
  Unknown,   // no reader: the surface loader's "Unknown picture file extension"
};

enum class TNameRule {
  // The show's pictures, by the suffix without regard to case: ".bmp" the
  // bitmap loader; ".png", ".webp", ".gif", ".tif"/".tiff",
  // ".heic"/".heif"/".avif" their decoders; every other name JPEG.
  Show,
  // A surface's own loader, by the extension after the last dot: "bmp" a
  // bitmap, "jpg"/"jpeg" a JPEG, "ico"/"emf"/"wmf" NoBitmap, others Unknown.
  Surface,
  // A background or preview picture: ".jpg" anywhere in the name is a JPEG
  // decoded to a bitmap; every other name goes to the surface loader, as
  // Surface says, but a JPEG it gives (".jpeg") holds no bitmap: NoBitmap.
  Background,
};

TPictureKind PictureKindOfName(const std::string& fileName, TNameRule rule);
// What follows the last dot of the name's last part; empty when none does.
std::string_view ExtensionOf(std::string_view fileName);
// The show's rule.
inline TPictureKind PictureKindOf(const std::string& fileName) {
  return PictureKindOfName(fileName, TNameRule::Show);
}

// The first bytes the signatures are read from; fewer do for a short file.
inline constexpr size_t kSignatureBytes = 32;

// The decoded kind whose signature `head` starts with; Unknown for none.
TPictureKind PictureKindOfSignature(const uint8_t* head, size_t n);
// Whether `head` starts at all like a file of `kind` (looser than the
// signature: what its reader checks before anything else). A file that does
// not can be refused from its first bytes alone, in its reader's words.
bool StartsLike(TPictureKind kind, const uint8_t* head, size_t n);
// The kind to read a file as: the signature's where the name sends it to a
// decoder and the signature names one; otherwise the name's.
TPictureKind PictureKindToRead(TPictureKind byName, const uint8_t* head, size_t n);
// The same for a file, from its first bytes; the name's kind when it cannot
// be read.
TPictureKind PictureKindToRead(const std::string& fileName, TNameRule rule);
