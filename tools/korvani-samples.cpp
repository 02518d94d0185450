// korvani-samples [DIR]: writes the sample pictures the show plays when it has
// nothing else, into DIR (default: "images" beside this program). Eight
// scenes of varied sizes and aspects, six as JPEG and two as 24-bit BMP, each
// with its number in large digits at the top left so a viewer can tell which
// one is on screen. Everything is computed, so the files are the same on
// every run; files that already exist are left alone.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "platform/os/OutputFile.h"
#include "platform/os/Runtime.h"

namespace {

// Channels are nominally 0 to 1, but nothing here enforces that. They stay as doubles while layers
// are blended, so rounding happens once, in Picture::Bytes, which also clamps stray values.
struct Rgb {
  double r, g, b;
};

// Goes from a at t = 0 to b at t = 1. Clamping t lets callers pass a fraction slightly out of
// range, as Mountains does on the first row of a ridge.
Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Hue 0..1 at full saturation, value v.
Rgb Hue(double h, double v = 1.0) {
  // Only the fraction of h counts, so hues wrap: 1.25 equals 0.25. That becomes 1.5, so sector 1
  // with f = 0.5, and the result at v = 1 is {0.5, 1, 0}.
  h = (h - std::floor(h)) * 6.0;
  const int i = static_cast<int>(h);
  const double f = h - i;
  const double q = v * (1 - f), t = v * f;
  // The remainder matters when h is a tiny negative number: subtracting its floor can round to
  // exactly 1, giving sector 6, which must be red again.
  switch (i % 6) {
    case 0:
      return {v, t, 0};
    case 1:
      return {q, v, 0};
    case 2:
      return {0, v, t};
    case 3:
      return {0, q, v};
    case 4:
      return {t, 0, v};
    default:
      return {v, 0, q};
  }
}

// A canvas of w x h pixels stored row by row from the top-left corner. Scenes paint on it in
// order, later layers over earlier ones, and an encoder then reads it through Bytes.
class Picture {
 public:
  // Pixels start out black. The cast makes the product a size_t, so it is not computed in int.
  Picture(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h) {}
  int W() const { return w_; }
  int H() const { return h_; }
  // No bounds check: callers must keep x in 0..w-1 and y in 0..h-1. Disc and Box clip their loops
  // for this reason.
  Rgb& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
  void Each(const std::function<Rgb(int, int)>& f) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) At(x, y) = f(x, y);
  }
  // A disc with a soft edge of `soft` pixels, blended at `alpha`.
  void Disc(double cx, double cy, double r, Rgb c, double alpha = 1.0, double soft = 1.5) {
    // The reach is the radius plus the whole soft width, a little more than needed, cut to the
    // picture. A disc partly outside therefore draws just its visible part.
    const int x0 = std::max(0, static_cast<int>(cx - r - soft)),
              x1 = std::min(w_ - 1, static_cast<int>(cx + r + soft));
    const int y0 = std::max(0, static_cast<int>(cy - r - soft)),
              y1 = std::min(h_ - 1, static_cast<int>(cy + r + soft));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        // Distance is taken from the pixel's centre, hence the added halves.
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        // The edge fades across `soft` pixels centred on the radius. With r = 95 and soft = 4,
        // cover is 1 up to 93, 0.5 at 95 and 0 from 97. The division requires soft above zero.
        const double cover = std::clamp((r + soft / 2 - d) / soft, 0.0, 1.0);
        if (cover > 0) At(x, y) = Mix(At(x, y), c, cover * alpha);
      }
    }
  }
  // x1 and y1 are exclusive, so boxes that share an edge neither overlap nor leave a gap. Parts
  // outside the picture are clipped, and a reversed box draws nothing.
  void Box(int x0, int y0, int x1, int y1, Rgb c, double alpha = 1.0) {
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) At(x, y) = Mix(At(x, y), c, alpha);
  }
  std::vector<uint8_t> Bytes() const {  // R, G, B rows, top first
    std::vector<uint8_t> out;
    out.reserve(px_.size() * 3);
    for (const Rgb& p : px_) {
      // Clamping comes before the conversion, since a value outside 0..255 would not survive the
      // cast to a byte. A channel of 0.5 gives 127.5 and rounds to 128.
      for (double v : {p.r, p.g, p.b})
        out.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)));
    }
    return out;
  }

 private:
  int w_, h_;
  std::vector<Rgb> px_;
};

// A fixed pseudo-random sequence, so every run draws the same scene.
struct Lcg {
  uint32_t s;
  double Next() {
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
    s = s * 1664525u + 1013904223u;
    // Drops the low 8 bits, the least random ones in such a generator, and divides the remaining
    // 24 by 2^24. The result is at least 0 and below 1.
    return (s >> 8) / 16777216.0;
  }
};

// The picture's number in 5 x 7 cell digits on a dark box, top left.
void Label(Picture& p, int number) {
  static const char* const kDigits[10][7] = {
      {"01110", "10001", "10011", "10101", "11001", "10001", "01110"},
      {"00100", "01100", "00100", "00100", "00100", "00100", "01110"},
      {"01110", "10001", "00001", "00010", "00100", "01000", "11111"},
      {"11110", "00001", "00001", "01110", "00001", "00001", "11110"},
      {"00010", "00110", "01010", "10010", "11111", "00010", "00010"},
      {"11111", "10000", "11110", "00001", "00001", "10001", "01110"},
      {"00110", "01000", "10000", "11110", "10001", "10001", "01110"},
      {"11111", "00001", "00010", "00100", "01000", "01000", "01000"},
      {"01110", "10001", "10001", "01110", "10001", "10001", "01110"},
      {"01110", "10001", "10001", "01111", "00001", "00010", "01100"},
  };
  // The number must not be negative: a minus sign would index outside the digit table.
  const std::string text = std::to_string(number);
  // The cell follows the picture's height, so the label keeps its proportion: 33 pixels at 1080
  // rows, 7 at 240. The floor of 4 keeps it legible on very small pictures.
  const int cell = std::max(4, p.H() / 32);
  const int margin = cell * 2;
  // Each digit takes 5 cells plus 1 of spacing, and the last needs no spacing: one digit is 5
  // cells wide, two are 11.
  const int width = static_cast<int>(text.size()) * 6 * cell - cell;
  // The digits start at twice the margin, so the box extends one margin beyond them on every side.
  // With 33-pixel cells it spans x from 66 to 363 and the digit 132 to 297.
  p.Box(margin, margin, margin * 3 + width, margin * 3 + 7 * cell, {0, 0, 0}, 0.6);
  for (size_t i = 0; i < text.size(); ++i) {
    const int d = text[i] - '0';
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        if (kDigits[d][row][col] != '1') continue;
        const int x = margin * 2 + (static_cast<int>(i) * 6 + col) * cell,
                  y = margin * 2 + row * cell;
        p.Box(x, y, x + cell, y + cell, {1, 1, 1});
      }
    }
  }
}

Picture Sunset() {
  Picture p(1920, 1080);
  const double horizon = p.H() * 0.62, sunX = p.W() * 0.64, sunY = horizon - 110;
  p.Each([&](int x, int y) {
    if (y < horizon) {
      const double t = y / horizon;
      // Two gradients that meet in the same colour at t = 0.55, so no seam shows there.
      Rgb sky = t < 0.55 ? Mix({0.10, 0.12, 0.35}, {0.75, 0.30, 0.45}, t / 0.55)
                         : Mix({0.75, 0.30, 0.45}, {1.00, 0.62, 0.25}, (t - 0.55) / 0.45);
      const double glow = std::exp(-std::hypot(x - sunX, y - sunY) / 260.0);
      return Mix(sky, {1.0, 0.85, 0.55}, glow * 0.8);
    }
    const double t = (y - horizon) / (p.H() - horizon);
    Rgb sea = Mix({0.55, 0.25, 0.30}, {0.05, 0.08, 0.20}, t);
    // The sun's reflection is narrow at the horizon and widens toward the viewer: its falloff
    // grows from 90 to 350 pixels.
    const double band = std::exp(-std::abs(x - sunX) / (90.0 + 260.0 * t));
    const double ripple = 0.5 + 0.5 * std::sin(y * 0.9 + std::sin(x * 0.02) * 3.0);
    return Mix(sea, {1.0, 0.75, 0.40}, band * ripple * 0.85);
  });
  p.Disc(sunX, sunY, 95, {1.0, 0.93, 0.70}, 1.0, 4);
  // A thin dark line over the seam between sky and sea; it covers rows 669 to 671.
  p.Box(0, static_cast<int>(horizon), p.W(), static_cast<int>(horizon) + 3, {0.35, 0.15, 0.25},
        0.6);
  return p;
}

Picture Rings() {
  Picture p(1600, 1200);
  const double cx = p.W() * 0.45, cy = p.H() * 0.55;
  p.Each([&](int x, int y) {
    const double d = std::hypot(x - cx, y - cy);
    // The cosine repeats every 18 x 2 pi, about 113 pixels, which sets the ring spacing.
    // Brightness swings between 0.5 and 1, while the hue takes 900 pixels for a full turn.
    const double shade = 0.75 + 0.25 * std::cos(d / 18.0);
    return Mix(Hue(d / 900.0, shade), {1, 1, 1}, std::exp(-d / 120.0));
  });
  return p;
}

Picture Mountains() {
  Picture p(1024, 768);
  p.Each([&](int, int y) {
    return Mix({0.45, 0.65, 0.95}, {0.92, 0.90, 0.85}, static_cast<double>(y) / p.H());
  });
  p.Disc(780, 170, 60, {1.0, 0.98, 0.85}, 0.9, 20);
  const Rgb layers[4] = {
      {0.55, 0.62, 0.78}, {0.38, 0.48, 0.66}, {0.22, 0.35, 0.45}, {0.12, 0.22, 0.18}};
  // Far to near: each layer fills down to the bottom edge and so covers the ones before it.
  // Reversing the order would bury the near ridges.
  for (int l = 0; l < 4; ++l) {
    for (int x = 0; x < p.W(); ++x) {
      const double ridge =
          p.H() * (0.42 + 0.12 * l) + 60 * std::sin(x * (0.006 + 0.003 * l) + l * 1.7) +
          25 * std::sin(x * (0.021 + 0.004 * l) + l) + 8 * std::sin(x * 0.09 + l * 3);
      for (int y = std::max(0, static_cast<int>(ridge)); y < p.H(); ++y) {
        p.At(x, y) = Mix(layers[l], {0, 0, 0}, (y - ridge) / (p.H() * 1.6));
      }
    }
  }
  return p;
}

Picture Stripes() {
  Picture p(800, 600);
  p.Each([&](int x, int y) {
    // Each whole step of s is one slanted stripe, 60 pixels wide along a row. The whole part picks
    // one of nine hues and the fraction darkens the stripe from 0.9 to 0.7: x = 120, y = 0 gives s
    // = 2, hue 2/9.
    const double s = (x + y * 0.7) / 60.0;
    return Hue(std::floor(s) / 9.0, 0.9 - 0.2 * (s - std::floor(s)));
  });
  p.Disc(400, 300, 170, {1, 1, 1}, 0.85, 3);
  p.Disc(400, 300, 110, {0.15, 0.15, 0.2}, 0.9, 3);
  return p;
}

Picture Balloons() {
  Picture p(900, 1200);
  p.Each([&](int, int y) {
    return Mix({0.35, 0.60, 0.95}, {0.85, 0.93, 1.0}, static_cast<double>(y) / p.H());
  });
  Lcg rng{7};
  for (int i = 0; i < 9; ++i) {
    // Declarators in one declaration are evaluated left to right, so x, y and r take successive
    // numbers. Inserting or reordering a draw changes every balloon after it.
    const double x = 90 + rng.Next() * 720, y = 150 + rng.Next() * 800, r = 50 + rng.Next() * 45;
    // The string, one row per step, goes down before the body, so the balloon's own discs lie over
    // its top end.
    for (int k = 0; k < 260; ++k)
      p.Box(static_cast<int>(x + std::sin(k * 0.05) * 6), static_cast<int>(y + r + k),
            static_cast<int>(x + std::sin(k * 0.05) * 6) + 2, static_cast<int>(y + r + k) + 1,
            {0.3, 0.3, 0.3});
    const Rgb c = Hue(i / 9.0, 0.95);
    // A darkened disc first; the brighter one, shifted up and left, leaves it showing as shade at
    // the lower right.
    p.Disc(x, y, r, Mix(c, {0, 0, 0}, 0.25));
    p.Disc(x - r * 0.12, y - r * 0.12, r * 0.82, c, 1.0, r * 0.3);
    p.Disc(x - r * 0.4, y - r * 0.4, r * 0.18, {1, 1, 1}, 0.6, r * 0.15);
  }
  // Painted last, the ground hides the strings that hang below row 1120.
  p.Box(0, 1120, 900, 1200, {0.25, 0.55, 0.25});
  return p;
}

Picture Blocks() {
  Picture p(320, 240);
  p.Each([](int, int) { return Rgb{0.96, 0.94, 0.88}; });
  p.Box(0, 0, 130, 140, {0.85, 0.12, 0.10});
  p.Box(230, 0, 320, 90, {0.10, 0.25, 0.70});
  p.Box(130, 170, 260, 240, {0.98, 0.82, 0.10});
  p.Box(260, 140, 320, 240, {0.10, 0.10, 0.10});
  // The bars are 8 pixels wide, centred on the edges of the colour boxes, and drawn after them to
  // cover the joins.
  for (int x : {130, 230, 260}) p.Box(x - 4, 0, x + 4, 240, {0.05, 0.05, 0.05});
  for (int y : {90, 140, 170}) p.Box(0, y - 4, 320, y + 4, {0.05, 0.05, 0.05});
  return p;
}

Picture Night() {
  Picture p(1280, 720);
  p.Each([&](int, int y) {
    return Mix({0.01, 0.02, 0.08}, {0.10, 0.12, 0.30}, static_cast<double>(y) / p.H());
  });
  Lcg rng{99};
  for (int i = 0; i < 500; ++i) {
    const double x = rng.Next() * p.W(), y = rng.Next() * p.H() * 0.8, b = 0.4 + rng.Next() * 0.6;
    p.Disc(x, y, 0.6 + rng.Next() * 1.6, {b, b, b * 0.95 + 0.05});
  }
  // With a soft width of 120 the halo holds its faint full strength to 80 pixels from the centre
  // and fades out at 200, well outside the moon's radius of 70.
  p.Disc(1000, 160, 140, {0.95, 0.95, 0.70}, 0.12, 120);
  p.Disc(1000, 160, 70, {0.98, 0.97, 0.86}, 1.0, 2);
  p.Disc(975, 140, 14, {0.85, 0.84, 0.75}, 0.8, 4);
  p.Disc(1025, 185, 10, {0.85, 0.84, 0.75}, 0.8, 4);
  for (int x = 0; x < p.W(); ++x) {
    const double ridge = 560 + 50 * std::sin(x * 0.004) + 20 * std::sin(x * 0.017 + 1);
    // The ridge stays between 490 and 630, so this loop needs no clipping at the top. It runs
    // after the stars because they reach down to about row 576 and must vanish behind the hill.
    for (int y = static_cast<int>(ridge); y < p.H(); ++y) p.At(x, y) = {0.02, 0.04, 0.04};
  }
  return p;
}

Picture Bokeh() {
  Picture p(1920, 1200);
  p.Each([&](int x, int y) {
    return Mix({0.05, 0.02, 0.10}, {0.15, 0.05, 0.12},
               (x + y) / static_cast<double>(p.W() + p.H()));
  });
  Lcg rng{2024};
  for (int i = 0; i < 90; ++i) {
    const double x = rng.Next() * p.W(), y = rng.Next() * p.H(), r = 30 + rng.Next() * 140;
    // The term with i % 3 spreads the discs over three hue ranges: 0.05 to 0.30, 0.35 to 0.60 and
    // 0.65 to 0.90.
    p.Disc(x, y, r, Hue(0.05 + rng.Next() * 0.25 + (i % 3) * 0.3, 1.0), 0.25 + rng.Next() * 0.25,
           6 + r * 0.1);
  }
  return p;
}

// Writes the file under a temporary name first, so a run cut short leaves
// no half file that a later run would take for finished. The empty string
// when done, else why not.
std::string WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temp = path + ".part";
  TOutputFile file;
  std::string why;
  // The chain stops at the first failing step. Closing comes before the move, so a failure to
  // close keeps the file from getting its final name.
  if (file.Create(temp) && file.Write(bytes.data(), bytes.size()) && file.Close() &&
      MoveFileOver(temp, path, why))
    return {};
  // Read before the cleanup below, so that closing the file cannot replace the original reason.
  if (why.empty()) why = file.Why();
  if (file.IsOpen()) file.Close();
  RemoveRegularFile(temp);
  return why;
}

std::vector<uint8_t> EncodeJpeg(const Picture& p) {
  const std::vector<uint8_t> rgb = p.Bytes();
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error handler must be in place before the compressor is created, since creating it can
  // already report an error.
  c.err = jpeg_std_error(&err);  // libjpeg's own handler reports and exits
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one itself and enlarges it as needed. `out` and `size`
  // are valid only after jpeg_finish_compress, and the caller must free the buffer.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(p.W());
  c.image_height = static_cast<JDIMENSION>(p.H());
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before; the quality comes after,
  // or the defaults would overwrite it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(rgb.data() + static_cast<size_t>(c.next_scanline) * p.W() * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> file(out, out + size);
  jpeg_destroy_compress(&c);
  // Destroying the compressor does not release the output buffer.
  std::free(out);
  return file;
}

// Appends v low byte first, as BMP requires: 54 in 4 bytes becomes 54, 0, 0, 0. At most 4 bytes,
// since a larger shift would exceed the width of v.
void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> EncodeBmp(const Picture& p) {
  const std::vector<uint8_t> rgb = p.Bytes();
  // Each BMP row is padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16, while 800
  // needs 2400 and takes no padding.
  const uint32_t rowBytes = (static_cast<uint32_t>(p.W()) * 3 + 3) & ~3u;
  const uint32_t pixels = rowBytes * static_cast<uint32_t>(p.H());
  std::vector<uint8_t> b = {'B', 'M'};
  // The headers take 54 bytes, 14 for the file and 40 for the picture, so an 800 x 600 file is
  // 1440054 bytes long. The fields must be written in exactly this order and width.
  Put(b, 54 + pixels, 4);
  Put(b, 0, 4);
  Put(b, 54, 4);
  Put(b, 40, 4);
  Put(b, static_cast<uint32_t>(p.W()), 4);
  Put(b, static_cast<uint32_t>(p.H()), 4);  // bottom-up rows
  Put(b, 1, 2);
  Put(b, 24, 2);
  Put(b, 0, 4);
  Put(b, pixels, 4);
  Put(b, 2835, 4);
  Put(b, 2835, 4);
  Put(b, 0, 4);
  Put(b, 0, 4);
  for (int y = p.H() - 1; y >= 0; --y) {
    const uint8_t* row = rgb.data() + static_cast<size_t>(y) * p.W() * 3;
    // BMP stores blue first, the reverse of what Bytes delivers.
    for (int x = 0; x < p.W(); ++x) b.insert(b.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    for (uint32_t pad = static_cast<uint32_t>(p.W()) * 3; pad < rowBytes; ++pad) b.push_back(0);
  }
  return b;
}

std::string ProgramFolder() {
  const std::string folder = ExtractFilePath(RunningProgramFile());
  // Drops the final separator because main adds its own. A path without a folder gives the current
  // one.
  return folder.empty() ? std::string(".") : folder.substr(0, folder.size() - 1);
}

struct Sample {
  const char* name;
  // A function rather than a finished picture, so that main computes a scene only when its file is
  // missing.
  Picture (*draw)();
};

constexpr const char* kUsage = "usage: korvani-samples [DIR]";

}  // namespace

int main(int argc, char** argv) {
  // A name beginning with "-" is an option, never the folder: "./-x" names that one.
  const std::string arg = argc == 2 ? argv[1] : "";
  if (arg == "--help" || arg == "-h") {
    std::printf(
        "%s\n\nWrites the eight sample pictures of the Korvani picture show into DIR\n"
        "(made if missing; default: the folder \"images\" beside this program).\n"
        "Pictures already there are left alone.\n",
        kUsage);
    // Flushing here turns help text that could not be written into a failing exit code.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // With more than one argument `arg` is empty, so only the usage line is printed. Usage errors
  // exit with 2, failures of the work itself with 1.
  if (argc > 2 || (!arg.empty() && arg[0] == '-')) {
    if (argc == 2) std::fprintf(stderr, "korvani-samples: unknown option %s\n", arg.c_str());
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  const std::string dir = argc == 2 ? argv[1] : ProgramFolder() + "/images";
  std::error_code ec;
  // Going through u8string makes the path read the argument's bytes as UTF-8. Only the last folder
  // is made: a missing parent is an error, an existing folder is not.
  std::filesystem::create_directory(std::filesystem::path(std::u8string(dir.begin(), dir.end())),
                                    ec);
  if (ec) {
    std::fprintf(stderr, "korvani-samples: cannot create %s: %s\n", dir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  // The position sets the number drawn on the picture, so the order must agree with the digits in
  // the names.
  const Sample samples[] = {
      {"01-sunset.jpg", Sunset},   {"02-rings.jpg", Rings},       {"03-mountains.jpg", Mountains},
      {"04-stripes.bmp", Stripes}, {"05-balloons.jpg", Balloons}, {"06-blocks.bmp", Blocks},
      {"07-night.jpg", Night},     {"08-bokeh.jpg", Bokeh},
  };
  int written = 0;
  for (size_t i = 0; i < std::size(samples); ++i) {
    const std::string path = dir + "/" + samples[i].name;
    if (FileExists(path)) continue;
    Picture p = samples[i].draw();
    Label(p, static_cast<int>(i) + 1);
    // The extension alone selects the encoder. The length test keeps the subtraction from wrapping
    // below zero.
    const bool bmp = path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0;
    const std::vector<uint8_t> bytes = bmp ? EncodeBmp(p) : EncodeJpeg(p);
    if (const std::string why = WriteWhole(path, bytes); !why.empty()) {
      std::fprintf(stderr, "korvani-samples: cannot write %s: %s\n", path.c_str(), why.c_str());
      // The first failure ends the run. Files finished before it stay, and the next run skips
      // them.
      return 1;
    }
    ++written;
  }
  std::printf("korvani-samples: %d written, %d present in %s\n", written,
              static_cast<int>(std::size(samples)) - written, dir.c_str());
  return 0;
}
