// Turning pictures upright: the eight orientations as a table of what a 3 x 2
// picture becomes, the quarter turns on sizes that leave partial tiles, and
// the tags as the formats' own tools write them (TIFF's own field, PNG's
// eXIf and WebP's EXIF chunk from exiftool), each turned as ImageMagick's
// auto-orient turns it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/raster/Copy.h"
#include "platform/raster/Orientation.h"
#include "platform/raster/PictureDecoder.h"
#include "support/PhotoTools.h"

namespace {

TBitmap Picture(int32_t w, int32_t h, const std::vector<TPixel>& pixels) {
  TBitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, pixels[static_cast<size_t>(y * w + x)]);
  return b;
}

std::string Letters(const TBitmap& b) {
  std::string s;
  for (int32_t y = 0; y < b.Height(); ++y) {
    if (y) s += '/';
    for (int32_t x = 0; x < b.Width(); ++x) s += static_cast<char>(b.Pixel(x, y) & 0xFF);
  }
  return s;
}

TEST(Orientation, EveryTagTurnsTheStoredRowsUpright) {
  // Stored as a camera wrote it: ABC over DEF.
  const TBitmap stored = Picture(3, 2, {'A', 'B', 'C', 'D', 'E', 'F'});
  const struct {
    TOrientation o;
    const char* upright;
  } kTable[] = {
      {TOrientation::Normal, "ABC/DEF"},      {TOrientation::MirrorHorizontal, "CBA/FED"},
      {TOrientation::Rotate180, "FED/CBA"},   {TOrientation::MirrorVertical, "DEF/ABC"},
      {TOrientation::Transpose, "AD/BE/CF"},  {TOrientation::Rotate90, "DA/EB/FC"},
      {TOrientation::Transverse, "FC/EB/DA"}, {TOrientation::Rotate270, "CF/BE/AD"},
  };
  for (const auto& row : kTable) {
    TBitmap picture = stored, spare;
    OrientPicture(picture, row.o, spare);
    EXPECT_EQ(Letters(picture), row.upright) << "orientation " << static_cast<int>(row.o);
    // The definition the tests of the decoders use says the same.
    for (int32_t y = 0; y < picture.Height(); ++y)
      for (int32_t x = 0; x < picture.Width(); ++x) {
        int32_t sx = 0, sy = 0;
        OrientedSource(row.o, 3, 2, x, y, &sx, &sy);
        EXPECT_EQ(picture.Pixel(x, y), stored.Pixel(sx, sy));
      }
  }
}

TEST(Orientation, QuarterTurnsOfPartialTilesAndTheSpareTheyLeave) {
  // Sides that are and are not whole numbers of the 4-pixel blocks and of the
  // tiles; written through the caches and past them (upright rows on 16
  // bytes or not).
  struct Size {
    int32_t w, h;
  };
  const Size sizes[] = {{70, 33}, {3, 2}, {1, 7}, {72, 40}, {17, 1030}, {40, 516}};
  const size_t savedStream = CopyStreamThreshold();
  for (const size_t stream : {savedStream, size_t{0}}) {
    SetCopyStreamThreshold(stream);
    for (const Size& size : sizes) {
      const int32_t w = size.w, h = size.h;
      TBitmap stored(w, h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          stored.SetPixel(x, y, 0xFF000000u | static_cast<TPixel>(y << 12 | x));
      for (int o = 1; o <= 8; ++o) {
        const auto orientation = static_cast<TOrientation>(o);
        TBitmap picture = stored, spare(5, 5);
        const TPixel* storage = picture.Bits();
        OrientPicture(picture, orientation, spare);
        ASSERT_EQ(picture.Width(), SwapsSides(orientation) ? h : w);
        for (int32_t y = 0; y < picture.Height(); ++y)
          for (int32_t x = 0; x < picture.Width(); ++x) {
            int32_t sx = 0, sy = 0;
            OrientedSource(orientation, w, h, x, y, &sx, &sy);
            ASSERT_EQ(picture.Pixel(x, y), stored.Pixel(sx, sy))
                << w << "x" << h << " orientation " << o << " at " << x << "," << y << " streamed "
                << (stream == 0);
          }
        // A flip keeps the storage; a turn hands the old storage to the spare.
        EXPECT_EQ(SwapsSides(orientation) ? spare.Bits() : picture.Bits(), storage) << o;
      }
    }
  }
  SetCopyStreamThreshold(savedStream);
}

TEST(Orientation, ExifBlocksThatSayNothingUsefulAreNormal) {
  const std::vector<std::vector<uint8_t>> blocks = {
      {},
      {'E', 'x', 'i', 'f', 0, 0},
      {'M', 'M', 0, 42, 0, 0, 0, 8, 0xFF, 0xFF},  // an entry count far beyond the block
      {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
       0,   1,   0,  0, 0, 9, 0, 0, 0, 0, 0,    0,    0},  // value 9
  };
  for (const auto& b : blocks) EXPECT_EQ(ExifOrientation(b.data(), b.size()), TOrientation::Normal);
  const std::vector<uint8_t> six = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
                                    0,   1,   0,  0, 0, 6, 0, 0, 0, 0, 0,    0,    0};
  EXPECT_EQ(ExifOrientation(six.data(), six.size()), TOrientation::Rotate90);
}

// A tagged file of each kind that carries the tag, decoded and turned, against
// ImageMagick turning the untagged file the same way.
struct TaggedKind {
  const char* file;
  const char* tag;  // writes orientation $N into $OUT (made from $IN)
  std::unique_ptr<TPictureDecoder> (*decoder)();
};

TEST(Orientation, TagsWrittenByTheToolsTurnAsTheToolsTurn) {
  photo::TempDir dir;
  photo::WriteSource(dir / "src.pam", 21, 13);
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "src.pam") + "' -alpha off -depth 8 PNG24:'" +
                        (dir / "src.png") + "'"));
  static const char* const kOrient[] = {"",           "TopLeft", "TopRight", "BottomRight",
                                        "BottomLeft", "LeftTop", "RightTop", "RightBottom",
                                        "LeftBottom"};
  const TaggedKind kinds[] = {
      {"t.tif", "convert $IN -orient $NAME $OUT", MakeTiffDecoder},
      {"t.png", "cp $IN $OUT && exiftool -q -overwrite_original -Orientation#=$N $OUT",
       MakePngDecoder},
      {"t.webp",
       "cwebp -quiet -lossless $IN -o $OUT && exiftool -q -overwrite_original -Orientation#=$N "
       "$OUT",
       MakeWebpDecoder},
  };
  for (const TaggedKind& kind : kinds) {
    for (int n = 1; n <= 8; ++n) {
      std::string cmd = kind.tag;
      auto put = [&](const std::string& key, const std::string& value) {
        for (size_t at; (at = cmd.find(key)) != std::string::npos;)
          cmd.replace(at, key.size(), value);
      };
      const std::string out = dir / kind.file;
      put("$IN", "'" + (dir / "src.png") + "'");
      put("$OUT", "'" + out + "'");
      put("$NAME", kOrient[n]);
      put("$N", std::to_string(n));
      ASSERT_TRUE(photo::Sh(cmd));
      const std::vector<uint8_t> bytes = photo::ReadAll(out);
      auto d = kind.decoder();
      const TPictureHeader header = d->ReadHeader(bytes.data(), bytes.size(), TDecodeOptions{});
      EXPECT_EQ(static_cast<int>(header.Orientation), n) << kind.file;
      TBitmap picture, spare;
      picture.SetSizeUninitialized(header.Width, header.Height);
      d->Decode(picture);
      OrientPicture(picture, header.Orientation, spare);
      // ImageMagick turns the untagged source by the same number.
      const std::string turned = dir / "turned.png";
      ASSERT_TRUE(photo::Sh("convert '" + (dir / "src.png") + "' -orient " + kOrient[n] +
                            " -auto-orient '" + turned + "'"));
      EXPECT_EQ(photo::MaxDifference(picture, photo::ReferenceRgb(turned, "#000000")), 0)
          << kind.file << " orientation " << n;
    }
  }
}

}  // namespace
