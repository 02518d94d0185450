// korvani-frames: plays one transition of the real transition window on a
// screen of a chosen size, without any window, and writes its frames as PNG
// pictures or as one animated GIF, so that an effect can be looked at, shared
// or checked. `korvani-frames --help` tells a user how; `--list` names the
// effects.
//
// The "from" picture is composed and shown first with effect 0 (not logged),
// then the "to" picture with effect N. DIR/frame_000.png is the screen before
// the first frame (ShowPicture paints that one itself; effect 24 it paints
// whole, and frame_000 is its end), frame_001.png ... the screen after each
// frame. --log prints one line per DoeCopy of that transition: "F dL dT dR dB
// sL sT sR sB", F being n in the n-th frame and 0 for effect 24. --sheet also
// writes DIR/sheet.png, every frame small in one picture.
//
// Exit status: 0 done, 1 a picture could not be loaded or an output written
// (the message names the file), 2 a usage error (the message names the option).
// Every write is checked, standard output included, so a full disk is an
// error and not a folder of empty frames.
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef KORVANI_HAVE_GIF
#include <gif_lib.h>
#endif

#include "platform/os/Errors.h"
#include "platform/os/OutputFile.h"
#include "platform/os/RegularFile.h"
#include "platform/os/Runtime.h"
#include "platform/raster/PictureLoader.h"
#include "platform/raster/SmoothScale.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Screen.h"
#include "transition/ShowTarget.h"
#include "transition/TransitionWindow.h"

namespace {

constexpr const char* kUsage =
    "usage: korvani-frames --effect N --size WxH --from FILE --to FILE\n"
    "                      (--out DIR | --gif FILE) [--fit] [--seed S] [--log] [--sheet]\n"
    "       korvani-frames --list\n"
    "       korvani-frames --help";

constexpr const char* kHelp =
    "Plays one transition of the Korvani picture show, without a window, on a\n"
    "screen of the size you choose, and writes what the screen shows.\n"
    "\n"
    "The \"from\" picture is put on the screen first, then the \"to\" picture\n"
    "comes in with the chosen effect, frame by frame, as in the show.\n"
    "\n"
    "  --effect N     the effect, 0 to 34 (--list names them)\n"
    "  --size WxH     the screen size in pixels, for instance 1024x576; at most\n"
    "                 268435456 pixels in all (65535 a side with --gif)\n"
    "  --from FILE    the picture on the screen before the transition\n"
    "  --to FILE      the picture the transition brings in; either of any kind\n"
    "                 the show reads: JPEG, PNG, WebP, GIF, TIFF, HEIF, AVIF, BMP\n"
    "  --out DIR      write every frame as DIR/frame_000.png, frame_001.png, ...\n"
    "                 (frame_000 is the screen when the effect has started)\n"
    "  --gif FILE     write the whole transition as one animated GIF that loops\n"
    "                 forever: 50 ms per frame as in the show, with a pause of\n"
    "                 one second on the first and the last picture (effect 24,\n"
    "                 which the show draws at once, comes out in 50 steps)\n"
    "  --fit          fit the pictures to the screen (as \"Fit to screen\");\n"
    "                 otherwise they are centred at their own size\n"
    "  --seed S       a fixed start for the random numbers, so that the crumble\n"
    "                 effects come out the same on every run\n"
    "  --log          print every rectangle copy of the transition: the frame\n"
    "                 number, then destination and source (left top right bottom)\n"
    "  --sheet        with --out, also write DIR/sheet.png: every frame small\n"
    "  --list         print the effect numbers with what each one does\n"
    "  --help         print this text\n"
    "\n"
    "At least one of --out and --gif is needed; both may be given. A value may\n"
    "also follow its option after an equals sign, as in --size=640x360.\n"
    "\n"
    "Examples:\n"
    "  korvani-frames --list\n"
    "  korvani-frames --effect 6 --size 640x360 --fit --from a.jpg --to b.jpg --gif cross.gif\n"
    "  korvani-frames --effect 29 --size 1024x576 --from a.jpg --to b.bmp --out frames --sheet\n"
    "\n"
    "Exit status: 0 done, 1 a picture could not be read or an output written,\n"
    "2 a mistake in the options.";

// What each effect number does, as --list prints it. The show's menu choices
// that use an effect are named in quotes.
constexpr std::array<const char*, kLastEffectNumber + 1> kEffects = {
    "none: the whole new picture at once",
    "rectangle growing from the top-left corner",
    "rectangle growing from the top-right corner",
    "rectangle growing from the bottom-right corner",
    "rectangle growing from the bottom-left corner",
    "Irish cross closing: the new picture grows from the four corners (\"Irish Crosses\")",
    "Irish cross opening: a cross through the centre widens to the edges (\"Irish Crosses\")",
    "wipe from the left edge",
    "wipe from the right edge",
    "wipe from the bottom edge upward",
    "wipe from the top edge downward",
    "box growing from the centre to the edges (the first picture of a show)",
    "frame closing in from all four edges",
    "vertical band widening from the centre line",
    "horizontal band widening from the centre line",
    "bands from the top and the bottom edge meeting at the centre line",
    "bands from the left and the right edge meeting at the centre line",
    "two downward wipes, over the upper and the lower half",
    "two rightward wipes, over the left and the right half",
    "windmill: four sails wiping the whole screen",
    "windmill on a grid of 2 x 2 cells",
    "windmill on a grid of 4 x 4 cells",
    "windmill on a grid of 8 x 8 cells",
    "crumble in 10 x 10 blocks, one block per frame",
    "crumble in 80 x 80 blocks, drawn as fast as it goes (\"Crumbly\")",
    "triangle growing from the bottom edge",
    "triangle growing from the right edge",
    "triangle growing from the top edge",
    "triangle growing from the left edge",
    "slide in from the left (\"Slide Show\")",
    "slide in from the right",
    "slide up from the bottom",
    "slide down from the top",
    "zoom out of the centre (\"Zooming\")",
    "zoom into the centre (\"Zooming\")",
};

struct Options {
  int effect = -1;
  int32_t width = 0, height = 0;
  std::string from, to, out, gif;
  bool fit = false, log = false, sheet = false, list = false, help = false;
  std::optional<uint32_t> seed;
};

// A whole decimal number within [lo, hi].
bool ParseNumber(const std::string& text, long long lo, long long hi, long long& value) {
  if (text.empty() || text.size() > 12) return false;
  size_t i = 0;
  if (text[0] == '-') i = 1;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  value = std::stoll(text);
  return value >= lo && value <= hi;
}

// The screen's limit is its area, that of every picture in the show.
std::string ParseSize(const std::string& text, int32_t& w, int32_t& h) {
  const size_t x = text.find_first_of("xX");
  long long a = 0, b = 0;
  if (x == std::string::npos || !ParseNumber(text.substr(0, x), 1, TBitmap::MaxPixels, a) ||
      !ParseNumber(text.substr(x + 1), 1, TBitmap::MaxPixels, b))
    return "--size " + text + ": expected WIDTHxHEIGHT, for instance 1024x576";
  if (a * b > TBitmap::MaxPixels)
    return "--size " + text + ": " + std::to_string(a * b) + " pixels is more than the " +
           std::to_string(TBitmap::MaxPixels) + " pixels a screen may have";
  w = static_cast<int32_t>(a);
  h = static_cast<int32_t>(b);
  return {};
}

// Returns the problem, empty when the options are complete and sound.
std::string Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // "--opt=value" is "--opt value" in one word.
    std::optional<std::string> inlineValue;
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // The value of an option; a following option is not taken for one.
    const auto value = [&](std::string& into) {
      if (inlineValue) {
        into = *inlineValue;
        inlineValue.reset();
        return !into.empty();
      }
      if (i + 1 >= argc || (argv[i + 1][0] == '-' && argv[i + 1][1] == '-')) return false;
      into = argv[++i];
      return !into.empty();
    };
    const auto noValue = [&] { return inlineValue ? arg + " takes no value" : std::string(); };
    std::string v;
    long long n = 0;
    if (arg == "--help" || arg == "-h" || arg == "--list" || arg == "--fit" || arg == "--log" ||
        arg == "--sheet") {
      if (std::string problem = noValue(); !problem.empty()) return problem;
    }
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--list") {
      o.list = true;
    } else if (arg == "--fit") {
      o.fit = true;
    } else if (arg == "--log") {
      o.log = true;
    } else if (arg == "--sheet") {
      o.sheet = true;
    } else if (arg == "--effect") {
      if (!value(v)) return "--effect needs a number from 0 to 34";
      if (!ParseNumber(v, 0, kLastEffectNumber, n))
        return "--effect " + v + ": the effect must be a number from 0 to 34 (see --list)";
      o.effect = static_cast<int>(n);
    } else if (arg == "--size") {
      if (!value(v)) return "--size needs a size such as 1024x576";
      if (std::string problem = ParseSize(v, o.width, o.height); !problem.empty()) return problem;
    } else if (arg == "--seed") {
      if (!value(v)) return "--seed needs a number";
      if (!ParseNumber(v, 0, 4294967295LL, n))
        return "--seed " + v + ": expected a number from 0 to 4294967295";
      o.seed = static_cast<uint32_t>(n);
    } else if (arg == "--from") {
      if (!value(o.from)) return "--from needs a picture file";
    } else if (arg == "--to") {
      if (!value(o.to)) return "--to needs a picture file";
    } else if (arg == "--out") {
      if (!value(o.out)) return "--out needs a folder";
    } else if (arg == "--gif") {
      if (!value(o.gif)) return "--gif needs a file name";
    } else {
      return "unknown option " + arg;
    }
  }
  if (o.help || o.list) return {};
  if (o.effect < 0) return "--effect is missing";
  if (o.width == 0) return "--size is missing";
  if (o.from.empty()) return "--from is missing";
  if (o.to.empty()) return "--to is missing";
  if (o.out.empty() && o.gif.empty()) return "--out or --gif is needed";
  if (o.sheet && o.out.empty()) return "--sheet needs --out";
  // A GIF keeps its screen size in 16 bits a side.
  if (!o.gif.empty() && (o.width > 65535 || o.height > 65535))
    return "--size " + std::to_string(o.width) + "x" + std::to_string(o.height) +
           ": a GIF may be at most 65535 pixels a side";
  return {};
}

// Loads a picture as the show window does, at its own size, upright, over the
// show's background. Why a file cannot be read at all is said first: only
// regular files are, opened without blocking, so a FIFO is refused and never
// waited on.
void LoadPicture(TImage& image, const std::string& fileName, TColor background) {
  {
    TRegularFile file;
    if (!file.Open(fileName)) throw EKorvani("cannot read " + fileName + ": " + file.Why());
  }
  // The show's own loader, suffix, orientation and background alike; its
  // words name the file at their end, which this message names first.
  const TShowLoadOptions options{background, true};
  try {
    image.Picture.LoadWith([&](TBitmap& picture, TBitmap& spare) {
      LoadShowPicture(fileName, options, picture, spare);
    });
  } catch (const std::exception& e) {
    std::string words = e.what();
    const std::string tail = ": " + fileName;
    if (words.size() > tail.size() &&
        words.compare(words.size() - tail.size(), tail.size(), tail) == 0)
      words.resize(words.size() - tail.size());
    throw EKorvani("cannot read " + fileName + ": " + words);
  }
  image.SetSize(image.Picture.Width(), image.Picture.Height());
}

// A PNG file of the screen: 8-bit RGB, every row filtered by the filter that
// leaves the smallest sum of byte magnitudes, deflated at zlib's default
// level with its strategy for filtered data, in IDAT chunks of 8 KiB, with a
// pixel density of 96 dots per inch.
std::vector<uint8_t> EncodePng(const TBitmap& b) {
  const size_t w = static_cast<size_t>(b.Width()), h = static_cast<size_t>(b.Height());
  std::vector<uint8_t> rgb(w * h * 3);
  const TPixel* p = b.Bits();
  for (size_t i = 0; i < w * h; ++i) {
    rgb[i * 3] = static_cast<uint8_t>(p[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(p[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(p[i]);
  }
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> png(spng_ctx_new(SPNG_CTX_ENCODER),
                                                                spng_ctx_free);
  if (!png) throw std::bad_alloc();
  spng_ihdr ihdr{
      static_cast<uint32_t>(w), static_cast<uint32_t>(h), 8, SPNG_COLOR_TYPE_TRUECOLOR, 0, 0, 0};
  spng_phys phys{3780, 3780, 1};
  int error = spng_set_option(png.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (!error) error = spng_set_option(png.get(), SPNG_IMG_COMPRESSION_STRATEGY, Z_FILTERED);
  if (!error) error = spng_set_ihdr(png.get(), &ihdr);
  if (!error) error = spng_set_phys(png.get(), &phys);
  if (!error)
    error =
        spng_encode_image(png.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t length = 0;
  void* data = error ? nullptr : spng_get_png_buffer(png.get(), &length, &error);
  if (!data) throw std::runtime_error(spng_strerror(error));
  std::vector<uint8_t> file(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
  std::free(data);

  // The zlib header names the smallest window that holds the whole filtered
  // picture, as in the frames the tool has always written (the deflated
  // data is the same for any window that holds it).
  const uint64_t filtered = (w * 3 + 1) * h;
  constexpr size_t kFirstChunk = 8 + 25 + 21;  // signature, IHDR, pHYs
  if (filtered <= 16384 && file.size() > kFirstChunk + 10) {
    uint8_t* z = file.data() + kFirstChunk + 8;
    unsigned cinfo = z[0] >> 4;
    uint64_t half = uint64_t{1} << (cinfo + 7);
    if ((z[0] & 0x0F) == 8 && cinfo <= 7 && filtered <= half) {
      do {
        half >>= 1;
        --cinfo;
      } while (cinfo > 0 && filtered <= half);
      z[0] = static_cast<uint8_t>((z[0] & 0x0F) | (cinfo << 4));
      const unsigned level = z[1] & 0xE0u;
      z[1] = static_cast<uint8_t>(level + 31 - ((z[0] << 8) + level) % 31);
      const uint8_t* chunk = file.data() + kFirstChunk;
      const uint32_t size = (uint32_t{chunk[0]} << 24) | (uint32_t{chunk[1]} << 16) |
                            (uint32_t{chunk[2]} << 8) | chunk[3];
      const uLong crc = crc32(0, chunk + 4, size + 4);
      uint8_t* at = file.data() + kFirstChunk + 8 + size;
      for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    }
  }
  return file;
}

// Writes a picture as PNG under a temporary name and renames it when every
// write has succeeded, so a full disk is reported and leaves no half frame.
void SavePng(const TBitmap& picture, const std::string& name) {
  std::vector<uint8_t> bytes;
  try {
    bytes = EncodePng(picture);
  } catch (const std::runtime_error& e) {
    throw EKorvani("cannot write " + name + ": the picture cannot be encoded (" + e.what() + ")");
  }
  const std::string temp = name + ".part";
  TOutputFile file;
  std::string why;
  if (!file.Create(temp)) throw EKorvani("cannot write " + name + ": " + file.Why());
  if (!file.Write(bytes.data(), bytes.size()) || !file.Close() || !MoveFileOver(temp, name, why)) {
    if (why.empty()) why = file.Why();
    if (file.IsOpen()) file.Close();
    RemoveRegularFile(temp);
    throw EKorvani("cannot write " + name + ": " + why);
  }
}

// Standard output carries the log and the lists; an error in writing it
// (a full disk, a closed pipe) fails the run like any other write.
bool FlushStandardOutput() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "korvani-frames: cannot write to standard output: %s\n",
               std::strerror(errno));
  return false;
}

// Digits of 3 x 5 cells for the frame numbers under the sheet's pictures,
// each row of a glyph three bits, the leftmost cell the highest.
constexpr std::array<std::array<uint8_t, 5>, 10> kDigits = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 3, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 2, 2},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

// Writes the number with its top-left corner at (x, y), in cells of two pixels.
void DrawNumber(TBitmap& sheet, int x, int y, size_t number, TPixel colour) {
  constexpr int kCell = 2;
  for (const char c : std::to_string(number)) {
    const auto& glyph = kDigits[static_cast<size_t>(c - '0')];
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (glyph[static_cast<size_t>(row)] & (4 >> col))
          for (int dy = 0; dy < kCell; ++dy)
            for (int dx = 0; dx < kCell; ++dx)
              sheet.SetPixel(x + col * kCell + dx, y + row * kCell + dy, colour);
    x += 4 * kCell;
  }
}

TBitmap Thumbnail(const TBitmap& screen, int32_t w, int32_t h) {
  TBitmap thumb(w, h);
  SmoothScale(thumb, TRect{0, 0, w, h}, screen);
  return thumb;
}

TBitmap ContactSheet(const std::vector<TBitmap>& thumbs) {
  constexpr int kColumns = 8, kGap = 4, kCaption = 14;
  const int tw = thumbs.front().Width(), th = thumbs.front().Height();
  const int rows = (static_cast<int>(thumbs.size()) + kColumns - 1) / kColumns;
  TBitmap sheet(kGap + kColumns * (tw + kGap), kGap + rows * (th + kCaption + kGap));
  sheet.Fill(0xFF404040u);
  for (size_t i = 0; i < thumbs.size(); ++i) {
    const int x = kGap + static_cast<int>(i % kColumns) * (tw + kGap);
    const int y = kGap + static_cast<int>(i / kColumns) * (th + kCaption + kGap);
    for (int ty = 0; ty < th; ++ty)
      for (int tx = 0; tx < tw; ++tx) sheet.SetPixel(x + tx, y + ty, thumbs[i].Pixel(tx, ty));
    DrawNumber(sheet, x, y + th + 2, i, 0xFFFFFFFFu);
  }
  return sheet;
}

#ifdef KORVANI_HAVE_GIF

// An animated GIF written frame by frame. One palette of 255 colours serves
// the whole file: every frame of a transition is made of the pixels of the
// old and the new screen, so a median cut over those two fits them all.
// Index 255 is transparent: a frame after the first carries only the
// rectangle that changed, its unchanged pixels transparent over the frame
// before (left in place), which keeps a transition that uncovers a strip per
// frame small. A frame equal to the one before only lengthens that one.
class GifWriter {
 public:
  static constexpr int kTransparent = 255;

  GifWriter(std::string path, int32_t w, int32_t h)
      : path_(std::move(path)), w_(w), h_(h), prev_(Area()), cur_(Area()) {}
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  ~GifWriter() {
    if (gif_) EGifCloseFile(gif_, nullptr);
  }

  bool HasPalette() const { return !palette_.empty(); }
  // The file has been opened (and is incomplete until Finish).
  bool Started() const { return started_; }

  // The palette from the screens before and after the transition.
  void MakePalette(const TPixel* before, const TPixel* after);

  // Adds the screen as the next frame, shown for `centiseconds`.
  void AddFrame(const TPixel* screen, int centiseconds);

  // Lengthens the last frame (a pause at the end) and completes the file.
  void Finish(int extraCentiseconds);

 private:
  struct Pending {
    int left = 0, top = 0, width = 0, height = 0, delay = 0;
    std::vector<GifByteType> pixels;
  };

  size_t Area() const { return static_cast<size_t>(w_) * static_cast<size_t>(h_); }
  uint8_t Index(TPixel p);
  void Open();
  void WritePending();
  // giflib's output: kept in memory and written in large pieces.
  static int Output(GifFileType* gif, const GifByteType* data, int n);
  bool Flush();
  // A failed write is told in the system's words, anything else in giflib's.
  [[noreturn]] void Fail(int code) const {
    const char* why = GifErrorString(code);
    if (!file_.Why().empty()) why = file_.Why().c_str();
    throw EKorvani("cannot write " + path_ + ": " + (why ? why : "GIF error"));
  }

  std::string path_;
  int32_t w_, h_;
  GifFileType* gif_ = nullptr;
  TOutputFile file_;
  std::vector<uint8_t> buffer_;
  std::vector<std::array<uint8_t, 3>> palette_;
  // Nearest palette entry per colour at 6 bits a channel, filled as colours come.
  std::vector<int16_t> nearest_ = std::vector<int16_t>(1 << 18, -1);
  std::vector<uint8_t> prev_, cur_;
  bool first_ = true, started_ = false;
  std::optional<Pending> pending_;
};

void GifWriter::MakePalette(const TPixel* before, const TPixel* after) {
  struct Bin {
    uint32_t key = 0;
    uint64_t count = 0, r = 0, g = 0, b = 0;
  };
  std::vector<Bin> hist(1 << 18);
  for (const TPixel* screen : {before, after}) {
    for (size_t i = 0; i < Area(); ++i) {
      const uint32_t r = (screen[i] >> 16) & 255, g = (screen[i] >> 8) & 255, b = screen[i] & 255;
      Bin& bin = hist[((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2)];
      ++bin.count;
      bin.r += r;
      bin.g += g;
      bin.b += b;
    }
  }
  std::vector<Bin> bins;
  for (uint32_t k = 0; k < hist.size(); ++k) {
    if (hist[k].count == 0) continue;
    hist[k].key = k;
    bins.push_back(hist[k]);
  }
  const auto channel = [](const Bin& bin, int c) { return (bin.key >> (12 - 6 * c)) & 63; };

  // Median cut: split the box with the most pixels times the longest side,
  // along that side, at the pixel median.
  struct Box {
    size_t begin, end;
    uint64_t count;
    int axis, length;
  };
  const auto measure = [&](size_t begin, size_t end) {
    Box box{begin, end, 0, 0, 0};
    std::array<uint32_t, 3> lo{63, 63, 63}, hi{0, 0, 0};
    for (size_t i = begin; i < end; ++i) {
      box.count += bins[i].count;
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], channel(bins[i], c));
        hi[c] = std::max(hi[c], channel(bins[i], c));
      }
    }
    for (int c = 0; c < 3; ++c) {
      const int length = static_cast<int>(hi[c] - lo[c]);
      if (length > box.length) box.length = length, box.axis = c;
    }
    return box;
  };
  std::vector<Box> boxes{measure(0, bins.size())};
  while (boxes.size() < kTransparent) {
    size_t pick = boxes.size();
    uint64_t best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const uint64_t score = boxes[i].count * static_cast<uint64_t>(boxes[i].length);
      if (boxes[i].end - boxes[i].begin > 1 && score >= best) best = score, pick = i;
    }
    if (pick == boxes.size()) break;  // every box is one colour
    const Box box = boxes[pick];
    std::sort(bins.begin() + static_cast<std::ptrdiff_t>(box.begin),
              bins.begin() + static_cast<std::ptrdiff_t>(box.end), [&](const Bin& a, const Bin& b) {
                return channel(a, box.axis) < channel(b, box.axis);
              });
    size_t split = box.begin + 1;
    for (uint64_t seen = bins[box.begin].count; split + 1 < box.end && seen * 2 < box.count;
         ++split)
      seen += bins[split].count;
    boxes[pick] = measure(box.begin, split);
    boxes.push_back(measure(split, box.end));
  }
  for (const Box& box : boxes) {
    uint64_t r = 0, g = 0, b = 0;
    for (size_t i = box.begin; i < box.end; ++i) r += bins[i].r, g += bins[i].g, b += bins[i].b;
    const uint64_t n = std::max<uint64_t>(box.count, 1);
    palette_.push_back({static_cast<uint8_t>((r + n / 2) / n),
                        static_cast<uint8_t>((g + n / 2) / n),
                        static_cast<uint8_t>((b + n / 2) / n)});
  }
  Open();
}

uint8_t GifWriter::Index(TPixel p) {
  const uint32_t key = (((p >> 18) & 63) << 12) | (((p >> 10) & 63) << 6) | ((p >> 2) & 63);
  int16_t& slot = nearest_[key];
  if (slot < 0) {
    // The centre of the 6-bit cell stands for every colour in it.
    const int r = static_cast<int>((key >> 12) << 2) + 2,
              g = static_cast<int>(((key >> 6) & 63) << 2) + 2,
              b = static_cast<int>((key & 63) << 2) + 2;
    int best = 0, bestDistance = 1 << 30;
    for (size_t i = 0; i < palette_.size(); ++i) {
      const int dr = r - palette_[i][0], dg = g - palette_[i][1], db = b - palette_[i][2];
      // Weighted as the eye weighs the channels.
      const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
    }
    slot = static_cast<int16_t>(best);
  }
  return static_cast<uint8_t>(slot);
}

int GifWriter::Output(GifFileType* gif, const GifByteType* data, int n) {
  auto& self = *static_cast<GifWriter*>(gif->UserData);
  self.buffer_.insert(self.buffer_.end(), data, data + n);
  if (self.buffer_.size() >= (size_t{1} << 16) && !self.Flush()) return 0;
  return n;
}

bool GifWriter::Flush() {
  const bool written = file_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  return written;
}

void GifWriter::Open() {
  // Opened here rather than by giflib, which makes its files private (0600):
  // a GIF is made to be shared, so it gets the user's normal file mode.
  if (!file_.Create(path_)) throw EKorvani("cannot write " + path_ + ": " + file_.Why());
  started_ = true;
  int error = 0;
  gif_ = EGifOpen(this, &GifWriter::Output, &error);
  if (!gif_) Fail(error);
  std::array<GifColorType, 256> colours{};
  for (size_t i = 0; i < palette_.size(); ++i)
    colours[i] = {palette_[i][0], palette_[i][1], palette_[i][2]};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  if (!map) throw EKorvani("cannot write " + path_ + ": out of memory");
  EGifSetGifVersion(gif_, true);
  const int screen = EGifPutScreenDesc(gif_, w_, h_, 8, 0, map);
  GifFreeMapObject(map);
  if (screen == GIF_ERROR) Fail(gif_->Error);
  // Loop forever (the application extension browsers know).
  static const GifByteType kLoop[3] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR)
    Fail(gif_->Error);
}

// An ordered dither softens the bands the palette leaves in smooth skies.
// It depends only on the place of a pixel, so a pixel that stays keeps its
// index and the changed rectangle stays small. Six levels up or down is about
// the step between neighbouring palette colours in a sky.
TPixel Dithered(TPixel p, int x, int y) {
  constexpr int kAmplitude = 6;
  static constexpr std::array<int, 16> kBayer = {0, 8,  2, 10, 12, 4, 14, 6,
                                                 3, 11, 1, 9,  15, 7, 13, 5};
  const int offset = (kBayer[static_cast<size_t>((y & 3) * 4 + (x & 3))] - 8) * kAmplitude / 8;
  TPixel out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c = std::clamp(static_cast<int>((p >> shift) & 255) + offset, 0, 255);
    out |= static_cast<TPixel>(c) << shift;
  }
  return out;
}

void GifWriter::AddFrame(const TPixel* screen, int centiseconds) {
  for (int y = 0; y < h_; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w_);
    for (int x = 0; x < w_; ++x)
      cur_[row + static_cast<size_t>(x)] =
          Index(Dithered(screen[row + static_cast<size_t>(x)], x, y));
  }
  int left = w_, top = h_, right = -1, bottom = -1;
  if (first_) {
    left = top = 0, right = w_ - 1, bottom = h_ - 1;
  } else {
    for (int y = 0; y < h_; ++y) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w_);
      for (int x = 0; x < w_; ++x) {
        if (cur_[row + static_cast<size_t>(x)] == prev_[row + static_cast<size_t>(x)]) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0) {  // nothing changed
    if (pending_) pending_->delay += centiseconds;
    return;
  }
  WritePending();
  Pending frame{left, top, right - left + 1, bottom - top + 1, centiseconds, {}};
  frame.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
  size_t k = 0;
  for (int y = top; y <= bottom; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w_);
    for (int x = left; x <= right; ++x, ++k) {
      const size_t i = row + static_cast<size_t>(x);
      frame.pixels[k] = !first_ && cur_[i] == prev_[i] ? kTransparent : cur_[i];
    }
  }
  pending_ = std::move(frame);
  first_ = false;
  std::swap(prev_, cur_);
}

void GifWriter::WritePending() {
  if (!pending_) return;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = std::min(pending_->delay, 65535);
  control.TransparentColor = kTransparent;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
          GIF_ERROR ||
      EGifPutImageDesc(gif_, pending_->left, pending_->top, pending_->width, pending_->height,
                       false, nullptr) == GIF_ERROR)
    Fail(gif_->Error);
  for (int y = 0; y < pending_->height; ++y) {
    if (EGifPutLine(
            gif_,
            pending_->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pending_->width),
            pending_->width) == GIF_ERROR)
      Fail(gif_->Error);
  }
  pending_.reset();
}

void GifWriter::Finish(int extraCentiseconds) {
  if (pending_) pending_->delay += extraCentiseconds;
  WritePending();
  int error = 0;
  GifFileType* gif = gif_;
  gif_ = nullptr;
  if (EGifCloseFile(gif, &error) == GIF_ERROR) Fail(error);
  if (!Flush() || !file_.Close()) Fail(E_GIF_ERR_WRITE_FAILED);
}

#endif  // KORVANI_HAVE_GIF

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const std::string problem = Parse(argc, argv, o); !problem.empty()) {
    std::fprintf(stderr, "korvani-frames: %s\n%s\n(korvani-frames --help explains every option)\n",
                 problem.c_str(), kUsage);
    return 2;
  }
  if (o.help) {
    std::printf("%s\n\n%s\n", kUsage, kHelp);
    return FlushStandardOutput() ? 0 : 1;
  }
  if (o.list) {
    for (size_t n = 0; n < kEffects.size(); ++n) std::printf("%2zu  %s\n", n, kEffects[n]);
    return FlushStandardOutput() ? 0 : 1;
  }
#ifndef KORVANI_HAVE_GIF
  if (!o.gif.empty()) {
    std::fprintf(stderr,
                 "korvani-frames: --gif is not available: this copy was built without giflib "
                 "(install libgif-dev and build again); --out writes PNG frames\n");
    return 2;
  }
#endif

  UseNoDisplay();
  // The transition window reads the screen size when it is created.
  SetScreenSizeOverride(o.width, o.height);
  TApplication app;
  std::string reported;
  app.MessageBoxHook = [&](const std::string& text) { reported = text; };
  if (o.seed) {
    SetRandSeed(*o.seed);
  } else {
    Randomize();
  }
  Application->CreateForm(FotoOverloopForm);
  if (!reported.empty()) {
    std::fprintf(stderr, "korvani-frames: %s\n", reported.c_str());
    return 1;
  }
  TFotoOverloopForm& engine = *FotoOverloopForm;
  TBitmapShowTarget screen(o.width, o.height);

  if (!o.out.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    if (ec || !std::filesystem::is_directory(o.out)) {
      std::fprintf(stderr, "korvani-frames: cannot make the folder %s: %s\n", o.out.c_str(),
                   ec ? ec.message().c_str() : "a file of that name is in the way");
      return 1;
    }
  }
  const int thumbWidth = std::min(o.width, 192);
  const int thumbHeight = std::max(1, static_cast<int>(int64_t{o.height} * thumbWidth / o.width));
  std::vector<TBitmap> thumbs;

  int frame = 0;
  const auto writeFrame = [&] {
    if (o.out.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%03d.png", frame);
    SavePng(screen.Surface, o.out + name);
    if (o.sheet) thumbs.push_back(Thumbnail(screen.Surface, thumbWidth, thumbHeight));
  };

#ifdef KORVANI_HAVE_GIF
  std::unique_ptr<GifWriter> gif;
#endif
  try {
#ifdef KORVANI_HAVE_GIF
    constexpr int kFrameCs = 5, kPauseCs = 100;
    if (!o.gif.empty()) gif = std::make_unique<GifWriter>(o.gif, o.width, o.height);
    std::vector<TPixel> before;
    // The first GIF frame is the old screen, once the palette can be made
    // from it and the composed new screen.
    const auto gifStart = [&] {
      if (!gif || gif->HasPalette()) return;
      gif->MakePalette(before.data(), engine.BronImage.CanvasBitmap().Bits());
      gif->AddFrame(before.data(), kPauseCs);
    };
    const auto gifFrame = [&] {
      if (!gif) return;
      gifStart();
      gif->AddFrame(screen.Surface.Bits(), kFrameCs);
    };
#endif

    TImage from, to;
    LoadPicture(from, o.from, screen.BackgroundColor);
    LoadPicture(to, o.to, screen.BackgroundColor);

    engine.ShowPicture(screen, from, 0, false, o.fit);
    while (screen.TransitionRunning) engine.FotoOverloopTimerTimer();
#ifdef KORVANI_HAVE_GIF
    if (gif)
      before.assign(
          screen.Surface.Bits(),
          screen.Surface.Bits() + static_cast<size_t>(o.width) * static_cast<size_t>(o.height));
    // The 80 x 80 crumble is drawn inside ShowPicture: the GIF shows it in
    // the steps of an ordinary transition, 128 blocks a frame.
    int copies = 0;
    const bool crumbleInCall = o.effect == 24;
#endif
    engine.OnCopy = [&](const TRect& d, const TRect& s) {
      if (o.log) {
        std::printf("%d %d %d %d %d %d %d %d %d\n", frame, d.Left, d.Top, d.Right, d.Bottom, s.Left,
                    s.Top, s.Right, s.Bottom);
      }
#ifdef KORVANI_HAVE_GIF
      if (crumbleInCall && frame == 0 && ++copies % 128 == 0) gifFrame();
#endif
    };
    // ShowPicture paints the first frame itself (and all of effect 24):
    // frame 0 is then the screen just before it.
    const bool firstInCall = o.effect != 24;
    if (firstInCall) {
      writeFrame();
      frame = 1;
    }
    engine.ShowPicture(screen, to, static_cast<uint16_t>(o.effect), false, o.fit);
#ifdef KORVANI_HAVE_GIF
    if (gif && firstInCall) {
      gifStart();
      gif->AddFrame(before.data(), kFrameCs);
    }
#endif
    writeFrame();
#ifdef KORVANI_HAVE_GIF
    gifFrame();
#endif
    while (screen.TransitionRunning) {
      ++frame;
      engine.FotoOverloopTimerTimer();
      writeFrame();
#ifdef KORVANI_HAVE_GIF
      gifFrame();
#endif
    }
#ifdef KORVANI_HAVE_GIF
    if (gif) gif->Finish(kPauseCs);
#endif
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "korvani-frames: %s\n", e.what());
#ifdef KORVANI_HAVE_GIF
    // No half-written GIF is left behind; a GIF sent to a device or a pipe
    // is not ours to remove.
    if (gif && gif->Started()) {
      gif.reset();
      RemoveRegularFile(o.gif);
    }
#endif
    return 1;
  }
  if (!FlushStandardOutput()) return 1;

  if (o.sheet) {
    try {
      SavePng(ContactSheet(thumbs), o.out + "/sheet.png");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvani-frames: %s\n", e.what());
      return 1;
    }
  }
  return 0;
}
