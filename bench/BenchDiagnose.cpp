// korvani-bench --diagnose: medians of the steps inside the slower cases,
// so a missed goal can be traced to the step that costs the time. Not part
// of the table; plain timing of public entry points.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchData.h"
#include "BenchReport.h"
#include "platform/os/FileList.h"
#include "platform/os/StringList.h"
#include "platform/raster/BmpReader.h"
#include "platform/raster/Copy.h"
#include "platform/raster/JpegDecoder.h"
#include "platform/ui/Forms.h"
#include "transition/ShowTarget.h"
#include "transition/TransitionWindow.h"

namespace {
// Returns the middle of `runs` timed calls in milliseconds. One untimed call goes first, so costs
// that only a first call has stay out of the samples. With 7 runs the sorted element 3 is taken,
// with 3 runs element 1; an even count would give the upper of the two middle ones.
double Median(const std::function<void()>& f, int runs = 7) {
  std::vector<double> t;
  f();
  for (int i = 0; i < runs; ++i) {
    const double t0 = CpuSeconds();
    f();
    t.push_back(CpuSeconds() - t0);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2] * 1e3;
}
void Line(const char* what, double ms) { std::printf("  %-68s %9.2f ms\n", what, ms); }
}  // namespace

// Prints each block's steps as it goes and returns 0. Lines within a block share objects, so their
// order matters: a later step works on what an earlier one left behind.
int RunDiagnose(const TBenchData& d) {
  TApplication app;
  std::printf("JPEG 24 MP (%s)\n", d.Jpeg24.c_str());
  {
    TJPEGImage jpeg;
    Line("TJPEGImage::LoadFromFile (file read and header)",
         Median([&] { jpeg.LoadFromFile(d.Jpeg24); }));
    // Takes its size from the load above, so that line has to run first.
    Line("fresh TBitmap(w, h) (allocation, first touch, white fill)",
         Median([&] { TBitmap b(jpeg.Width(), jpeg.Height()); }));
    // Includes the allocation and fill timed in the line before; the difference between the two is
    // the drawing.
    Line("DrawOn into a fresh white bitmap", Median([&] {
           TBitmap b(jpeg.Width(), jpeg.Height());
           jpeg.DrawOn(b, 0, 0);
         }));
    TBitmap reused;
    Line("DecodeInto a reused bitmap (what LoadCurrentPicture does)",
         Median([&] { jpeg.DecodeInto(reused); }));
    TImage src;
    src.SetAutoSize(true);
    src.Picture.Assign(std::make_unique<TBitmapGraphic>(reused));
    Line("mirror in place as MirrorPicture makes it (CopyRect onto itself)",
         Median(
             [&] {
               TRect sw = src.ClientRect();
               // With the source's edges swapped, say 0 to 6000 turned into 6000 to 0, the copy
               // runs right to left. Every run flips the same picture again, so it alternates
               // between mirrored and upright.
               std::swap(sw.Left, sw.Right);
               src.Canvas().CopyRect(src.ClientRect(), src.Canvas(), sw);
             },
             3));
  }
  std::printf("BMP 24 MP 24-bit\n");
  {
    std::vector<uint8_t> bytes;
    Line("ReadRegularFile into a fresh vector", Median([&] {
           std::vector<uint8_t> b;
           ReadRegularFile(d.Bmp24, b);
         }));
    // Also leaves the file's contents in `bytes`, which the two ReadBmpMemory steps below decode.
    Line("ReadRegularFile into a reused vector", Median([&] { ReadRegularFile(d.Bmp24, bytes); }));
    Line("ReadBmpMemory into a fresh bitmap", Median([&] {
           TBitmap b;
           ReadBmpMemory(bytes.data(), bytes.size(), b);
         }));
    TBitmap reused;
    Line("ReadBmpMemory into a reused bitmap",
         Median([&] { ReadBmpMemory(bytes.data(), bytes.size(), reused); }));
    Line("ReadBmpFile into a fresh bitmap (what TPicture::LoadFromFile does)", Median([&] {
           TBitmap b;
           ReadBmpFile(d.Bmp24, b);
         }));
  }
  std::printf("ShowPicture composing 24 MP on 1920x1080\n");
  {
    SetScreenSizeOverride(1920, 1080);
    TFotoOverloopForm* form = nullptr;
    Application->CreateForm(form);
    form->FotoOverloopTimer.SetInterval(0);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(d.Jpeg24);
    TImage pic;
    pic.SetAutoSize(true);
    TBitmap b;
    jpeg.DecodeInto(b);
    pic.Picture.Assign(std::make_unique<TBitmapGraphic>(std::move(b)));
    TBitmapShowTarget target(1920, 1080);
    target.Pictures[1] = d.Jpeg24;
    target.PictureNumber = 1;
    auto show = [&] {
      form->ShowPicture(target, pic, 0, false, true);
      // Undoes what a call may leave running, so that each run starts from the same state as the
      // one before.
      form->FotoOverloopTimer.SetEnabled(false);
      target.TransitionRunning = false;
    };
    target.ShowFileName = true;
    Line("ShowPicture with the label", Median(show));
    // The same call without the label; what it saves is the label's share, to be held against the
    // TextOut line below.
    target.ShowFileName = false;
    Line("ShowPicture without the label", Median(show));
    TBitmap screen(1920, 1080);
    const TRect fit = FitPlacement(1920, 1080, pic.Width(), pic.Height());
    Line("CopyRect stretch of the picture to its fitted size alone",
         Median([&] { CopyRect(screen, fit, *pic.Picture.Bitmap(), pic.ClientRect()); }));
    Line("TextOut of the label alone",
         Median([&] { form->BronImage.Canvas().TextOut(0, 0, " f1=" + d.Jpeg24); }));
  }
  std::printf("ExpandPictureFolder 100000 files\n");
  {
    Line("ListFolder alone, mask *.bmp;*.jpg",
         Median([&] { ListFolder(d.Folder100k, "*.bmp;*.jpg"); }, 5));
    Line("ListFolder alone, mask *", Median([&] { ListFolder(d.Folder100k, "*"); }, 5));
    TStringList list;
    // Listed once outside the timing, so the next step measures only building the strings and
    // adding them.
    const std::vector<std::string> names = ListFolder(d.Folder100k, "*.bmp;*.jpg");
    Line("filling the picture list from the names",
         Median(
             [&] {
               // Without this the list would grow by a whole folder with each run.
               list.Clear();
               int i = 0;
               // Numbers start at 1, as `i` is raised before use: the first entry reads
               // f1=folder/name.
               for (const std::string& n : names)
                 list.Add("f" + std::to_string(++i) + "=" + d.Folder100k + "/" + n);
             },
             5));
  }
  std::fflush(stdout);
  return 0;
}
