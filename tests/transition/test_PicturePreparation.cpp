// Picture preparation on the transition window: tiling and centring a
// background picture, loading picture files, and what imgBackGround holds
// for each background setting. Picture files are written by the test into a
// temporary folder.
#include <gtest/gtest.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/raster/SmoothScale.h"
#include "support/Fixtures.h"
#include "support_Transition.h"

namespace {

namespace fs = std::filesystem;

// A 24-bit bottom-up BMP of the pattern.
void WritePatternBmp(const std::string& path, int32_t w, int32_t h) {
  // Each BMP row is padded to a multiple of 4 bytes. A 7-pixel row takes 21 bytes and is stored as
  // 24; a 300-pixel row takes 900 and needs no padding.
  const int32_t stride = (w * 3 + 3) / 4 * 4;
  const uint32_t dataSize = static_cast<uint32_t>(stride * h);
  // The buffer starts zeroed, so header fields not set below, such as compression, and the padding
  // bytes at the end of each row stay 0.
  std::string out(54 + dataSize, '\0');
  // BMP header numbers are little-endian: the lowest byte goes to the lowest offset, whatever the
  // byte order of the host.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, 54 + dataSize);
  // Pixel data begins at 54, which is the 14-byte file header plus the 40-byte info header written
  // at offset 14.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  // A positive height marks the rows as stored bottom-up, so the row offset computed below has to
  // count from the last row.
  put32(22, static_cast<uint32_t>(h));
  out[26] = 1;
  out[28] = 24;
  put32(34, dataSize);
  for (int32_t y = 0; y < h; ++y) {
    // Picture row 0 goes last in the file. With h = 5 and a stride of 24, row 0 starts at 54 + 24
    // * 4 = 150 and row 4 at 54.
    const size_t row = 54 + static_cast<size_t>(stride) * static_cast<size_t>(h - 1 - y);
    for (int32_t x = 0; x < w; ++x) {
      const TPixel p = PatternPixel(x, y);
      // A 24-bit BMP stores blue, green, red. The low byte of a TPixel is blue, so the bytes go
      // out lowest first.
      out[row + 3 * x] = static_cast<char>(p & 0xFF);
      out[row + 3 * x + 1] = static_cast<char>((p >> 8) & 0xFF);
      out[row + 3 * x + 2] = static_cast<char>((p >> 16) & 0xFF);
    }
  }
  std::ofstream(path, std::ios::binary) << out;
}

// A w x h picture of one colour (0xRRGGBB) as a JPEG file.
void WriteJpeg(const std::string& path, int w, int h, uint32_t rgb) {
  // Channel c selects its byte of 0xRRGGBB by the shift 16 - 8 * c: 16 for red, 8 for green, 0 for
  // blue.
  const std::vector<uint8_t> jpeg = fixtures::EncodeJpeg(
      w, h, fixtures::JpegOptions{}, [&](int, int, int c) { return (rgb >> (16 - 8 * c)) & 0xFF; });
  fixtures::Put(path, std::string(jpeg.begin(), jpeg.end()));
}

// The same as a PNG file.
void WritePng(const std::string& path, int w, int h, uint32_t rgb) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < w * h; ++i)
    for (int c = 0; c < 3; ++c) pixels.push_back(static_cast<uint8_t>(rgb >> (16 - 8 * c)));
  spng_ctx* png = spng_ctx_new(SPNG_CTX_ENCODER);
  // Has to be set before encoding: it makes the encoder collect the file in memory, where
  // spng_get_png_buffer can fetch it.
  spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{
      static_cast<uint32_t>(w), static_cast<uint32_t>(h), 8, SPNG_COLOR_TYPE_TRUECOLOR, 0, 0, 0};
  spng_set_ihdr(png, &ihdr);
  // SPNG_FMT_PNG takes the pixels in the layout the header declares, here 3 bytes each without row
  // padding. The finalize flag writes the closing chunk, without which the file would be
  // incomplete.
  int error =
      spng_encode_image(png, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t size = 0;
  // Ownership of the buffer passes to the caller, so it outlives the context freed next and has to
  // be released with free, not delete.
  auto* bytes = static_cast<char*>(spng_get_png_buffer(png, &size, &error));
  spng_ctx_free(png);
  // A fatal assertion leaves this helper alone: the calling test goes on, without the file.
  ASSERT_NE(bytes, nullptr) << spng_strerror(error);
  fixtures::Put(path, std::string(bytes, size));
  std::free(bytes);
}

// An icon file of one 16 x 16 picture of 32 bits, green: a kind of file
// the show reads no bitmap from.
void WriteIcon(const std::string& path) {
  std::string f;
  // Icon directory header in 16-bit fields: reserved 0, type 1 for an icon, and one picture.
  for (uint32_t v : {0u, 1u, 1u}) fixtures::Put16(f, v);
  // The mask has one bit per pixel, and its rows are padded to 4 bytes: 16 pixels need 2 bytes but
  // take 4, so 64 bytes in all.
  const uint32_t pixelBytes = 16 * 16 * 4, maskBytes = 16 * 4;
  f += std::string{16, 16, 0, 0};
  fixtures::Put16(f, 1);
  fixtures::Put16(f, 32);
  // Size of the picture data after the directory: 40 + 1024 + 64 = 1128 bytes. It has to agree
  // with what is appended below.
  fixtures::Put32(f, 40 + pixelBytes + maskBytes);
  // Offset of the picture data: the 6-byte directory header plus one 16-byte entry.
  fixtures::Put32(f, 22);
  // Info header size, width and height. An icon states twice its height, 32 for 16 rows, because
  // the colour rows and the mask rows are counted together.
  for (uint32_t v : {40u, 16u, 32u}) fixtures::Put32(f, v);
  fixtures::Put16(f, 1);
  fixtures::Put16(f, 32);
  for (uint32_t v : {0u, pixelBytes + maskBytes, 0u, 0u, 0u, 0u}) fixtures::Put32(f, v);
  for (uint32_t i = 0; i < 16 * 16; ++i) fixtures::Put32(f, 0xFF00FF00u);
  // Zero mask bits leave every pixel of the icon visible.
  f += std::string(maskBytes, '\0');
  fixtures::Put(path, f);
}

// Each test gets its own window, a 1024 x 768 target and a folder of its own. The expected
// origins, tile remainders and stretch factors in the tests rest on that target size.
class PrepareTest : public ::testing::Test {
 protected:
  std::unique_ptr<TFotoOverloopForm> form = MakeTransitionWindow();
  TBitmapShowTarget target{1024, 768};
  fs::path dir;

  void SetUp() override {
    // The test name in the path keeps the folders of tests in one run apart, so fixed file names
    // such as "wide.bmp" can be reused between tests.
    dir = fs::temp_directory_path() /
          ("korvani-prepare-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // Tests that call PrepareBackground directly pass no target, so the window has to know it
    // beforehand; ShowPicture is given it as an argument.
    form->TargetForm = &target;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string File(const std::string& name) const { return (dir / name).string(); }

  // The background as ShowPicture lays it: a plain colour holds no bitmap.
  TBitmap Background() {
    // Without a plain colour the prepared bitmap itself is returned, which may have the picture's
    // own size instead of the screen's.
    if (!form->PlainBackground) return form->imgBackGround.Canvas().Bitmap();
    // A plain colour and a picture exclude each other. A picture left over from an earlier setting
    // would fail here, before the stand-alone colour bitmap is built.
    EXPECT_TRUE(form->imgBackGround.Picture.Empty());
    return TBitmap(form->ScreenWidth, form->ScreenHeight, ColorToPixel(*form->PlainBackground));
  }
};

// A bitmap with no pixels passes too, so BackgroundTable asserts the size before relying on this.
bool AllPixels(const TBitmap& b, TPixel p) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != p) return false;
  return true;
}

TEST(TileCounts, RoundHalvesToEven) {
  struct Case {
    int32_t tw, th, sw, sh, columns, rows;
  };
  // The count is a rounded quotient, not the number of tiles needed for cover: 3 columns of 300
  // reach 900 of 1024 pixels. A source far larger than the target gives 0, as 100 / 1000 rounds
  // down.
  for (const Case c : {Case{1024, 768, 300, 200, 3, 4},  // 3.41 and 3.84
                       {10, 14, 4, 4, 2, 4},             // 2.5 and 3.5
                       {5, 3, 2, 2, 2, 2},               // 2.5 and 1.5
                       {100, 100, 1000, 1000, 0, 0}}) {
    const TTileCounts n = TileCounts(c.tw, c.th, c.sw, c.sh);
    EXPECT_EQ(n.Columns, c.columns) << c.tw << "/" << c.sw;
    EXPECT_EQ(n.Rows, c.rows) << c.th << "/" << c.sh;
  }
}

TEST(CentreOrigin, HalvesToEvenUnlikeThePicture) {
  // (1024 - 301) / 2 = 361.5 and (768 - 201) / 2 = 283.5 both go up to the even neighbour, 362 and
  // 284.
  EXPECT_EQ(CentreOrigin(1024, 768, 301, 201), (TPoint{362, 284}));
  // A source larger than the target gets a negative origin: (1024 - 2000) / 2 = -488, so 488
  // columns are cut off on the left.
  EXPECT_EQ(CentreOrigin(1024, 768, 2000, 1000), (TPoint{-488, -116}));
  EXPECT_EQ(CentreOrigin(1024, 768, 299, 199), (TPoint{362, 284}));  // 362.5, 284.5
  // The picture itself halves by integer division: 723 / 2 = 361.
  EXPECT_EQ(UnscaledPlacement(1024, 768, 301, 201).Dest.Left, 361);
}

TEST_F(PrepareTest, TileImageRepeatsTheSourceOverTheWholeTarget) {
  // The sizes cover a remainder in both directions, very small tiles, an exact fit, a source
  // larger than the target and a source one pixel wide.
  for (const auto& [sw, sh] : {std::pair{300, 200}, {4, 4}, {1024, 768}, {2000, 900}, {1, 768}}) {
    SCOPED_TRACE(std::to_string(sw) + "x" + std::to_string(sh));
    TImage source, tiled;
    SetPatternPicture(source, sw, sh);
    tiled.SetSize(1024, 768);
    tiled.Picture.Assign(std::make_unique<TBitmapGraphic>(TBitmap(50, 50)));  // cleared first
    form->TileImage(tiled, source);
    const TBitmap& b = tiled.Canvas().Bitmap();
    ASSERT_EQ(b.Width(), 1024);
    ASSERT_EQ(b.Height(), 768);
    // Every pixel is compared, so a gap at the right or bottom edge, where the rounded tile count
    // falls short, would show.
    for (int32_t y = 0; y < 768; ++y)
      for (int32_t x = 0; x < 1024; ++x)
        ASSERT_EQ(b.Pixel(x, y), PatternPixel(x % sw, y % sh)) << x << "," << y;
  }
}

TEST_F(PrepareTest, CentreImageSitsOnWhite) {
  struct Case {
    int32_t sw, sh;
    TPoint at;
  };
  for (const Case c :
       {Case{301, 201, {362, 284}}, {2000, 1000, {-488, -116}}, {1024, 768, {0, 0}}}) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
    TImage source, centred;
    SetPatternPicture(source, c.sw, c.sh);
    centred.SetSize(1024, 768);
    form->CentreImage(centred, source);
    const TBitmap& b = centred.Canvas().Bitmap();
    ASSERT_EQ(b.Width(), 1024);
    // The grid steps over the exact edge: for the 301-wide picture columns 360 and 365 are read,
    // not 362. BackgroundTable checks pixels directly at the edge.
    for (int32_t y = 0; y < 768; y += 7) {
      for (int32_t x = 0; x < 1024; x += 5) {
        // The right and bottom bounds are exclusive. With an origin of -488 target column 0 is
        // inside and shows source column 488.
        const bool inside = x >= c.at.X && x < c.at.X + c.sw && y >= c.at.Y && y < c.at.Y + c.sh;
        ASSERT_EQ(b.Pixel(x, y),
                  inside ? PatternPixel(x - c.at.X, y - c.at.Y) : ColorToPixel(clWhite))
            << x << "," << y;
      }
    }
  }
}

TEST_F(PrepareTest, LoadPictureFile) {
  // The upper-case extensions check that the reader is chosen without regard to case.
  WritePatternBmp(File("a.BMP"), 7, 5);
  WriteJpeg(File("b.JPG"), 40, 30, 0xFF0000);

  TImage image;
  // With auto size on, Width and Height follow the loaded picture, so they show below whether a
  // load replaced it.
  image.SetAutoSize(true);
  form->LoadPictureFile(image, File("missing.jpg"));
  EXPECT_TRUE(image.Picture.Empty());

  form->LoadPictureFile(image, File("a.BMP"));
  ASSERT_NE(image.Picture.Bitmap(), nullptr);
  EXPECT_EQ(image.Width(), 7);
  EXPECT_EQ(image.Height(), 5);
  // The last pixel of the last row comes out right only if the 3 padding bytes per row and the
  // bottom-up order are both handled.
  EXPECT_EQ(image.Picture.Bitmap()->Pixel(6, 4), PatternPixel(6, 4));

  form->LoadPictureFile(image, File("missing.bmp"));  // leaves the picture alone
  EXPECT_EQ(image.Width(), 7);

  form->LoadPictureFile(image, File("b.JPG"));
  ASSERT_NE(image.Picture.Bitmap(), nullptr);
  EXPECT_EQ(image.Width(), 40);
  EXPECT_EQ(image.Height(), 30);
  // The decoder lives only during the call, also when the file fails.
  EXPECT_EQ(form->JpegImage, nullptr);
  std::ofstream(File("broken.jpg"), std::ios::binary) << "not a JPEG at all";
  // A missing file is passed over silently, but one that exists and cannot be decoded throws. The
  // 40-pixel picture loaded before has to survive that.
  EXPECT_THROW(form->LoadPictureFile(image, File("broken.jpg")), std::exception);
  EXPECT_EQ(form->JpegImage, nullptr);
  EXPECT_EQ(image.Width(), 40);
}

// A background picture that carries a profile is converted as the show's
// pictures are, unless colour profiles are off: a red JPEG under the profile
// that swaps red and green shows green.
TEST_F(PrepareTest, LoadPictureFileConvertsByTheProfileWhereAsked) {
  WriteJpeg(File("plain.jpg"), 40, 30, 0xFF0000);
  // The profile comes from the system's colour profile folder; where it is not installed the
  // string is empty and the test stops at the assertion below.
  std::ifstream in("/usr/share/color/icc/colord/SwappedRedAndGreen.icc", std::ios::binary);
  const std::string icc((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(icc.empty());
  // An APP2 segment: 2 marker bytes, 2 length bytes, the 12-byte identifier with its closing zero,
  // then chunk 1 of 1. The explicit length 18 is needed because the literal contains zero bytes.
  std::string segment = std::string("\xFF\xE2\0\0ICC_PROFILE\0\x01\x01", 18) + icc;
  // The length is big-endian and counts itself but not the marker, hence size - 2. It has 16 bits,
  // so a profile in a single segment can have at most 65519 bytes.
  segment[2] = static_cast<char>((segment.size() - 2) >> 8);
  segment[3] = static_cast<char>((segment.size() - 2) & 0xFF);
  std::ifstream plainIn(File("plain.jpg"), std::ios::binary);
  const std::string plain((std::istreambuf_iterator<char>(plainIn)), {});
  // The segment goes in directly after the 2-byte start-of-image marker, ahead of the other
  // segments of the plain file.
  fixtures::Put(File("swapped.jpg"), plain.substr(0, 2) + segment + plain.substr(2));
  for (const bool profiles : {true, false}) {
    TImage image;
    image.SetAutoSize(true);
    form->LoadPictureFile(image, File("swapped.jpg"), profiles);
    ASSERT_NE(image.Picture.Bitmap(), nullptr);
    const TPixel p = image.Picture.Bitmap()->Pixel(20, 15);
    const uint32_t red = p >> 16 & 0xFF, green = p >> 8 & 0xFF;
    // The limits leave room for JPEG loss and for the rounding of the colour conversion; a picture
    // that took the wrong path misses them by far.
    EXPECT_EQ(profiles ? green > 200 && red < 60 : red > 240 && green < 16, true)
        << std::hex << p << " with profiles " << profiles;
  }
}

// A picture file under the name of another kind is read as its own kind
// where the name sends it to a reader that decodes; a name that gives no
// bitmap (".jpeg") or no reader (".png") keeps what the surface loader does.
TEST_F(PrepareTest, LoadPictureFileReadsAMislabelledFileAsItsOwnKind) {
  WritePng(File("png-as.jpg"), 40, 30, 0x0000FF);
  WriteJpeg(File("jpeg-as.bmp"), 40, 30, 0x0000FF);
  WriteJpeg(File("jpeg-as.jpeg"), 40, 30, 0x0000FF);
  WritePng(File("png.png"), 40, 30, 0x0000FF);
  for (const char* name : {"png-as.jpg", "jpeg-as.bmp"}) {
    TImage image;
    image.SetAutoSize(true);
    form->LoadPictureFile(image, File(name));
    ASSERT_NE(image.Picture.Bitmap(), nullptr) << name;
    EXPECT_EQ(image.Width(), 40) << name;
    const TPixel p = image.Picture.Bitmap()->Pixel(20, 15);
    // Blue, as near as a JPEG keeps it.
    EXPECT_LE(p >> 16 & 0xFFu, 4u) << name;
    EXPECT_LE(p >> 8 & 0xFFu, 4u) << name;
    EXPECT_GE(p & 0xFFu, 0xFBu) << name;
  }
  TImage image;
  image.SetAutoSize(true);
  form->LoadPictureFile(image, File("jpeg-as.jpeg"));
  // The picture is not empty yet offers no bitmap, the state in which TileImage and CentreImage
  // fail.
  EXPECT_FALSE(image.Picture.Empty());
  EXPECT_EQ(image.Picture.Bitmap(), nullptr);
  // The exception is caught by hand because its text is checked as well as its type; the recorded
  // failure covers a call that returns normally.
  try {
    form->LoadPictureFile(image, File("png.png"));
    ADD_FAILURE() << "a .png name has no reader here";
  } catch (const EKorvani& e) {
    EXPECT_STREQ(e.what(), "Unknown picture file extension (.png)");
  }
}

TEST_F(PrepareTest, PictureWithoutBitmapCannotBeTiledOrCentred) {
  TImage source, surface;
  // This graphic gives the source a picture without a bitmap, so the error comes from that and not
  // from an empty source.
  source.Picture.Assign(std::make_unique<TSizedNoBitmapGraphic>());
  source.SetSize(8, 8);
  surface.SetSize(100, 100);
  try {
    form->TileImage(surface, source);
    ADD_FAILURE() << "tiling must fail";
  } catch (const EKorvani& e) {
    EXPECT_STREQ(e.what(), kNoBitmapMessage);
  }
  try {
    form->CentreImage(surface, source);
    ADD_FAILURE() << "centring must fail";
  } catch (const EKorvani& e) {
    EXPECT_STREQ(e.what(), kNoBitmapMessage);
  }
}

// What imgBackGround holds after PrepareBackground, for each setting.
enum class Holds { Colour, Tiled, CentredOnWhite, White, OwnSize };
// In position, -1 tiles, 0 centres and 1 fits to the screen; any other value gives the plain
// colour even when the file exists.
struct BackgroundCase {
  const char* name;
  const char* file;  // "" none; files named "gone" are never written
  int32_t position;
  Holds holds;
};
// A missing file has two outcomes: fit to screen falls back to the background colour, while fill
// and centre leave a white screen.
const BackgroundCase kBackgrounds[] = {
    {"no picture", "", -1, Holds::Colour},
    {"no picture, any position", "", 1, Holds::Colour},
    {"fill", "tile.bmp", -1, Holds::Tiled},
    {"centre", "tile.bmp", 0, Holds::CentredOnWhite},
    {"fit to screen", "tile.bmp", 1, Holds::OwnSize},
    {"fit to screen, file gone", "gone.bmp", 1, Holds::Colour},
    {"fill, file gone", "gone.bmp", -1, Holds::White},
    {"centre, file gone", "gone.bmp", 0, Holds::White},
    {"other position", "tile.bmp", 2, Holds::Colour},
    {"other position, negative", "tile.bmp", -2, Holds::Colour},
};

TEST_F(PrepareTest, BackgroundTable) {
  const TColor blue = 0xFF0000;
  WritePatternBmp(File("tile.bmp"), 300, 200);
  for (const BackgroundCase& c : kBackgrounds) {
    SCOPED_TRACE(c.name);
    // An empty name has to stay empty: File("") would give the path of the folder instead of no
    // picture.
    target.BackgroundImageFile = *c.file ? File(c.file) : "";
    target.BackgroundPosition = c.position;
    target.BackgroundColor = blue;
    // All rows share one window, so clearing Tag forces a rebuild, and each row also checks that
    // nothing of the previous one remains.
    form->imgBackGround.Tag = 0;
    form->PrepareBackground();
    EXPECT_EQ(form->imgBackGround.Tag, 1);
    const TBitmap& b = Background();
    // A picture to be fitted is held in its own size and stretched later by ShowPicture, so the
    // screen-size checks below do not apply to it.
    if (c.holds == Holds::OwnSize) {
      EXPECT_EQ(form->imgBackGround.Width(), 300);
      EXPECT_EQ(form->imgBackGround.Height(), 200);
      EXPECT_TRUE(SameBitmap(b, PatternBitmap(300, 200)));
      continue;
    }
    ASSERT_EQ(form->imgBackGround.Width(), 1024);
    ASSERT_EQ(form->imgBackGround.Height(), 768);
    ASSERT_EQ(b.Width(), 1024);
    ASSERT_EQ(b.Height(), 768);
    switch (c.holds) {
      case Holds::Colour:
        EXPECT_TRUE(AllPixels(b, ColorToPixel(blue)));
        break;
      case Holds::White:
        EXPECT_TRUE(AllPixels(b, ColorToPixel(clWhite)));
        break;
      case Holds::Tiled:
        EXPECT_EQ(b.Pixel(0, 0), PatternPixel(0, 0));
        // The far corner falls in a cut-off tile: 1023 % 300 = 123 and 767 % 200 = 167.
        EXPECT_EQ(b.Pixel(1023, 767), PatternPixel(1023 % 300, 767 % 200));
        EXPECT_EQ(b.Pixel(650, 450), PatternPixel(50, 50));
        break;
      case Holds::CentredOnWhite:  // 362 = round(362), 284 = round(284)
        EXPECT_EQ(b.Pixel(0, 0), ColorToPixel(clWhite));
        EXPECT_EQ(b.Pixel(362, 284), PatternPixel(0, 0));
        // The last picture pixel: 362 + 299 = 661 and 284 + 199 = 483. One column further the
        // white begins.
        EXPECT_EQ(b.Pixel(661, 483), PatternPixel(299, 199));
        EXPECT_EQ(b.Pixel(662, 483), ColorToPixel(clWhite));
        break;
      // Not reached, as this case has already continued above; it keeps the switch complete for
      // the enum.
      case Holds::OwnSize:
        break;
    }
  }
}

TEST_F(PrepareTest, PreparedBackgroundIsNotRebuiltUntilTagIsCleared) {
  target.BackgroundColor = 0x00FF00;
  form->PrepareBackground();
  target.BackgroundColor = 0x0000FF;
  // Tag is 1 after the first call, so this one returns with the old colour in place. Whoever
  // changes a background setting has to clear Tag for it to take effect.
  form->PrepareBackground();
  EXPECT_TRUE(AllPixels(Background(), ColorToPixel(0x00FF00)));
  form->imgBackGround.Tag = 0;
  form->PrepareBackground();
  EXPECT_TRUE(AllPixels(Background(), ColorToPixel(0x0000FF)));
}

TEST_F(PrepareTest, FitToScreenBackgroundIsStretchedByShowPicture) {
  WritePatternBmp(File("wide.bmp"), 4, 2);
  target.BackgroundImageFile = File("wide.bmp");
  target.BackgroundPosition = 1;
  TImage picture;
  // A 1 x 1 picture shown unscaled covers one pixel near the centre, so the pixels read below
  // belong to the background.
  SetPatternPicture(picture, 1, 1);
  form->ShowPicture(target, picture, 0, false, false);
  // The timer handler is called by hand, so the composed BronImage can be read without waiting for
  // a real timer.
  form->FotoOverloopTimerTimer();
  const TBitmap& bron = form->BronImage.Canvas().Bitmap();
  EXPECT_EQ(bron.Pixel(0, 0), PatternPixel(0, 0));
  EXPECT_EQ(bron.Pixel(1023, 767), PatternPixel(3, 1));
  // 300 / 256 gives source column 1 and 100 / 384 gives row 0. An exact pattern colour also shows
  // that the stretch does not blend neighbours.
  EXPECT_EQ(bron.Pixel(300, 100), PatternPixel(1, 0));  // 256 px per column, 384 per row
}

TEST_F(PrepareTest, BackgroundAfterFitToScreenIsScreenSizedAgain) {
  WritePatternBmp(File("small.bmp"), 30, 20);
  target.BackgroundImageFile = File("small.bmp");
  target.BackgroundPosition = 1;
  form->PrepareBackground();
  // The surface has shrunk to the picture's 30 x 20 here; the next settings must not inherit that
  // size.
  ASSERT_EQ(form->imgBackGround.Width(), 30);
  for (const int32_t position : {2, -1}) {
    SCOPED_TRACE(position);
    target.BackgroundPosition = position;
    form->imgBackGround.Tag = 0;
    form->PrepareBackground();
    EXPECT_EQ(Background().Width(), 1024);
    EXPECT_EQ(Background().Height(), 768);
  }
}

TEST_F(PrepareTest, FitToScreenIconFailsOnceAndLeavesTheColour) {
  WriteIcon(File("icon.ico"));
  target.BackgroundImageFile = File("icon.ico");
  target.BackgroundPosition = 1;
  target.BackgroundColor = 0x123456;
  TImage picture;
  SetPatternPicture(picture, 1024, 768);
  EXPECT_THROW(form->ShowPicture(target, picture, 0, false, false), EKorvani);
  // The failed call must not leave the target marked as running a transition.
  EXPECT_FALSE(target.TransitionRunning);

  // The next picture composes over the plain colour.
  SetPatternPicture(picture, 2, 2);
  // The background setting is still the icon, yet this call must not throw. The 2 x 2 picture
  // leaves the corner free, so the colour can be read there.
  form->ShowPicture(target, picture, 0, false, false);
  form->FotoOverloopTimerTimer();
  EXPECT_EQ(form->BronImage.Canvas().Bitmap().Pixel(0, 0), ColorToPixel(0x123456));
}

}  // namespace

// With smooth scaling the fitted picture and the background fitted to the
// screen are filtered (the background once, when it is prepared); the
// picture's placement and the background under it stay as they were.
TEST_F(PrepareTest, SmoothScalingFiltersTheFittedPictureAndTheBackground) {
  WritePatternBmp(File("wide.bmp"), 40, 20);
  target.BackgroundImageFile = File("wide.bmp");
  target.BackgroundPosition = 1;
  target.SmoothScaling = true;
  TImage picture;
  SetPatternPicture(picture, 300, 100);
  form->ShowPicture(target, picture, 0, false, true);
  form->FotoOverloopTimerTimer();

  TBitmap expected(1024, 768);
  // The 40 x 20 pattern is filtered to the whole screen in one step. Without smooth scaling the
  // same setting would keep the picture at its own size.
  SmoothScale(expected, TRect{0, 0, 1024, 768}, PatternBitmap(40, 20));
  EXPECT_TRUE(SameBitmap(Background(), expected)) << "the background, screen-sized and filtered";
  const TRect fit = FitPlacement(1024, 768, 300, 100);
  // Drawn over the same bitmap, in the order of the show: the background first, then the picture
  // within its fitted rectangle, with the background kept around it.
  SmoothScale(expected, fit, PatternBitmap(300, 100));
  EXPECT_TRUE(SameBitmap(form->BronImage.Canvas().Bitmap(), expected));
}
