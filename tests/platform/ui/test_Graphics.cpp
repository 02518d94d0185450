// The canvas, pictures and images as the show relies on them: a fresh white
// bitmap for an empty picture, AutoSize, the no-bitmap error, the changed
// areas a canvas reports, TextOut's opaque box, and loading by extension.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/raster/JpegDecoder.h"
#include "platform/ui/Graphics.h"
#include "support/JpegSamples.h"

namespace {

namespace fs = std::filesystem;

// A bitmap-backed canvas owner that records every change it hears of.
class RecordingOwner final : public TCanvasOwner {
 public:
  RecordingOwner(int32_t w, int32_t h, TColor c) : bitmap(w, h, ColorToPixel(c)) {}
  TBitmap& CanvasBitmap() override { return bitmap; }
  void CanvasChanged(const TRect& area) override { changes.push_back(area); }
  TBitmap bitmap;
  std::vector<TRect> changes;
  TCanvas canvas{*this};
};

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EKorvani& e) {
    return e.what();
  }
  return "(no error)";
}

std::unique_ptr<TBitmapGraphic> Graphic(int32_t w, int32_t h, TColor c) {
  return std::make_unique<TBitmapGraphic>(TBitmap(w, h, ColorToPixel(c)));
}

// A folder of its own for the files a test writes, removed afterwards.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/korvani-graphics-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name, const std::vector<uint8_t>& bytes = {}) const {
    const std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p;
  }

 private:
  std::string path_;
};

// A 24-bit bottom-up .bmp of w x h in one colour (rows padded to 4 bytes).
std::vector<uint8_t> BmpBytes(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
  const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  const uint32_t size = 54 + stride * static_cast<uint32_t>(h);
  std::vector<uint8_t> out(size, 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, stride * static_cast<uint32_t>(h), 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t at = 54 + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
      out[at] = b;
      out[at + 1] = g;
      out[at + 2] = r;
    }
  return out;
}

bool AllPixels(const TBitmap& b, TPixel p) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != p) return false;
  return true;
}

TEST(Image, EmptyPictureGivesAFreshWhiteBitmapOfTheComponentSize) {
  TImage img;
  img.SetSize(7, 5);
  TCanvas& c = img.Canvas();
  EXPECT_EQ(c.Bitmap().Width(), 7);
  EXPECT_EQ(c.Bitmap().Height(), 5);
  EXPECT_TRUE(AllPixels(c.Bitmap(), ColorToPixel(clWhite)));
  EXPECT_NE(img.Picture.Bitmap(), nullptr);

  c.Brush.Color = clRed;
  c.FillRect(img.ClientRect());
  img.Picture.Clear();
  img.SetSize(3, 4);
  const TBitmap& fresh = img.Canvas().Bitmap();
  EXPECT_EQ(fresh.Width(), 3);
  EXPECT_EQ(fresh.Height(), 4);
  EXPECT_TRUE(AllPixels(fresh, ColorToPixel(clWhite)));
  // A new bitmap comes with a canvas in its defaults.
  EXPECT_EQ(img.Canvas().Brush.Color, clWhite);
}

TEST(Image, ResizingKeepsTheBitmapOfAPicture) {
  TImage img;
  img.Picture.Assign(Graphic(10, 6, clRed));
  img.SetSize(50, 50);
  EXPECT_EQ(img.Canvas().Bitmap().Width(), 10);
  EXPECT_EQ(img.Canvas().Bitmap().Height(), 6);
}

TEST(Image, AutoSizeFollowsThePicture) {
  TImage img;
  img.SetSize(30, 30);
  img.Picture.Assign(Graphic(20, 10, clRed));
  EXPECT_EQ(img.Width(), 30);  // AutoSize off
  img.SetAutoSize(true);
  EXPECT_EQ(img.Width(), 20);
  EXPECT_EQ(img.Height(), 10);

  TPicture other;
  other.Assign(Graphic(8, 9, clBlack));
  img.Picture.Assign(other);
  EXPECT_EQ(img.Width(), 8);
  EXPECT_EQ(img.Height(), 9);

  img.Picture.Clear();  // an empty picture has no size to take
  EXPECT_EQ(img.Width(), 8);
  img.Picture.Assign(std::make_unique<TNoBitmapGraphic>());
  EXPECT_EQ(img.Width(), 8);
}

TEST(Image, PictureWithoutBitmapHasNoCanvas) {
  TImage img;
  img.Picture.Assign(std::make_unique<TNoBitmapGraphic>());
  EXPECT_EQ(ErrorOf([&] { img.Canvas(); }), kNoBitmapMessage);
  EXPECT_EQ(std::string(kNoBitmapMessage), "Can only modify an image if it contains a bitmap");

  // A canvas taken while the image had a bitmap fails as a copy source once
  // the picture holds none; the destination is left as it was.
  TImage src;
  src.SetSize(4, 4);
  TCanvas& srcCanvas = src.Canvas();
  src.Picture.Assign(std::make_unique<TNoBitmapGraphic>());
  RecordingOwner dst(4, 4, clBlack);
  EXPECT_EQ(ErrorOf([&] {
              dst.canvas.CopyRect({0, 0, 4, 4}, srcCanvas, {0, 0, 4, 4});
            }),
            kNoBitmapMessage);
  EXPECT_TRUE(AllPixels(dst.bitmap, ColorToPixel(clBlack)));
  EXPECT_TRUE(dst.changes.empty());
}

TEST(Canvas, ReportsTheAreasItChanged) {
  RecordingOwner dst(20, 10, clBlack);
  RecordingOwner src(8, 8, clRed);
  TCanvas& c = dst.canvas;

  c.Brush.Color = clRed;
  c.FillRect({25, 12, 15, -3});  // reversed and beyond two edges
  c.CopyRect({-2, 2, 6, 10}, src.canvas, {0, 0, 8, 8});
  c.CopyRect({5, 5, 5, 9}, src.canvas, {0, 0, 8, 8});    // zero width: nothing
  c.CopyRect({0, 0, 4, 4}, src.canvas, {40, 0, 44, 4});  // source outside: nothing
  TBitmapGraphic g(TBitmap(6, 6, ColorToPixel(clWhite)));
  c.Draw(17, -2, g);
  const std::vector<TRect> expect = {{15, 0, 20, 10}, {0, 2, 6, 10}, {17, 0, 20, 4}};
  EXPECT_EQ(dst.changes, expect);
  EXPECT_TRUE(src.changes.empty());
  EXPECT_EQ(dst.bitmap.Pixel(16, 9), ColorToPixel(clRed));
  EXPECT_EQ(dst.bitmap.Pixel(19, 3), ColorToPixel(clWhite));
  EXPECT_EQ(dst.bitmap.Pixel(17, 4), ColorToPixel(clRed));
}

TEST(Canvas, DrawPlacesTheGraphicAtFullSize) {
  RecordingOwner dst(6, 6, clBlack);
  TBitmap pic(2, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 2; ++x) pic.SetPixel(x, y, 0xFF000000u | uint32_t(10 * y + x));
  TBitmapGraphic g(pic);
  dst.canvas.Draw(3, 1, g);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const bool inside = x >= 3 && x < 5 && y >= 1 && y < 4;
      const TPixel want = inside ? pic.Pixel(x - 3, y - 1) : ColorToPixel(clBlack);
      ASSERT_EQ(dst.bitmap.Pixel(x, y), want) << x << "," << y;
    }
  dst.changes.clear();
  dst.canvas.Draw(INT32_MAX, INT32_MIN, g);  // far off: nothing, and no overflow
  dst.canvas.Draw(INT32_MIN, 0, g);
  EXPECT_TRUE(dst.changes.empty());
}

// The box of a TextOut: the pixels it covers, found as the non-blue ones of a
// blue canvas (the box is the brush's white and the text dark).
TRect Box(const TBitmap& b) {
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != ColorToPixel(0xFF0000)) {
        r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
             std::max(r.Bottom, y + 1)};
      }
  return r;
}

TEST(Canvas, TextOutDrawsDarkTextOnAnOpaqueWhiteBox) {
  RecordingOwner dst(200, 40, 0xFF0000);  // blue
  dst.canvas.TextOut(0, 0, " f1=/pictures/a.jpg");
  ASSERT_EQ(dst.changes.size(), 1u);
  const TRect area = dst.changes[0];
  EXPECT_EQ(Box(dst.bitmap), area);
  EXPECT_EQ(area.Left, 0);
  EXPECT_EQ(area.Top, 0);
  EXPECT_GT(area.Right, 40);
  // 8 points at 96 dpi: an 11-pixel face, so a line of about 13 pixels.
  EXPECT_GE(area.Bottom, 11);
  EXPECT_LE(area.Bottom, 18);

  int dark = 0, white = 0;
  for (int32_t y = area.Top; y < area.Bottom; ++y)
    for (int32_t x = area.Left; x < area.Right; ++x) {
      const TColor c = PixelToColor(dst.bitmap.Pixel(x, y));
      const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      EXPECT_TRUE(r == g && g == b) << "box pixel at " << x << "," << y << " is not grey";
      if (r < 96) ++dark;
      if (r == 255) ++white;
    }
  EXPECT_GT(dark, 20);
  EXPECT_GT(white, dark);
}

TEST(Canvas, TextOutFollowsTheFontAndBrush) {
  RecordingOwner plain(300, 60, 0xFF0000), tall(300, 60, 0xFF0000), bold(300, 60, 0xFF0000),
      red(300, 60, 0xFF0000);
  const std::string text = "Korvani 12345";
  plain.canvas.TextOut(5, 7, text);
  tall.canvas.Font.Height = 30;
  tall.canvas.TextOut(5, 7, text);
  bold.canvas.Font.Bold = true;
  bold.canvas.TextOut(5, 7, text);
  red.canvas.Font.Color = clRed;
  red.canvas.Brush.Color = clBlack;
  red.canvas.TextOut(5, 7, text);

  const TRect p = plain.changes.at(0), t = tall.changes.at(0), b = bold.changes.at(0);
  EXPECT_EQ(p.Left, 5);
  EXPECT_EQ(p.Top, 7);
  EXPECT_GE(t.Bottom - t.Top, 30);
  EXPECT_GT(t.Right - t.Left, p.Right - p.Left);
  EXPECT_GE(b.Right - b.Left, p.Right - p.Left);
  EXPECT_EQ(b.Bottom - b.Top, p.Bottom - p.Top);

  const TRect r = red.changes.at(0);
  int reddish = 0;
  for (int32_t y = r.Top; y < r.Bottom; ++y)
    for (int32_t x = r.Left; x < r.Right; ++x) {
      const TColor c = PixelToColor(red.bitmap.Pixel(x, y));
      EXPECT_EQ(c & 0xFFFF00u, 0u) << "only red on a black box at " << x << "," << y;
      if ((c & 0xFF) > 160) ++reddish;
    }
  EXPECT_GT(reddish, 10);
}

TEST(Canvas, TextOutIsClippedAndSafeAnywhere) {
  RecordingOwner dst(30, 8, 0xFF0000);
  dst.canvas.TextOut(20, -4, "clipped text");
  ASSERT_EQ(dst.changes.size(), 1u);
  EXPECT_EQ(dst.changes[0], Rect(20, 0, 30, dst.changes[0].Bottom));
  EXPECT_EQ(Box(dst.bitmap), dst.changes[0]);
  dst.changes.clear();
  dst.canvas.TextOut(INT32_MAX, INT32_MAX, "far");
  dst.canvas.TextOut(INT32_MIN, 0, "far");
  dst.canvas.TextOut(0, 0, "");
  EXPECT_TRUE(dst.changes.empty());
}

TEST(Picture, LoadsByExtensionAndKeepsThePictureOnFailure) {
  TempDir dir;
  TPicture pic;
  int changes = 0;
  pic.OnChange = [&] { ++changes; };

  pic.LoadFromFile(dir.File("Small.BMP", BmpBytes(3, 2, 0x12, 0x34, 0x56)));
  ASSERT_NE(pic.Bitmap(), nullptr);
  EXPECT_EQ(pic.Width(), 3);
  EXPECT_EQ(pic.Height(), 2);
  EXPECT_TRUE(AllPixels(*pic.Bitmap(), ColorToPixel(0x563412)));
  EXPECT_EQ(changes, 1);
  TGraphic* before = pic.Graphic();

  struct Bad {
    std::string name, message;
  };
  const Bad bad[] = {
      {"picture.gif", "Unknown picture file extension (.gif)"},
      {"photo.PNG", "Unknown picture file extension (.PNG)"},
      {"no-extension", "Unknown picture file extension (.)"},
      {"dotted.dir/plain", "Unknown picture file extension (.)"},
      {"broken.bmp", "Bitmap image is not valid"},
  };
  fs::create_directory(dir.File("") + "dotted.dir");
  for (const Bad& b : bad) {
    const std::string path = dir.File(b.name, {1, 2, 3});
    EXPECT_EQ(ErrorOf([&] { pic.LoadFromFile(path); }), b.message) << b.name;
    EXPECT_EQ(pic.Graphic(), before) << b.name;
  }
  EXPECT_EQ(changes, 1);

  for (const char* name : {"icon.ico", "drawing.EMF", "old.wmf"}) {
    pic.LoadFromFile(dir.File(name, {0, 0, 1, 0}));
    ASSERT_FALSE(pic.Empty()) << name;
    EXPECT_EQ(pic.Bitmap(), nullptr) << name;
  }
}

// A bitmap file is decoded beside the picture it replaces, a large one into
// the memory of the picture replaced before that; copies take that spare
// too. Whatever memory is reused, every load and copy holds exactly its own
// pixels, and a failed load leaves the picture as it was.
TEST(Picture, BitmapFilesReuseTheMemoryOfEarlierPicturesAndStayExact) {
  TempDir dir;
  const struct {
    int32_t w, h;
    uint8_t r, g, b;
  } files[] = {{4, 3, 255, 0, 0}, {4, 3, 0, 255, 0}, {4, 3, 0, 0, 255}, {2, 2, 9, 8, 7},
               {6, 5, 1, 2, 3},   {6, 5, 4, 5, 6},   {3, 1, 7, 7, 7}};
  TPicture pic;
  int i = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(i);
    const std::string path =
        dir.File("p" + std::to_string(i++) + ".bmp", BmpBytes(f.w, f.h, f.r, f.g, f.b));
    pic.LoadFromFile(path);
    ASSERT_NE(pic.Bitmap(), nullptr);
    ASSERT_EQ(pic.Width(), f.w);
    ASSERT_EQ(pic.Height(), f.h);
    const TPixel want = ColorToPixel(f.r | (f.g << 8) | (f.b << 16));
    EXPECT_TRUE(AllPixels(*pic.Bitmap(), want));
    // A broken file changes nothing.
    TGraphic* before = pic.Graphic();
    EXPECT_EQ(ErrorOf([&] {
                pic.LoadFromFile(dir.File("broken.bmp", {'B', 'M', 1}));
              }),
              "Bitmap image is not valid");
    EXPECT_EQ(pic.Graphic(), before);
    EXPECT_TRUE(AllPixels(*pic.Bitmap(), want));
    // A copy is a picture of its own.
    TPicture copy;
    copy.Assign(pic);
    ASSERT_NE(copy.Bitmap(), nullptr);
    EXPECT_NE(copy.Bitmap()->Bits(), pic.Bitmap()->Bits());
    copy.Bitmap()->Fill(0xFF000000u);
    EXPECT_TRUE(AllPixels(*pic.Bitmap(), want));
  }
  // Large pictures alternate between two blocks of memory: the third is
  // decoded into the first one's, and a copy takes the spare.
  const std::string a = dir.File("a.bmp", BmpBytes(4096, 2048, 1, 1, 1));
  const std::string b = dir.File("b.bmp", BmpBytes(4096, 2048, 2, 2, 2));
  TPicture show;
  show.LoadFromFile(a);
  const TPixel* first = show.Bitmap()->Bits();
  show.LoadFromFile(b);
  const TPixel* second = show.Bitmap()->Bits();
  show.LoadFromFile(a);
  EXPECT_EQ(show.Bitmap()->Bits(), first);
  EXPECT_TRUE(AllPixels(*show.Bitmap(), ColorToPixel(0x010101)));
  TPicture mirror;
  mirror.Assign(show);
  EXPECT_EQ(mirror.Bitmap()->Bits(), second);
  EXPECT_TRUE(AllPixels(*mirror.Bitmap(), ColorToPixel(0x010101)));
  show.LoadFromFile(b);
  EXPECT_TRUE(AllPixels(*show.Bitmap(), ColorToPixel(0x020202)));
  EXPECT_TRUE(AllPixels(*mirror.Bitmap(), ColorToPixel(0x010101)));
}

TEST(Picture, AssignCopiesAndClearEmpties) {
  TPicture a, b;
  int changes = 0;
  b.OnChange = [&] { ++changes; };
  a.Assign(Graphic(4, 3, clRed));
  b.Assign(a);
  ASSERT_NE(b.Bitmap(), nullptr);
  EXPECT_NE(b.Bitmap(), a.Bitmap());
  b.Bitmap()->SetPixel(0, 0, 1);
  EXPECT_EQ(a.Bitmap()->Pixel(0, 0), ColorToPixel(clRed));
  TPicture empty;
  b.Assign(empty);
  EXPECT_TRUE(b.Empty());
  b.Assign(a);
  b.Clear();
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(changes, 4);
}

// ClearAndDraw against what it stands for, Picture.Clear(), SetSize and
// Canvas().Draw(0, 0): same size, pixels, error and fresh brush, whatever the
// image held before (nothing, a bitmap that fits, one too small or far
// larger, a graphic without bitmap), with AutoSize on and off; the storage is
// taken over where it fits.
TEST(Image, ClearAndDrawGivesWhatClearSizeAndDrawGive) {
  using namespace jpeg_samples;
  using Encoding = fixtures::JpegOptions;
  const TempDir dir;
  const int w = 40, h = 30;
  TJPEGImage good;
  good.LoadFromFile(dir.File("good.jpg", Encode(w, h, {}, Samples(w, h, JCS_RGB))));
  Encoding progressive;
  progressive.progressive = true;
  Bytes broken = Encode(w, h, progressive, Samples(w, h, JCS_RGB));
  broken[FindMarker(broken, 0xDA, 1) + 3] = 0x77;  // fails after a good header
  TJPEGImage bad;
  bad.LoadFromFile(dir.File("bad.jpg", broken));
  TBitmap tile(3, 2, 0xFF123456u);
  tile.SetPixel(2, 1, 0xFF654321u);
  TBitmapGraphic bitmapGraphic(tile);
  TNoBitmapGraphic noBitmap;

  const struct {
    const char* name;
    int pw, ph;  // previous bitmap, 0 x 0 for none
    bool previousJpeg;
    bool reused;
  } before[] = {{"empty", 0, 0, false, false},         {"same size", w, h, false, true},
                {"larger, fits", 50, 40, false, true}, {"too small", 20, 10, false, false},
                {"far larger", 90, 80, false, true},   {"a JPEG picture", 0, 0, true, false}};
  const struct {
    const char* name;
    TGraphic* graphic;
  } graphics[] = {{"good JPEG", &good},
                  {"failing JPEG", &bad},
                  {"bitmap", &bitmapGraphic},
                  {"no bitmap", &noBitmap}};
  auto prepare = [&](TImage& image, const auto& b, bool autoSize) -> const TPixel* {
    image.SetAutoSize(autoSize);
    image.SetSize(7, 9);
    if (b.previousJpeg) image.Picture.Assign(good.Clone());
    if (b.pw > 0)
      image.Picture.Assign(std::make_unique<TBitmapGraphic>(TBitmap(b.pw, b.ph, 0xFF000000u)));
    return image.Picture.Bitmap() ? image.Picture.Bitmap()->Bits() : nullptr;
  };
  auto run = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const EKorvani& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  for (const auto& b : before) {
    for (const auto& g : graphics) {
      for (bool autoSize : {true, false}) {
        SCOPED_TRACE(std::string(b.name) + ", " + g.name + (autoSize ? ", AutoSize" : ""));
        TImage plain, fast;
        prepare(plain, b, autoSize);
        const TPixel* storage = prepare(fast, b, autoSize);
        if (b.pw > 0) plain.Canvas().Brush.Color = fast.Canvas().Brush.Color = clRed;
        const std::string plainError = run([&] {
          plain.Picture.Clear();
          plain.SetSize(g.graphic->Width(), g.graphic->Height());
          plain.Canvas().Draw(0, 0, *g.graphic);
        });
        EXPECT_EQ(run([&] { fast.ClearAndDraw(*g.graphic); }), plainError);
        EXPECT_EQ(fast.Width(), plain.Width());
        EXPECT_EQ(fast.Height(), plain.Height());
        ASSERT_NE(fast.Picture.Bitmap(), nullptr);
        const TBitmap& p = *plain.Picture.Bitmap();
        const TBitmap& q = *fast.Picture.Bitmap();
        ASSERT_EQ(q.Width(), p.Width());
        ASSERT_EQ(q.Height(), p.Height());
        // An empty picture has no storage, and memcmp may not be given none.
        EXPECT_TRUE(p.Width() * p.Height() == 0 ||
                    std::memcmp(q.Bits(), p.Bits(),
                                sizeof(TPixel) * size_t(p.Width()) * size_t(p.Height())) == 0);
        EXPECT_EQ(fast.Canvas().Brush.Color, plain.Canvas().Brush.Color);
        if (b.reused && g.graphic->Width() == w) {
          EXPECT_EQ(q.Bits(), storage);
        }
      }
    }
  }
}

}  // namespace
