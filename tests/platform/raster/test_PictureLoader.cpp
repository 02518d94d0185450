// The show's way of loading a picture: the decoder each suffix names (every
// other name still the JPEG decoder's), the file named in every error, the
// previous picture kept when a new kind fails and given up as always when a
// JPEG fails after its header, JPEG orientation as exiftool writes it and
// ImageMagick turns it, and HEIF transforms as libheif applies them, or
// neither at all when the show is told not to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/raster/Copy.h"
#include "platform/raster/Fit.h"
#include "platform/raster/PictureLoader.h"
#include "platform/raster/SmoothScale.h"
#include "support/HeifBoxes.h"
#include "support/PhotoTools.h"

namespace {

constexpr TPixel kOld = 0xFF010203u;

TEST(PictureLoader, EachNameRuleChoosesItsReaderWithoutRegardToCase) {
  using K = TPictureKind;
  const struct {
    const char* name;
    K show, surface, background;
  } kTable[] = {
      {"a.bmp", K::Bitmap, K::Bitmap, K::Bitmap},
      {"A.BMP", K::Bitmap, K::Bitmap, K::Bitmap},
      {"a.png", K::Png, K::Unknown, K::Unknown},
      {"a.PnG", K::Png, K::Unknown, K::Unknown},
      {"a.webp", K::Webp, K::Unknown, K::Unknown},
      {"a.gif", K::Gif, K::Unknown, K::Unknown},
      {"a.tif", K::Tiff, K::Unknown, K::Unknown},
      {"a.TIFF", K::Tiff, K::Unknown, K::Unknown},
      {"a.heic", K::Heif, K::Unknown, K::Unknown},
      {"a.HEIF", K::Heif, K::Unknown, K::Unknown},
      {"a.avif", K::Heif, K::Unknown, K::Unknown},
      {"a.jpg", K::Jpeg, K::Jpeg, K::Jpeg},
      {"a.JPG", K::Jpeg, K::Jpeg, K::Jpeg},
      {"a.jpeg", K::Jpeg, K::Jpeg, K::NoBitmap},
      {"a.ico", K::Jpeg, K::NoBitmap, K::NoBitmap},
      {"a.WMF", K::Jpeg, K::NoBitmap, K::NoBitmap},
      {"a", K::Jpeg, K::Unknown, K::Unknown},
      {"a.png.txt", K::Jpeg, K::Unknown, K::Unknown},
      {"a.bmp.jpg", K::Jpeg, K::Jpeg, K::Jpeg},
      {"a.jpg.bmp", K::Bitmap, K::Bitmap, K::Jpeg},
      {"png", K::Jpeg, K::Unknown, K::Unknown},
      {"dir.png/a", K::Jpeg, K::Unknown, K::Unknown},
      {"dir.jpg/a.bmp", K::Bitmap, K::Bitmap, K::Jpeg},
  };
  for (const auto& row : kTable) {
    EXPECT_EQ(PictureKindOf(row.name), row.show) << row.name;
    EXPECT_EQ(PictureKindOfName(row.name, TNameRule::Surface), row.surface) << row.name;
    EXPECT_EQ(PictureKindOfName(row.name, TNameRule::Background), row.background) << row.name;
  }
}

TEST(PictureLoader, SignaturesOfTheKindsReadOverruleTheNameThatSendsToADecoder) {
  using K = TPictureKind;
  const struct {
    std::string head;
    K kind;
  } kHeads[] = {
      {"\x89PNG\r\n\x1A\n....", K::Png},
      {"\xFF\xD8\xFF\xE0", K::Jpeg},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), K::Webp},
      {"GIF89a", K::Gif},
      {"GIF87a", K::Gif},
      {std::string("II*\0", 4), K::Tiff},
      {std::string("MM\0*", 4), K::Tiff},
      {std::string("\0\0\0\x18"
                   "ftypheic\0\0\0\0mif1heic",
                   24),
       K::Heif},
      {std::string("\0\0\0\x1C"
                   "ftypmif1\0\0\0\0mif1avifmiaf",
                   28),
       K::Heif},
      {"BM\x36\0", K::Bitmap},
      // Not ours: a video's brand, a bare JPEG start, text, a cut signature.
      {std::string("\0\0\0\x18"
                   "ftypisom\0\0\0\0isomiso2",
                   24),
       K::Unknown},
      {"\xFF\xD8\0", K::Unknown},
      {"not a picture", K::Unknown},
      {"\x89PNG", K::Unknown},
      {"", K::Unknown},
  };
  for (const auto& h : kHeads) {
    const auto* p = reinterpret_cast<const uint8_t*>(h.head.data());
    EXPECT_EQ(PictureKindOfSignature(p, h.head.size()), h.kind) << h.head;
    // A name that sends the file to a decoder gives way to the signature;
    // one that sends it to no decoder (an icon, an unknown extension) does not.
    const K jpegByName = PictureKindToRead(K::Jpeg, p, h.head.size());
    EXPECT_EQ(jpegByName, h.kind == K::Unknown ? K::Jpeg : h.kind) << h.head;
    EXPECT_EQ(PictureKindToRead(K::NoBitmap, p, h.head.size()), K::NoBitmap) << h.head;
    EXPECT_EQ(PictureKindToRead(K::Unknown, p, h.head.size()), K::Unknown) << h.head;
  }
}

TEST(PictureLoader, AFileOfOneKindUnderTheNameOfAnotherShowsAsItsOwnKind) {
  photo::TempDir dir;
  const std::string src = dir / "src.png";
  ASSERT_TRUE(
      photo::Sh("cd '" + dir.Path() +
                "' && convert -size 37x23 gradient:red-blue -depth 8 src.png"
                " && convert src.png -quality 95 src.jpg && cwebp -quiet -lossless"
                " src.png -o src.webp && convert src.png src.gif && convert src.png"
                " src.tif && convert src.png -type TrueColor BMP3:src.bmp && heif-enc -q 90 src.png"
                " -o src.heic >/dev/null"));
  const struct {
    const char* source;
    const char* savedAs;
  } kCases[] = {
      {"src.png", "photo.jpg"}, {"src.jpg", "photo.png"},  {"src.webp", "photo.jpg"},
      {"src.gif", "photo.JPG"}, {"src.tif", "photo.gif"},  {"src.jpg", "photo.bmp"},
      {"src.bmp", "photo.jpg"}, {"src.heic", "photo.jpg"}, {"src.png", "photo.heic"},
      {"src.jpg", "photo"},
  };
  for (const auto& c : kCases) {
    const std::string what = std::string(c.source) + " saved as " + c.savedAs;
    ASSERT_TRUE(photo::Sh("cp '" + (dir / c.source) + "' '" + (dir / c.savedAs) + "'"));
    TBitmap own, mislabelled, spare;
    try {
      LoadShowPicture(dir / c.source, TShowLoadOptions{}, own, spare);
      LoadShowPicture(dir / c.savedAs, TShowLoadOptions{}, mislabelled, spare);
    } catch (const EKorvani& e) {
      ADD_FAILURE() << what << ": " << e.what();
      continue;
    }
    ASSERT_EQ(mislabelled.Width(), 37) << what;
    ASSERT_EQ(mislabelled.Height(), 23) << what;
    bool same = true;
    for (int32_t y = 0; y < 23; ++y)
      for (int32_t x = 0; x < 37; ++x) same = same && own.Pixel(x, y) == mislabelled.Pixel(x, y);
    EXPECT_TRUE(same) << what;
  }
}

TEST(PictureLoader, FailuresNameTheFileAndKeepThePreviousPicture) {
  photo::TempDir dir;
  ASSERT_TRUE(photo::Sh("convert -size 8x6 gradient:red-blue '" + (dir / "good.png") + "'"));
  ASSERT_TRUE(photo::Sh("printf 'not a picture' > '" + (dir / "text.jpg") + "'"));
  ASSERT_TRUE(photo::Sh("printf 'BM, but no bitmap' > '" + (dir / "text.png") + "'"));
  ASSERT_TRUE(photo::Sh("head -c 60 '" + (dir / "good.png") + "' > '" + (dir / "cut.png") + "'"));
  ASSERT_TRUE(photo::Sh("printf 'not a picture' > '" + (dir / "text.webp") + "'"));
  const struct {
    std::string file;
    const char* start;  // of the message, which then names the file
  } kCases[] = {
      {dir / "text.jpg", "JPEG error #53"},  // as the show has always said
      {dir / "text.png", "Bitmap image is not valid"},
      {dir / "cut.png", "PNG error: "},
      {dir / "text.webp", "WebP error: "},
      {dir / "missing.tif", "TIFF error: the file cannot be read"},
  };
  for (const auto& c : kCases) {
    TBitmap picture(3, 2, kOld), spare;
    try {
      LoadShowPicture(c.file, TShowLoadOptions{}, picture, spare);
      ADD_FAILURE() << c.file << " loaded";
    } catch (const EPictureGivenUp& e) {
      ADD_FAILURE() << c.file << " gave the picture up: " << e.what();
    } catch (const EKorvani& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(c.start, 0), 0u) << m;
      EXPECT_NE(m.find(": " + c.file), std::string::npos) << m;
    }
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Pixel(2, 1), kOld) << c.file;
  }
}

TEST(PictureLoader, AJpegFailingAfterItsHeaderLeavesWhiteAsItAlwaysHas) {
  photo::TempDir dir;
  ASSERT_TRUE(
      photo::Sh("convert -size 64x48 gradient:red-blue -interlace JPEG '" + (dir / "a.jpg") + "'"));
  std::vector<uint8_t> bytes = photo::ReadAll(dir / "a.jpg");
  // The header reads well; the second scan names a component there is not.
  const std::string s(bytes.begin(), bytes.end());
  const size_t second = s.find("\xFF\xDA", s.find("\xFF\xDA") + 2);
  ASSERT_NE(second, std::string::npos);
  bytes[second + 5] = 0x77;
  {
    std::FILE* f = std::fopen((dir / "b.jpg").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  TBitmap picture(3, 2, kOld), spare;
  try {
    LoadShowPicture(dir / "b.jpg", TShowLoadOptions{}, picture, spare);
    ADD_FAILURE() << "the noise decoded";
  } catch (const EPictureGivenUp& e) {
    EXPECT_EQ(std::string(e.what()).rfind("JPEG error #", 0), 0u);
    ASSERT_EQ(picture.Width(), 64);
    EXPECT_EQ(picture.Pixel(10, 10), 0xFFFFFFFFu);
  }
}

TEST(PictureLoader, TransparentPixelsShowTheBackgroundColour) {
  photo::TempDir dir;
  ASSERT_TRUE(photo::Sh("convert -size 4x4 xc:none '" + (dir / "clear.png") + "'"));
  TBitmap picture, spare;
  LoadShowPicture(dir / "clear.png", TShowLoadOptions{0x00336699, true}, picture, spare);
  EXPECT_EQ(picture.Pixel(1, 1), ColorToPixel(0x00336699));
}

TEST(PictureLoader, JpegOrientationAsExiftoolWritesItAndImageMagickTurnsIt) {
  photo::TempDir dir;
  photo::WriteSource(dir / "src.pam", 37, 23);
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "src.pam") + "' -alpha off -quality 95 '" +
                        (dir / "src.jpg") + "'"));
  TBitmap stored, spare;
  LoadShowPicture(dir / "src.jpg", TShowLoadOptions{}, stored, spare);
  for (int n = 1; n <= 8; ++n) {
    const std::string tagged = dir / ("o" + std::to_string(n) + ".jpg");
    ASSERT_TRUE(photo::Sh("cp '" + (dir / "src.jpg") + "' '" + tagged +
                          "' && exiftool -q -overwrite_original -Orientation#=" +
                          std::to_string(n) + " '" + tagged + "'"));
    TBitmap upright(2, 2), spare2;
    LoadShowPicture(tagged, TShowLoadOptions{}, upright, spare2);
    EXPECT_EQ(photo::MaxDifference(upright, photo::ReferenceRgb(tagged, "#000000", "-auto-orient")),
              0)
        << "orientation " << n;
    // Told not to follow it, the show draws the rows as stored.
    TBitmap asStored, spare3;
    LoadShowPicture(tagged, TShowLoadOptions{clBlack, false}, asStored, spare3);
    ASSERT_EQ(asStored.Width(), stored.Width()) << n;
    EXPECT_TRUE(std::equal(asStored.Bits(), asStored.Bits() + 37 * 23, stored.Bits())) << n;
  }
}

// A HEIC made by heif-enc (which writes no transforms) given them by editing
// its boxes, and AVIFs that avifenc writes with them, one also cropped (a
// clean aperture); each shown turned as libheif turns it and as the tool's
// own decode of the stored rows cropped and turned by ImageMagick, or as
// stored when the show is told not to follow them, but cropped all the same.
TEST(PictureLoader, HeifTransformsAsLibheifAppliesThemOrNotAtAll) {
  photo::TempDir dir;
  photo::WriteSource(dir / "src.pam", 37, 23);
  const std::string src = dir / "src.png";
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "src.pam") + "' -alpha off -depth 8 PNG24:'" + src +
                        "' && heif-enc -q 90 '" + src + "' -o '" + (dir / "plain.heic") + "'"));
  const std::vector<uint8_t> plainHeic = photo::ReadAll(dir / "plain.heic");
  const struct {
    const char* name;
    std::vector<heifbox::Bytes> boxes;  // for the HEIC, in the order applied
    const char* avifenc;                // the same for the AVIF
    const char* turn;                   // ImageMagick's, clockwise
    bool swapsSides;
  } kCases[] = {
      {"irot 90", {heifbox::Rotation(1)}, "--irot 1", "-rotate 270", true},
      {"irot 180", {heifbox::Rotation(2)}, "--irot 2", "-rotate 180", false},
      {"irot 270", {heifbox::Rotation(3)}, "--irot 3", "-rotate 90", true},
      {"imir top and bottom", {heifbox::Mirror(0)}, "--imir 0", "-flip", false},
      {"imir left and right", {heifbox::Mirror(1)}, "--imir 1", "-flop", false},
      {"irot 90 then imir",
       {heifbox::Rotation(1), heifbox::Mirror(0)},
       "--irot 1 --imir 0",
       "-rotate 270 -flip",
       true},
  };
  for (const auto& c : kCases) {
    const std::string heic = dir / "t.heic", avif = dir / "t.avif";
    {
      const heifbox::Bytes edited = heifbox::WithPrimaryProperties(plainHeic, c.boxes);
      std::FILE* f = std::fopen(heic.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(edited.data(), 1, edited.size(), f);
      std::fclose(f);
    }
    const std::string cropped = dir / "c.avif";
    ASSERT_TRUE(photo::Sh("heif-convert '" + (dir / "plain.heic") + "' '" + (dir / "heic.png") +
                          "' && avifenc -s 10 " + c.avifenc + " '" + src + "' '" + avif +
                          "' && avifdec -d 8 '" + avif + "' '" + (dir / "avif.png") +
                          "' && avifenc -s 10 --crop 4,2,30,18 " + c.avifenc + " '" + src + "' '" +
                          cropped + "' && avifdec -d 8 '" + cropped + "' '" + (dir / "c.png") +
                          "'"));
    const struct {
      std::string file, storedByTool;
      const char* crop;  // ImageMagick's, as the file's clean aperture
      int width, height;
      int tolerance;  // as in the format tests: two YUV converters for AVIF
    } kFiles[] = {{heic, dir / "heic.png", "", 37, 23, 0},
                  {avif, dir / "avif.png", "", 37, 23, 4},
                  {cropped, dir / "c.png", "-crop 30x18+4+2 +repage", 30, 18, 4}};
    for (const auto& f : kFiles) {
      const std::string what = std::string(c.name) + " " + f.file;
      TBitmap turned(2, 2), asStored(2, 2), spare;
      try {
        LoadShowPicture(f.file, TShowLoadOptions{}, turned, spare);
        LoadShowPicture(f.file, TShowLoadOptions{clBlack, false}, asStored, spare);
      } catch (const EKorvani& e) {
        ADD_FAILURE() << what << ": " << e.what();
        continue;
      }
      EXPECT_EQ(turned.Width(), c.swapsSides ? f.height : f.width) << what;
      EXPECT_EQ(turned.Height(), c.swapsSides ? f.width : f.height) << what;
      EXPECT_LE(
          photo::MaxDifference(turned, photo::ReferenceRgb(f.storedByTool, "#000000",
                                                           f.crop + std::string(" ") + c.turn)),
          f.tolerance)
          << what;
      EXPECT_EQ(asStored.Width(), f.width) << what;
      EXPECT_EQ(asStored.Height(), f.height) << what;
      EXPECT_LE(
          photo::MaxDifference(asStored, photo::ReferenceRgb(f.storedByTool, "#000000", f.crop)),
          f.tolerance)
          << what;
    }
  }
}

// Transforms libheif's own decode applies where the plain path failed: a
// 10- or 12-bit AVIF with a mirror (libheif mirrors 8-bit samples only),
// mirrors with rotations and crops at odd sizes, and a HEIC whose transforms
// come before its size property. Each shows upright and cropped, or cropped
// alone with FollowOrientation off.
TEST(PictureLoader, DeepMirroredAvifAndTransformsBeforeTheSizeShowAsLibheifTurnsThem) {
  photo::TempDir dir;
  photo::WriteSource(dir / "src.pam", 37, 23);
  const std::string src = dir / "src.png";
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "src.pam") + "' -alpha off -depth 8 PNG24:'" + src +
                        "' && heif-enc -q 90 '" + src + "' -o '" + (dir / "plain.heic") +
                        "' && heif-convert '" + (dir / "plain.heic") + "' '" + (dir / "heic.png") +
                        "'"));
  const heifbox::Bytes plainHeic = photo::ReadAll(dir / "plain.heic");
  const struct {
    const char* avifenc;  // or, for a HEIC, empty
    int depth;
    std::vector<heifbox::Bytes> before;  // the HEIC's transforms, before its size
    const char* crop;                    // ImageMagick's, as the clean aperture
    const char* turn;                    // ImageMagick's, clockwise
    int width, height;                   // as stored, cropped
    bool swapsSides;
  } kCases[] = {
      {"--imir 0", 10, {}, "", "-flip", 37, 23, false},
      {"--imir 1", 12, {}, "", "-flop", 37, 23, false},
      {"--irot 1 --imir 0", 10, {}, "", "-rotate 270 -flip", 37, 23, true},
      {"--crop 3,1,31,19 --irot 3 --imir 1",
       10,
       {},
       "-crop 31x19+3+1 +repage",
       "-rotate 90 -flop",
       31,
       19,
       true},
      {"--crop 1,2,33,19 --irot 2 --imir 0",
       12,
       {},
       "-crop 33x19+1+2 +repage",
       "-rotate 180 -flip",
       33,
       19,
       false},
      {"", 8, {heifbox::Rotation(1)}, "", "-rotate 270", 37, 23, true},
      {"", 8, {heifbox::Rotation(3), heifbox::Mirror(1)}, "", "-rotate 90 -flop", 37, 23, true},
  };
  for (const auto& c : kCases) {
    const bool heic = c.before.size() > 0;
    const std::string what = heic ? "HEIC, transforms before its size"
                                  : std::string(c.avifenc) + " at " + std::to_string(c.depth);
    const std::string file = dir / (heic ? "t.heic" : "t.avif");
    const std::string stored = heic ? dir / "heic.png" : dir / "avif.png";
    if (heic) {
      const heifbox::Bytes edited = heifbox::WithPrimaryProperties(plainHeic, c.before, true);
      std::FILE* f = std::fopen(file.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(edited.data(), 1, edited.size(), f);
      std::fclose(f);
    } else {
      ASSERT_TRUE(photo::Sh("avifenc -s 10 -d " + std::to_string(c.depth) + " " + c.avifenc + " '" +
                            src + "' '" + file + "' && avifdec -d 8 '" + file + "' '" + stored +
                            "'"));
    }
    TBitmap turned(2, 2), asStored(2, 2), spare;
    try {
      LoadShowPicture(file, TShowLoadOptions{}, turned, spare);
      LoadShowPicture(file, TShowLoadOptions{clBlack, false}, asStored, spare);
    } catch (const EKorvani& e) {
      ADD_FAILURE() << what << ": " << e.what();
      continue;
    }
    EXPECT_EQ(turned.Width(), c.swapsSides ? c.height : c.width) << what;
    EXPECT_EQ(turned.Height(), c.swapsSides ? c.width : c.height) << what;
    const int tolerance = heic ? 0 : 4;  // two YUV converters for AVIF
    EXPECT_LE(photo::MaxDifference(turned, photo::ReferenceRgb(stored, "#000000",
                                                               c.crop + std::string(" ") + c.turn)),
              tolerance)
        << what;
    EXPECT_EQ(asStored.Width(), c.width) << what;
    EXPECT_EQ(asStored.Height(), c.height) << what;
    EXPECT_LE(photo::MaxDifference(asStored, photo::ReferenceRgb(stored, "#000000", c.crop)),
              tolerance)
        << what;
  }
}

}  // namespace

namespace {

// The composing of old, read literally: the whole picture at its own size,
// mirrored when asked, stretched by nearest pixel into its fitted place.
TBitmap FittedTheOldWay(const std::string& file, int32_t sw, int32_t sh, bool mirrored) {
  TBitmap own, spare;
  LoadShowPicture(file, TShowLoadOptions{}, own, spare);
  if (mirrored)
    CopyRect(own, TRect{0, 0, own.Width(), own.Height()}, own,
             TRect{own.Width(), 0, 0, own.Height()});
  const TRect r = FitPlacement(sw, sh, own.Width(), own.Height());
  TBitmap out(r.Right - r.Left, r.Bottom - r.Top);
  CopyRect(out, TRect{0, 0, out.Width(), out.Height()}, own,
           TRect{0, 0, own.Width(), own.Height()});
  return out;
}

// What the composing makes of a picture as held: its fit, stretched by
// nearest pixel or filtered (a picture of that size already is copied).
TBitmap Composed(const TBitmap& held, int32_t sw, int32_t sh, bool smooth) {
  const TRect r = FitPlacement(sw, sh, held.Width(), held.Height());
  TBitmap out(r.Right - r.Left, r.Bottom - r.Top);
  const TRect all{0, 0, out.Width(), out.Height()};
  if (smooth && (out.Width() != held.Width() || out.Height() != held.Height()))
    SmoothScale(out, all, held);
  else
    CopyRect(out, all, held, TRect{0, 0, held.Width(), held.Height()});
  return out;
}

}  // namespace

// A load for a fitted show holds a picture larger than the screen at the
// size it is composed at, and a smaller one at its own size. Composed, by
// nearest pixel it gives the very pixels of stretching the whole picture
// (mirrored afterwards or not, on sizes whose cells tie); filtered, a JPEG
// (turned on its side too) and a WebP decoded smaller first come close to
// the filtered scale of the whole decode.
TEST(PictureLoader, FittedLoadsHoldThePictureAtItsComposedSize) {
  photo::TempDir dir;
  // Photo-like: soft clouds of colour (a fine pattern tells two good filters
  // apart more than it tells a good one from a bad one).
  ASSERT_TRUE(
      photo::Sh("convert -size 1201x800 -seed 3 plasma:fractal '" + (dir / "src.pam") + "'"));
  ASSERT_TRUE(photo::Sh(
      "convert '" + (dir / "src.pam") + "' -alpha off -quality 95 '" + (dir / "a.jpg") +
      "' && cp '" + (dir / "a.jpg") + "' '" + (dir / "turned.jpg") +
      "' && exiftool -q -overwrite_original -Orientation#=6 '" + (dir / "turned.jpg") +
      "' && convert '" + (dir / "src.pam") + "' -alpha off '" + (dir / "a.bmp") + "' && convert '" +
      (dir / "src.pam") + "' -alpha off -depth 8 PNG24:'" + (dir / "a.png") +
      "' && cwebp -quiet -q 90 '" + (dir / "a.png") + "' -o '" + (dir / "a.webp") + "'"));
  const struct {
    int32_t sw, sh;
  } kScreens[] = {{600, 400}, {1024, 768}, {2400, 1600}, {301, 1000}};
  for (const char* name : {"a.jpg", "turned.jpg", "a.bmp", "a.webp"}) {
    TBitmap own, ownSpare;
    LoadShowPicture(dir / name, TShowLoadOptions{}, own, ownSpare);
    for (const auto& s : kScreens) {
      SCOPED_TRACE(std::string(name) + " on " + std::to_string(s.sw) + "x" + std::to_string(s.sh));
      for (const bool mirrored : {false, true}) {
        TShowLoadOptions o;
        o.FitWidth = s.sw;
        o.FitHeight = s.sh;
        o.Mirrored = mirrored;
        TBitmap got(3, 3), spare;
        LoadShowPicture(dir / name, o, got, spare);
        if (mirrored)
          CopyRect(got, TRect{0, 0, got.Width(), got.Height()}, got,
                   TRect{got.Width(), 0, 0, got.Height()});
        const TBitmap expected = FittedTheOldWay(dir / name, s.sw, s.sh, mirrored);
        const bool enlarged =
            int64_t{expected.Width()} * expected.Height() > int64_t{own.Width()} * own.Height();
        EXPECT_EQ(got.Width(), enlarged ? own.Width() : expected.Width());
        EXPECT_EQ(got.Height(), enlarged ? own.Height() : expected.Height());
        const TBitmap composed = Composed(got, s.sw, s.sh, false);
        ASSERT_EQ(composed.Width(), expected.Width());
        ASSERT_EQ(composed.Height(), expected.Height());
        EXPECT_TRUE(std::equal(composed.Bits(),
                               composed.Bits() + size_t(composed.Width()) * composed.Height(),
                               expected.Bits()))
            << "mirrored " << mirrored;
      }
      TShowLoadOptions smooth;
      smooth.FitWidth = s.sw;
      smooth.FitHeight = s.sh;
      smooth.Smooth = true;
      TBitmap got, spare;
      LoadShowPicture(dir / name, smooth, got, spare);
      const TRect r = FitPlacement(s.sw, s.sh, own.Width(), own.Height());
      TBitmap expected(r.Right - r.Left, r.Bottom - r.Top);
      SmoothScale(expected, TRect{0, 0, expected.Width(), expected.Height()}, own);
      const TBitmap composed = Composed(got, s.sw, s.sh, true);
      ASSERT_EQ(composed.Width(), expected.Width());
      ASSERT_EQ(composed.Height(), expected.Height());
      std::vector<uint8_t> rgb;
      for (size_t i = 0; i < size_t(expected.Width()) * expected.Height(); ++i)
        for (int c = 16; c >= 0; c -= 8) rgb.push_back(uint8_t(expected.Bits()[i] >> c));
      // The smaller decode's own filter differs a little from ours.
      EXPECT_GE(photo::Psnr(composed, rgb), 38.0);
    }
  }
}
