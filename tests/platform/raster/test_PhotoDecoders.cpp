// The photo decoders against files the formats' own tools write, compared
// pixel for pixel with those tools' own decodes: every colour model a camera,
// a phone or an image editor writes (alpha, 16-bit, palette, grey, interlaced,
// CMYK, tiles, 10-bit), laid over a coloured background where transparent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/raster/Orientation.h"
#include "platform/raster/PictureDecoder.h"
#include "support/PhotoTools.h"

namespace {

using Factory = std::unique_ptr<TPictureDecoder> (*)();

TBitmap Decode(Factory make, const std::string& path, TPixel background, bool follow = true) {
  const std::vector<uint8_t> bytes = photo::ReadAll(path);
  auto d = make();
  const TPictureHeader h =
      d->ReadHeader(bytes.data(), bytes.size(), TDecodeOptions{background, follow});
  TBitmap b;
  b.SetSizeUninitialized(h.Width, h.Height);
  d->Decode(b);
  if (follow && !h.Upright) {
    TBitmap spare;
    OrientPicture(b, h.Orientation, spare);
  }
  return b;
}

// A background that is neither black nor white, so compositing shows.
constexpr TPixel kBackground = 0xFF3366CCu;
const char* const kBackgroundName = "#3366CC";

struct FormatCase {
  const char* name;
  const char* file;
  // Writes `file` from src.png (16-bit RGBA); $IN and $OUT are the paths.
  const char* make;
  Factory decoder;
  // Decodes $OUT to something ImageMagick reads ($REF); empty: ImageMagick
  // reads $OUT itself.
  const char* reference;
  // Largest channel difference: 0 where both sides compute the same; 1 where
  // ImageMagick blends or narrows 8-bit values from 16 bits; 2 for 16-bit
  // alpha, which the decoder narrows before it blends; 3 to 4 where two YUV
  // converters round differently.
  int tolerance;
};

const FormatCase kFormats[] = {
    {"png_rgba16", "a.png", "cp $IN $OUT", MakePngDecoder, "", 2},
    {"png_rgba8", "a.png", "convert $IN -depth 8 PNG32:$OUT", MakePngDecoder, "", 1},
    {"png_rgb8", "a.png", "convert $IN -alpha off -depth 8 PNG24:$OUT", MakePngDecoder, "", 0},
    {"png_rgb16", "a.png", "convert $IN -alpha off PNG48:$OUT", MakePngDecoder, "", 1},
    {"png_palette_trns", "a.png", "convert $IN -depth 8 -colors 200 PNG8:$OUT", MakePngDecoder, "",
     0},
    {"png_grey", "a.png", "convert $IN -alpha off -colorspace Gray -depth 8 $OUT", MakePngDecoder,
     "", 0},
    {"png_grey_alpha16", "a.png", "convert $IN -colorspace Gray $OUT", MakePngDecoder, "", 2},
    {"png_grey_1bit", "a.png",
     "convert $IN -alpha off -colorspace Gray -threshold 50% -depth 1 $OUT", MakePngDecoder, "", 0},
    {"png_interlaced", "a.png", "convert $IN -depth 8 -interlace PNG PNG32:$OUT", MakePngDecoder,
     "", 1},
    {"png_interlaced16", "a.png", "convert $IN -interlace PNG $OUT", MakePngDecoder, "", 2},
    {"webp_lossless_alpha", "a.webp",
     "convert $IN -depth 8 PNG32:$OUT.png && cwebp -quiet -lossless -exact $OUT.png -o $OUT",
     MakeWebpDecoder, "dwebp -quiet $OUT -pam -o $REF", 1},
    {"webp_lossy", "a.webp",
     "convert $IN -alpha off -depth 8 PNG24:$OUT.png && cwebp -quiet -q 80 $OUT.png -o $OUT",
     MakeWebpDecoder, "dwebp -quiet $OUT -pam -o $REF", 0},
    {"webp_lossy_alpha", "a.webp",
     "convert $IN -depth 8 PNG32:$OUT.png && cwebp -quiet -q 80 $OUT.png -o $OUT", MakeWebpDecoder,
     "dwebp -quiet $OUT -pam -o $REF", 1},
    {"gif", "a.gif", "convert $IN -alpha off $OUT", MakeGifDecoder, "", 0},
    {"gif_transparent_interlaced", "a.gif",
     "convert $IN -channel A -threshold 50% +channel -interlace GIF $OUT", MakeGifDecoder, "", 0},
    {"tiff_rgb_lzw", "a.tif", "convert $IN -alpha off -depth 8 -compress lzw $OUT", MakeTiffDecoder,
     "", 0},
    {"tiff_rgba_unassociated", "a.tif", "convert $IN -depth 8 -define tiff:alpha=unassociated $OUT",
     MakeTiffDecoder, "", 1},
    {"tiff_rgba_associated16", "a.tif", "convert $IN -define tiff:alpha=associated $OUT",
     MakeTiffDecoder, "", 2},
    {"tiff_rgb16_zip", "a.tif", "convert $IN -alpha off -compress zip $OUT", MakeTiffDecoder, "",
     1},
    {"tiff_grey", "a.tif", "convert $IN -alpha off -colorspace Gray -depth 8 $OUT", MakeTiffDecoder,
     "", 0},
    {"tiff_palette", "a.tif", "convert $IN -alpha off -depth 8 -type Palette $OUT", MakeTiffDecoder,
     "", 1},
    {"tiff_cmyk", "a.tif", "convert $IN -alpha off -depth 8 -colorspace CMYK $OUT", MakeTiffDecoder,
     "", 1},
    {"tiff_tiled_planar", "a.tif",
     "convert $IN -alpha off -depth 8 -define tiff:tile-geometry=32x32 -interlace Plane $OUT",
     MakeTiffDecoder, "", 0},
    {"heic", "a.heic",
     "convert $IN -alpha off -depth 8 PNG24:$OUT.png && heif-enc -q 90 $OUT.png -o $OUT",
     MakeHeifDecoder, "heif-convert $OUT $REF.png && mv $REF.png $REF", 0},
    {"heic_10bit_alpha", "a.heic", "heif-enc -b 10 -q 90 $IN -o $OUT", MakeHeifDecoder,
     "heif-convert $OUT $REF.png && mv $REF.png $REF", 3},
    {"avif", "a.avif", "avifenc -s 10 $IN $OUT", MakeHeifDecoder,
     "avifdec -d 8 $OUT $REF.png && mv $REF.png $REF", 4},
    {"avif_10bit", "a.avif", "avifenc -s 10 -d 10 $IN $OUT", MakeHeifDecoder,
     "avifdec -d 8 $OUT $REF.png && mv $REF.png $REF", 4},
};

std::string Expand(std::string s, const std::string& in, const std::string& out,
                   const std::string& ref) {
  for (auto [key, value] :
       {std::pair<std::string, std::string>{"$IN", in}, {"$OUT", out}, {"$REF", ref}}) {
    for (size_t at; (at = s.find(key)) != std::string::npos;)
      s.replace(at, key.size(), "'" + value + "'");
  }
  return s;
}

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class PhotoFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PhotoFormats, DecodeAsTheFormatsOwnToolsDo) {
  const FormatCase& c = GetParam();
  photo::TempDir dir;
  // Odd sizes, so rows of every filter, tile and interlace pass are partial.
  photo::WriteSource(dir / "src.pam", 67, 45);
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "src.pam") + "' '" + (dir / "src.png") + "'"));
  const std::string out = dir / c.file, ref = dir / "ref";
  ASSERT_TRUE(photo::Sh(Expand(c.make, dir / "src.png", out, ref)));
  std::string decodedByTool = out;
  if (*c.reference) {
    ASSERT_TRUE(photo::Sh(Expand(c.reference, dir / "src.png", out, ref)));
    decodedByTool = ref;
  }
  const std::vector<uint8_t> expected = photo::ReferenceRgb(decodedByTool, kBackgroundName);
  TBitmap got;
  try {
    got = Decode(c.decoder, out, kBackground);
  } catch (const EKorvani& e) {
    FAIL() << e.what();
  }
  EXPECT_EQ(got.Width(), 67);
  EXPECT_EQ(got.Height(), 45);
  EXPECT_LE(photo::MaxDifference(got, expected), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(All, PhotoFormats, ::testing::ValuesIn(kFormats),
                         [](const auto& param) { return std::string(param.param.name); });

// A first frame that does not start at the canvas origin: a GIF frame placed
// on a larger logical screen, and an animated WebP whose first frame is
// smaller than its canvas. The frame lands at its offset, column for column,
// and the rest of the canvas is the background.
TEST(PhotoFrames, FirstFrameLiesAtItsOffsetOnTheCanvas) {
  const struct {
    const char* name;
    const char* file;
    // From $IN (a 14 x 9 frame, 8-bit RGB) writes $OUT: a 40 x 30 canvas with
    // the frame at +6+2 (WebP offsets are even).
    const char* make;
    Factory decoder;
    // Lays the frame as $OUT holds it over the background, as ImageMagick
    // sees it: GIF colours are the palette's, WebP lossless the source's.
    const char* reference;
  } kCases[] = {
      {"gif", "a.gif", "convert $IN -page 40x30+6+2 $OUT", MakeGifDecoder,
       "convert $OUT -background '#3366CC' -flatten $REF"},
      {"webp", "a.webp",
       "cwebp -quiet -lossless -exact $IN -o $OUT.1 && convert -size 40x30 xc:black $OUT.png && "
       "cwebp -quiet -lossless $OUT.png -o $OUT.2 && "
       "webpmux -frame $OUT.1 +100+6+2 -frame $OUT.2 +100+0+0 -o $OUT",
       MakeWebpDecoder,
       "convert -size 40x30 xc:'#3366CC' $IN -geometry +6+2 -composite PNG24:$REF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    photo::TempDir dir;
    photo::WriteSource(dir / "src.pam", 14, 9);
    ASSERT_TRUE(photo::Sh("convert '" + (dir / "src.pam") + "' -alpha off -depth 8 PNG24:'" +
                          (dir / "f.png") + "'"));
    const std::string out = dir / c.file, ref = dir / "ref.png";
    ASSERT_TRUE(photo::Sh(Expand(c.make, dir / "f.png", out, ref)));
    ASSERT_TRUE(photo::Sh(Expand(c.reference, dir / "f.png", out, ref)));
    TBitmap got;
    try {
      got = Decode(c.decoder, out, kBackground);
    } catch (const EKorvani& e) {
      FAIL() << e.what();
    }
    ASSERT_EQ(got.Width(), 40);
    ASSERT_EQ(got.Height(), 30);
    EXPECT_EQ(photo::MaxDifference(got, photo::ReferenceRgb(ref, kBackgroundName)), 0);
    EXPECT_EQ(got.Pixel(5, 2), kBackground);
    EXPECT_EQ(got.Pixel(20, 2), kBackground);
    EXPECT_EQ(got.Pixel(6, 11), kBackground);
  }
}

// libheif is opened when the first HEIF picture is read. Where it is missing,
// or lacks a function the decoder calls, a HEIF picture fails in the
// decoders' words before anything is decoded, and never calls through a
// function that is not there.
TEST(HeifLibrary, MissingOrIncompleteFailsInWords) {
  photo::TempDir dir;
  photo::WriteSource(dir / "src.pam", 16, 16);
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "src.pam") + "' '" + (dir / "src.png") +
                        "' && heif-enc -q 50 '" + (dir / "src.png") + "' -o '" + (dir / "a.heic") +
                        "'"));
  const std::vector<uint8_t> bytes = photo::ReadAll(dir / "a.heic");
  const struct {
    const char* library;
    const char* words;
  } kCases[] = {
      {"libheif-not-here.so.1",
       "HEIF error: libheif is not installed: libheif-not-here.so.1: cannot open shared object"},
      // A library every machine with libheif has, without its functions.
      {"libz.so.1", "HEIF error: libheif is too old: "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.library);
    auto d = MakeHeifDecoderFrom(c.library);
    try {
      d->ReadHeader(bytes.data(), bytes.size(), TDecodeOptions{});
      ADD_FAILURE() << "no error";
    } catch (const EKorvani& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith(c.words));
    }
  }
  EXPECT_EQ(Decode(MakeHeifDecoder, dir / "a.heic", kBackground).Width(), 16);
}

}  // namespace
