// The cases and their references. "Ours" always runs the program's own code
// (TForm1, TFotoOverloopForm, CopyRect, the file lister); the reference does
// the same job on the same data with the plainest fast means: libjpeg into a
// reused buffer, read(), memcpy, pixman, readdir. Set-up that is not part of
// the job (composing before a transition, filling the picture list) runs
// outside the timed part of each run.
#include "BenchCases.h"

#include <dirent.h>
#include <fcntl.h>
// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "PixmanCopy.h"
#include "platform/os/FolderTree.h"
#include "platform/os/Runtime.h"
#include "platform/raster/Copy.h"
#include "platform/raster/JpegDecoder.h"
#include "platform/ui/Forms.h"
#include "show/ShowWindow.h"
#include "transition/ShowTarget.h"
#include "transition/TransitionWindow.h"

namespace {

// The frames' destination: a screen-sized surface that, like the show
// window's, hears of every changed area.
class TBenchTarget final : public TShowTarget, public TCanvasOwner {
 public:
  TBenchTarget(int32_t w, int32_t h) : Surface(w, h, ColorToPixel(clBlack)) {}
  TCanvas& FrameCanvas() override { return Canvas; }
  bool FileNameChecked() const override { return ShowFileName; }
  std::string PicturePath(uint32_t /*number*/) const override { return Picture; }
  TBitmap& CanvasBitmap() override { return Surface; }
  void CanvasChanged(const TRect& a) override {
    if (a.Left >= a.Right || a.Top >= a.Bottom) return;
    if (Dirty.Left >= Dirty.Right) {
      Dirty = a;
      return;
    }
    Dirty = TRect{std::min(Dirty.Left, a.Left), std::min(Dirty.Top, a.Top),
                  std::max(Dirty.Right, a.Right), std::max(Dirty.Bottom, a.Bottom)};
  }
  TBitmap Surface;
  TRect Dirty{};
  TCanvas Canvas{*this};
  bool ShowFileName = false;
  std::string Picture;
};

// Packs three bytes per pixel into one opaque 32-bit value: bytes 0x10, 0x20, 0x30 become
// 0xFF102030. The source pointer runs on from row to row, so the RGB data must be w * h * 3 bytes
// with no padding between rows.
TBitmap PhotoBitmap(int32_t w, int32_t h, uint32_t seed) {
  const std::vector<uint8_t> rgb = MakePhotoRgb(w, h, seed);
  TBitmap b(w, h);
  const uint8_t* p = rgb.data();
  for (int32_t y = 0; y < h; ++y) {
    TPixel* row = b.Scanline(y);
    for (int32_t x = 0; x < w; ++x, p += 3)
      row[x] = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return b;
}

// The size is taken before the file is opened, and file_size throws for a missing file. A read
// that gives fewer bytes than that size throws too, so a caller gets the whole file or an
// exception.
std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::vector<uint8_t> bytes(std::filesystem::file_size(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
    throw std::runtime_error("cannot read " + path);
  std::fclose(f);
  return bytes;
}

// The minimal decode: bytes in memory, 32-bit rows straight into a buffer
// that is reused from run to run.
void ReferenceDecode(const std::vector<uint8_t>& bytes, std::vector<TPixel>& buffer) {
  jpeg_decompress_struct c;
  jpeg_error_mgr err;
  // The library's standard handler ends the process on a fatal decode error, so there is no error
  // return to check here and the bytes must be a JPEG that libjpeg can read.
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&c, TRUE);
  // Set after the header is read, which fills in the default colour space, and before
  // decompression starts, which fixes it. Bytes in the order B, G, R, A are 0xAARRGGBB pixels on a
  // little-endian machine, the layout PhotoBitmap builds, so RegisterLoads can compare the memory
  // directly.
  c.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&c);
  const size_t w = c.output_width, h = c.output_height;
  // The buffer grows and does not shrink: a small picture after a large one leaves old pixels
  // behind its own w * h. Whoever compares the result has to count with the picture's size, not
  // the buffer's.
  if (buffer.size() < w * h) buffer.resize(w * h);
  JSAMPROW rows[16];
  while (c.output_scanline < h) {
    const size_t y = c.output_scanline;
    // Offers up to 16 rows, fewer at the bottom: with 1080 rows the last full step starts at 1056
    // and y = 1072 leaves 8. The library may deliver fewer rows than offered, so the loop goes by
    // output_scanline instead of adding n.
    const size_t n = std::min<size_t>(16, h - y);
    for (size_t i = 0; i < n; ++i)
      rows[i] = reinterpret_cast<JSAMPROW>(buffer.data() + (y + i) * w);
    jpeg_read_scanlines(&c, rows, static_cast<JDIMENSION>(n));
  }
  jpeg_destroy_decompress(&c);
}

void ReferenceRead(const std::string& path, std::vector<uint8_t>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  struct stat st {};
  ::fstat(fd, &st);
  const size_t size = static_cast<size_t>(st.st_size);
  if (buffer.size() < size) buffer.resize(size);
  size_t done = 0;
  // One read() may return less than asked for, so the loop continues from what has arrived. Zero
  // or an error ends it, otherwise a file that became shorter after fstat would keep it spinning.
  while (done < size) {
    const ssize_t n = ::read(fd, buffer.data() + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

// Lists the regular files of one folder, not of its subfolders. A folder that cannot be opened
// gives an empty list rather than an error.
std::vector<std::string> ReferenceList(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    bool regular = e->d_type == DT_REG;
    // Some file systems do not report an entry's type, so it is asked for separately. Links are
    // not followed, which matches the DT_REG test: a link to a file counts as a link in both
    // cases.
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      regular =
          ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  // Names that differ only in case compare as equal here, so their order among themselves is not
  // fixed.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

// The plainest walk of a tree: readdir into every folder, a path string per
// regular file, no order and no mask.
void ReferenceTree(const std::string& folder, std::vector<std::string>& paths) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    // Besides hidden entries this skips "." and "..", without which the recursion below would not
    // end. A link to a folder has a type of its own and is not entered, so links cannot form a
    // loop either.
    if (e->d_name[0] == '.') continue;
    if (e->d_type == DT_DIR) {
      ReferenceTree(folder + "/" + e->d_name, paths);
    } else if (e->d_type == DT_REG) {
      paths.push_back(folder + "/" + e->d_name);
    }
  }
  ::closedir(dir);
}

std::string SizeName(int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// One screen size: the bitmaps of the copy cases, a transition window made
// for that screen, a composed picture and the frames' target.
struct TScreen {
  int32_t W = 0, H = 0;
  TBitmap Src, Dst;
  // Made from Src and Dst in RegisterAllCases, after both bitmaps have their final size. Giving
  // either bitmap new storage later means making its handle again.
  pixman_image_t* PSrc = nullptr;
  pixman_image_t* PDst = nullptr;
  TFotoOverloopForm* Form = nullptr;
  std::unique_ptr<TBenchTarget> Target;
  TImage Picture;
  // The reference replay's own source (a copy of the composed BronImage) and
  // surface, so neither side's caches are warmed by the other's buffers.
  TBitmap RefBron, RefSurface, RefPicture;
  // Stays null until RegisterEffects has run effect 0 on this screen, since only then is there a
  // composed picture to copy. The reference of effect 24 reads it.
  pixman_image_t* PRefBron = nullptr;
  pixman_image_t* PRefSurface = nullptr;
  pixman_image_t* PRefPicture = nullptr;
};

struct TCopy {
  TRect Dest, Source;
};

// Everything the cases use lives here until the process ends.
struct TBenchWorld {
  // The timed bodies keep plain TScreen pointers. Holding each screen by unique_ptr keeps its
  // address the same when this vector grows.
  std::vector<std::unique_ptr<TScreen>> Screens;
  std::vector<TPixel> DecodeBuffer;
  std::vector<uint8_t> ReadBuffer;
  // A deque, because the timed bodies keep pointers to its elements: push_back on a deque leaves
  // existing elements in place, while a growing vector would move them. The same holds for
  // Recordings.
  std::deque<std::vector<uint8_t>> JpegBytes;
  std::deque<std::vector<TCopy>> Recordings;
  std::unique_ptr<TImage> Picture24;
  std::unique_ptr<TBenchTarget> ComposeTarget;
  TBitmap ComposeRefPicture, ComposeRefScreen, ComposeRefBackground;
  pixman_image_t* PComposePicture = nullptr;
  pixman_image_t* PComposeScreen = nullptr;
};
TBenchWorld* g_world = nullptr;

// Runs each side once (warm-up and check that it works), then registers the
// pair: samples of about the options' sample time, as many pairs as fit the
// row's budget, spread over a few blocks.
void RegisterCalibrated(TBenchTable& table, const TBenchOptions& o, const std::string& name,
                        const std::string& reference, double goal, TTimedBody ours, TTimedBody ref,
                        double warmOurs = -1, double warmRef = -1) {
  // A negative time means not measured yet. A caller that already had to run a side passes its
  // time, which saves a second run of a slow case.
  if (warmOurs < 0) warmOurs = ours();
  if (warmRef < 0) warmRef = ref();
  // The slower side sets the number of iterations, so the faster side's samples may come out
  // shorter than the sample time. The lower bound keeps the divisions below away from zero.
  const double t = std::max({warmOurs, warmRef, 1e-6});
  TPairPlan plan;
  // With 0.02 s per sample and t = 0.003 s this gives 7 iterations. A call of 0.12 s rounds to 0
  // and is raised to 1.
  plan.Iterations = std::clamp(static_cast<int>(std::lround(o.SecondsPerSample / t)), 1, 5000);
  const double pair = std::max(warmOurs + warmRef, 1e-6) * plan.Iterations;
  // If both sides together take 0.005 s, 7 iterations make a pair of 0.035 s, and a 5 s budget
  // holds 143 pairs in 8 blocks. A pair of 1 s would fit 5 times but is raised to 15, so slow rows
  // run past their budget, here in 5 blocks.
  plan.Pairs =
      std::clamp(static_cast<int>(std::lround(o.SecondsPerRow / pair)), o.MinPairs, o.MaxPairs);
  plan.Blocks = std::clamp(plan.Pairs / 3, 1, o.MaxBlocks);
  // A call that lasts this long loses little to the caches another row left.
  plan.WarmUp = t < 0.05;
  RegisterPair(table, name, reference, goal, std::move(ours), std::move(ref), plan);
}

void RegisterLoads(TBenchTable& table, const TBenchData& d, const TBenchOptions& o) {
  TForm1* f = Form1;
  f->pumSpiegelen->SetChecked(false);
  struct Item {
    const char* name;
    const std::string* path;
    double goal;
  };
  const Item jpegs[] = {{"LoadCurrentPicture JPEG 24 MP", &d.Jpeg24, 1.25},
                        {"LoadCurrentPicture JPEG 12 MP", &d.Jpeg12, 1.25},
                        {"LoadCurrentPicture JPEG 24 MP progressive", &d.Jpeg24Progressive, 1.15},
                        {"LoadCurrentPicture JPEG 2 MP", &d.Jpeg2, 1.25}};
  auto oursLoad = [f](std::string path) {
    return [f, path] {
      f->Cycle.Pictures().Clear();
      f->Cycle.Pictures().Add(path);
      f->PictureNumber = 1;
      const double t0 = CpuSeconds();
      f->LoadCurrentPicture();
      return CpuSeconds() - t0;
    };
  };
  for (const Item& it : jpegs) {
    g_world->JpegBytes.push_back(ReadWhole(*it.path));
    const std::vector<uint8_t>* bytes = &g_world->JpegBytes.back();
    auto ref = [bytes] {
      const double t0 = CpuSeconds();
      ReferenceDecode(*bytes, g_world->DecodeBuffer);
      return CpuSeconds() - t0;
    };
    auto ours = oursLoad(*it.path);
    const double wo = ours(), wr = ref();
    // The two decodes must agree pixel for pixel, or the ratio compares
    // different work.
    const TBitmap* b = f->HoofdImage.Picture.Bitmap();
    const size_t n = b ? static_cast<size_t>(b->Width()) * static_cast<size_t>(b->Height()) : 0;
    if (!b || n == 0 ||
        std::memcmp(b->Bits(), g_world->DecodeBuffer.data(), n * sizeof(TPixel)) != 0)
      std::printf("warning: %s: the loaded picture differs from the reference decode\n", it.name);
    RegisterCalibrated(table, o, it.name, "libjpeg decode from memory into a reused 32-bit buffer",
                       it.goal, ours, ref, wo, wr);
  }
  const Item bmps[] = {{"LoadCurrentPicture BMP 24 MP 24-bit", &d.Bmp24, 2.0},
                       {"LoadCurrentPicture BMP 2 MP 24-bit", &d.Bmp2, 2.0}};
  for (const Item& it : bmps) {
    const std::string path = *it.path;
    auto ref = [path] {
      const double t0 = CpuSeconds();
      ReferenceRead(path, g_world->ReadBuffer);
      return CpuSeconds() - t0;
    };
    RegisterCalibrated(table, o, it.name, "read() of the whole file into a reused buffer", it.goal,
                       oursLoad(path), ref);
  }
}

void RegisterCopies(TBenchTable& table, const TBenchOptions& o) {
  for (auto& sp : g_world->Screens) {
    TScreen* s = sp.get();
    const std::string size = SizeName(s->W, s->H);
    const TRect whole{0, 0, s->W, s->H};
    // Both makers fill the whole destination and vary only the source rectangle, so each stretch
    // or mirror row gives the two sides identical rectangles.
    auto copyBody = [s, whole](TRect src) {
      return [s, whole, src] {
        const double t0 = CpuSeconds();
        CopyRect(s->Dst, whole, s->Src, src);
        return CpuSeconds() - t0;
      };
    };
    auto pixBody = [s, whole](TRect src) {
      return [s, whole, src] {
        const double t0 = CpuSeconds();
        PixmanCopy(s->PDst, whole, s->PSrc, src);
        return CpuSeconds() - t0;
      };
    };
    const size_t bytes = static_cast<size_t>(s->W) * static_cast<size_t>(s->H) * sizeof(TPixel);
    RegisterCalibrated(table, o, "CopyRect one-to-one " + size, "memcpy of the same bytes", 1.1,
                       copyBody(whole), [s, bytes] {
                         const double t0 = CpuSeconds();
                         std::memcpy(s->Dst.Bits(), s->Src.Bits(), bytes);
                         return CpuSeconds() - t0;
                       });
    // The zoom's first frames as the engine computes them on this screen.
    const int32_t sx = 3 * s->W / 160, sy = 3 * s->H / 160;
    // On 1920x1080, sx is 36 and sy is 20 (20.25 cut off). The centre is then {942,530,978,550},
    // 36x20 pixels blown up to the full screen, and the margin is {18,10,1902,1070}, 1884x1060
    // pixels and so only a slight stretch.
    const TRect centre{(s->W - sx) / 2, (s->H - sy) / 2, (s->W + sx) / 2, (s->H + sy) / 2};
    const TRect margin{sx / 2, sy / 2, s->W - sx / 2, s->H - sy / 2};
    RegisterCalibrated(table, o,
                       "CopyRect stretch " +
                           SizeName(centre.Right - centre.Left, centre.Bottom - centre.Top) +
                           " centre to " + size,
                       "pixman nearest composite", 0.5, copyBody(centre), pixBody(centre));
    RegisterCalibrated(table, o,
                       "CopyRect stretch " +
                           SizeName(margin.Right - margin.Left, margin.Bottom - margin.Top) +
                           " to " + size,
                       "pixman nearest composite", 1.0, copyBody(margin), pixBody(margin));
    // Left and right are swapped: a source whose left edge is greater than its right asks for a
    // copy mirrored from side to side.
    const TRect mirrored{s->W, 0, 0, s->H};
    RegisterCalibrated(table, o, "CopyRect mirrored " + size, "pixman with a mirroring transform",
                       1.0, copyBody(mirrored), pixBody(mirrored));
  }
}

// The effect and compose rows time a transition's frames apart from its
// composing: ShowPicture leaves the first frame to the painter loop.
void ShowComposedOnly(TFotoOverloopForm& form, TShowTarget& target, TImage& picture,
                      uint16_t effect) {
  form.FirstFrameAtOnce = false;
  form.ShowPicture(target, picture, effect, false, true);
  form.FirstFrameAtOnce = true;
}

void RegisterEffects(TBenchTable& table, const TBenchOptions& o) {
  for (auto& sp : g_world->Screens) {
    TScreen* s = sp.get();
    const std::string size = SizeName(s->W, s->H);
    for (uint16_t e = 0; e <= kLastEffectNumber; ++e) {
      // Record the copies of one transition from the painter.
      g_world->Recordings.emplace_back();
      std::vector<TCopy>* rec = &g_world->Recordings.back();
      s->Form->OnCopy = [rec](const TRect& d, const TRect& src) { rec->push_back(TCopy{d, src}); };
      auto ours = [s, e] {
        double t = 0;
        if (e == 24) {
          const double t0 = CpuSeconds();
          ShowComposedOnly(*s->Form, *s->Target, s->Picture, e);
          t = CpuSeconds() - t0;
        } else {
          ShowComposedOnly(*s->Form, *s->Target, s->Picture, e);
          s->Form->FotoOverloopTimer.SetEnabled(false);
          const double t0 = CpuSeconds();
          while (s->Form->PaintFoto()) {
          }
          t = CpuSeconds() - t0;
        }
        s->Target->TransitionRunning = false;
        return t;
      };
      const double warm = ours();
      s->Form->OnCopy = nullptr;
      if (e == 0) {
        // The composed picture is the same for every effect: the reference
        // replays from a copy of it.
        s->RefBron = s->Form->BronImage.Canvas().Bitmap();
        s->PRefBron = PixmanOver(s->RefBron);
      }
      const TRect whole{0, 0, s->W, s->H};
      auto ref = [s, e, rec, whole] {
        if (e == 24) {
          const double t0 = CpuSeconds();
          // ShowPicture's composing: the background and the picture.
          PixmanCopy(s->PRefBron, whole, s->PRefPicture, whole);
          PixmanCopy(s->PRefBron, whole, s->PRefPicture, whole);
          for (const TCopy& c : *rec) PixmanCopy(s->PRefSurface, c.Dest, s->PRefBron, c.Source);
          return CpuSeconds() - t0;
        }
        // The same untimed ShowPicture as ours first, then the replay from the
        // composed picture into the same surface: both sides start from the
        // caches the composing left, and copy the same memory.
        ShowComposedOnly(*s->Form, *s->Target, s->Picture, e);
        s->Form->FotoOverloopTimer.SetEnabled(false);
        s->Target->TransitionRunning = false;
        pixman_image_t* bron = PixmanOver(s->Form->BronImage.Canvas().Bitmap());
        pixman_image_t* surface = PixmanOver(s->Target->Surface);
        const double t0 = CpuSeconds();
        for (const TCopy& c : *rec) PixmanCopy(surface, c.Dest, bron, c.Source);
        const double t = CpuSeconds() - t0;
        pixman_image_unref(bron);
        pixman_image_unref(surface);
        return t;
      };
      char name[64];
      std::snprintf(name, sizeof name, "effect %02u %s%s", e, size.c_str(),
                    e == 24 ? " (ShowPicture)" : "");
      RegisterCalibrated(table, o, name, "the recorded copies replayed with pixman", 1.2, ours, ref,
                         warm, -1);
    }
  }
}

void RegisterCompose(TBenchTable& table, const TBenchData& d, const TBenchOptions& o) {
  TScreen* s = g_world->Screens.front().get();
  TJPEGImage jpeg;
  jpeg.LoadFromFile(d.Jpeg24);
  TBitmap picture;
  jpeg.DecodeInto(picture);
  g_world->ComposeRefPicture = picture;
  g_world->Picture24 = std::make_unique<TImage>();
  g_world->Picture24->SetAutoSize(true);
  g_world->Picture24->Picture.Assign(std::make_unique<TBitmapGraphic>(std::move(picture)));
  g_world->ComposeTarget = std::make_unique<TBenchTarget>(s->W, s->H);
  TBenchTarget* target = g_world->ComposeTarget.get();
  target->ShowFileName = true;
  target->Picture = d.Jpeg24;
  target->PictureNumber = 1;
  g_world->ComposeRefScreen = TBitmap(s->W, s->H);
  g_world->ComposeRefBackground = TBitmap(s->W, s->H);
  g_world->PComposePicture = PixmanOver(g_world->ComposeRefPicture);
  g_world->PComposeScreen = PixmanOver(g_world->ComposeRefScreen);
  const TRect fit = FitPlacement(s->W, s->H, g_world->ComposeRefPicture.Width(),
                                 g_world->ComposeRefPicture.Height());
  const TRect pic{0, 0, g_world->ComposeRefPicture.Width(), g_world->ComposeRefPicture.Height()};
  auto ours = [s, target] {
    const double t0 = CpuSeconds();
    ShowComposedOnly(*s->Form, *target, *g_world->Picture24, 0);
    const double t = CpuSeconds() - t0;
    s->Form->FotoOverloopTimer.SetEnabled(false);
    target->TransitionRunning = false;
    return t;
  };
  const size_t bytes = static_cast<size_t>(s->W) * static_cast<size_t>(s->H) * sizeof(TPixel);
  auto ref = [fit, pic, bytes] {
    const double t0 = CpuSeconds();
    std::memcpy(g_world->ComposeRefScreen.Bits(), g_world->ComposeRefBackground.Bits(), bytes);
    PixmanCopy(g_world->PComposeScreen, fit, g_world->PComposePicture, pic);
    return CpuSeconds() - t0;
  };
  RegisterCalibrated(table, o, "ShowPicture composing 24 MP on " + SizeName(s->W, s->H),
                     "pixman nearest stretch to the fitted size plus one screen memcpy", 1.2, ours,
                     ref);
}

void RegisterFolders(TBenchTable& table, const TBenchData& d, const TBenchOptions& o) {
  TForm1* f = Form1;
  struct Item {
    const char* name;
    const std::string* folder;
  };
  const Item items[] = {{"ExpandPictureFolder 1000 files", &d.Folder1k},
                        {"ExpandPictureFolder 10000 files", &d.Folder10k},
                        {"ExpandPictureFolder 100000 files", &d.Folder100k}};
  for (const Item& it : items) {
    const std::string folder = *it.folder;
    auto ours = [f, folder] {
      f->Cycle.FileFilter = "*.bmp;*.jpg";
      f->Cycle.Pictures().Clear();
      const double t0 = CpuSeconds();
      f->Cycle.ExpandPictureFolder(folder);
      return CpuSeconds() - t0;
    };
    auto ref = [folder] {
      const double t0 = CpuSeconds();
      const std::vector<std::string> names = ReferenceList(folder);
      benchmark::DoNotOptimize(names.data());
      return CpuSeconds() - t0;
    };
    RegisterCalibrated(table, o, it.name, "readdir with a case-insensitive sort", 1.2, ours, ref);
  }
  // The whole walk the scanner does off the event loop, and the lines the
  // show then makes of it.
  const std::string tree = d.Tree100k;
  auto ours = [f, tree] {
    const double t0 = CpuSeconds();
    TTreeListing listing;
    listing.List(tree + "/", "*.bmp;*.jpg", TTreeLimits{});
    f->Cycle.FillFromTree(listing);
    return CpuSeconds() - t0;
  };
  auto ref = [tree] {
    const double t0 = CpuSeconds();
    std::vector<std::string> paths;
    ReferenceTree(tree, paths);
    benchmark::DoNotOptimize(paths.data());
    return CpuSeconds() - t0;
  };
  RegisterCalibrated(table, o, "ExpandPictureFolder tree of 100000 files in 2000 folders",
                     "recursive readdir, a path string per file, unsorted", 1.2, ours, ref);
}

}  // namespace

void RegisterCalibratedPair(TBenchTable& table, const TBenchOptions& o, const std::string& name,
                            const std::string& reference, double goal, TTimedBody ours,
                            TTimedBody ref) {
  // Leaves both warm-up times at their default, so each body runs once during this call and
  // everything it uses must be ready by then.
  RegisterCalibrated(table, o, name, reference, goal, std::move(ours), std::move(ref));
}

// The area a set of rectangles covers, each taken between its edges whichever
// way they run, within the screen.
uint64_t CoveredArea(std::vector<TRect> rects, int32_t w, int32_t h) {
  std::vector<int32_t> xs;
  for (TRect& r : rects) {
    r = TRect{
        std::clamp(std::min(r.Left, r.Right), 0, w), std::clamp(std::min(r.Top, r.Bottom), 0, h),
        std::clamp(std::max(r.Left, r.Right), 0, w), std::clamp(std::max(r.Top, r.Bottom), 0, h)};
    xs.push_back(r.Left);
    xs.push_back(r.Right);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  uint64_t area = 0;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const TRect& r : rects)
      if (r.Left <= xs[i] && r.Right >= xs[i + 1] && r.Top < r.Bottom)
        spans.emplace_back(r.Top, r.Bottom);
    std::sort(spans.begin(), spans.end());
    int32_t reach = 0;
    uint64_t covered = 0;
    for (const auto& [top, bottom] : spans) {
      if (bottom <= reach) continue;
      covered += static_cast<uint64_t>(bottom - std::max(top, reach));
      reach = bottom;
    }
    area += covered * static_cast<uint64_t>(xs[i + 1] - xs[i]);
  }
  return area;
}

// The pixels a transition sends to the window at 4K, averaged over every
// effect the random choice draws (1 to 32): each frame sends the rectangles
// its copies wrote as one region; the reference is their bounding box, which
// is what a frame sent before. Counted, not timed: the same in every run.
void CountPixelsSent(TBenchTable& table) {
  TScreen* s = g_world->Screens.back().get();
  std::vector<std::vector<TRect>> frames;
  s->Form->OnCopy = [&frames](const TRect& d, const TRect&) { frames.back().push_back(d); };
  double region = 0, box = 0;
  int transitions = 0;
  for (uint16_t e = 1; e <= 32; ++e) {
    if (e == 24) continue;  // drawn inside one call, flushed as it goes
    frames.assign(1, {});
    s->Form->ShowPicture(*s->Target, s->Picture, e, false, true);
    while (s->Target->TransitionRunning) {
      frames.emplace_back();
      s->Form->FotoOverloopTimerTimer();
    }
    for (const auto& f : frames) {
      if (f.empty()) continue;
      region += static_cast<double>(CoveredArea(f, s->W, s->H));
      TRect b{s->W, s->H, 0, 0};
      for (const TRect& r : f) {
        b.Left = std::min({b.Left, r.Left, r.Right});
        b.Top = std::min({b.Top, r.Top, r.Bottom});
        b.Right = std::max({b.Right, r.Left, r.Right});
        b.Bottom = std::max({b.Bottom, r.Top, r.Bottom});
      }
      box += static_cast<double>(CoveredArea({b}, s->W, s->H));
    }
    ++transitions;
  }
  s->Form->OnCopy = nullptr;
  s->Form->FotoOverloopTimer.SetEnabled(false);
  TBenchCase& c = table.Add("pixels sent per transition, 4K, effects 1-32 (M pixels)",
                            "the bounding box of each frame's copies", 0.3);
  c.Unit = "Mpx";
  c.Ours = region / transitions / 1e6;
  c.Ref = box / transitions / 1e6;
  std::printf("pixels sent per transition at 4K: region %.1f M, bounding box %.1f M\n", c.Ours,
              c.Ref);
}

void RegisterAllCases(TBenchTable& table, const TBenchData& data, const TBenchOptions& options) {
  g_world = new TBenchWorld();  // lives until the process ends
  std::printf("setting up the cases\n");
  std::fflush(stdout);
  const std::string ini = data.Root + "/bench.ini";
  if (FILE* f = std::fopen(ini.c_str(), "w")) {
    std::fprintf(f, "[Fotos]\nf0=%s\n", data.EmptyFolder.c_str());
    std::fclose(f);
  }
  SetCommandLine(data.Root + "/korvani", {ini});
  const int32_t sizes[][2] = {{1920, 1080}, {3840, 2160}};
  SetScreenSizeOverride(sizes[0][0], sizes[0][1]);
  Application->CreateForm(Form1);
  for (const auto& sz : sizes) {
    auto s = std::make_unique<TScreen>();
    s->W = sz[0];
    s->H = sz[1];
    SetScreenSizeOverride(s->W, s->H);
    Application->CreateForm(s->Form);
    s->Form->FotoOverloopTimer.SetInterval(0);
    s->Src = PhotoBitmap(s->W, s->H, 7);
    s->Dst = TBitmap(s->W, s->H);
    s->PSrc = PixmanOver(s->Src);
    s->PDst = PixmanOver(s->Dst);
    s->Target = std::make_unique<TBenchTarget>(s->W, s->H);
    s->Picture.SetAutoSize(true);
    s->Picture.Picture.Assign(std::make_unique<TBitmapGraphic>(s->Src));
    s->RefSurface = TBitmap(s->W, s->H);
    s->RefPicture = s->Src;
    s->PRefSurface = PixmanOver(s->RefSurface);
    s->PRefPicture = PixmanOver(s->RefPicture);
    g_world->Screens.push_back(std::move(s));
  }
  SetScreenSizeOverride(sizes[0][0], sizes[0][1]);
  FotoOverloopForm = g_world->Screens.front()->Form;

  RegisterLoads(table, data, options);
  RegisterPhotos(table, data, options);
  RegisterScaling(table, data, options);
  RegisterCopies(table, options);
  RegisterEffects(table, options);
  CountPixelsSent(table);
  RegisterCompose(table, data, options);
  RegisterFolders(table, data, options);
  RegisterCycle(table, data, options);
}
