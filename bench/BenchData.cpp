// Generation of the benchmark data: pictures written with libjpeg at the
// quality cameras use, 24-bit bottom-up BMPs, and the name folders.
#include "BenchData.h"

#include <fcntl.h>
// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Builds the benchmark input in one fresh temporary folder and deletes it again. GenerateBenchData
// synthesises an RGB picture per size in memory, hands it to the JPEG and BMP writers, then fills
// folders with empty files of which only the names matter, and returns the paths in a TBenchData.
// Sizes, seeds and shuffles are fixed, so runs can be compared. A folder or file that cannot be
// created ends in an exception. RemoveBenchData needs the returned struct to find what to delete.
uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// One cheap generator per picture: the noise needs to be random, not good.
struct XorShift {
  // The state must not be zero: shifts and XORs of zero give zero, and Next would return 0 for
  // good.
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// Sends the low byte first whatever the machine's byte order, as BMP fields require. Put32 sends
// the low half first in turn, so 54 becomes the bytes 54, 0, 0, 0.
void Put16(FILE* f, uint32_t v) {
  std::fputc(static_cast<int>(v & 0xFF), f);
  std::fputc(static_cast<int>((v >> 8) & 0xFF), f);
}
void Put32(FILE* f, uint32_t v) {
  Put16(f, v & 0xFFFF);
  Put16(f, v >> 16);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// Both sizes must be positive. The result holds width * height * 3 bytes, 72,000,000 for 6000 x
// 4000.
std::vector<uint8_t> MakePhotoRgb(int32_t width, int32_t height, uint32_t seed) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::vector<uint8_t> rgb(w * h * 3);
  // Separable tables keep the generation of 24 MP to a fraction of a second:
  // broad light falls across the frame, colour drifts slowly, and a texture
  // of a few pixels' period stands for foliage, fabric or grain.
  std::vector<float> colLight(w), rowLight(h), colTex(w), rowTex(h), colHue(w), rowHue(h);
  // Light and hue use positions scaled to 0..1 and so span the frame alike at any size. The
  // texture uses the raw pixel index and keeps its period: 2 pi / 0.9 is about 7 pixels at 2 MP
  // and at 24 MP.
  const double fx = 1.0 / width, fy = 1.0 / height;
  for (size_t x = 0; x < w; ++x) {
    const double u = static_cast<double>(x) * fx;
    colLight[x] = static_cast<float>(60 * std::sin(3.1 * u + 0.4) + 25 * std::sin(11.0 * u));
    colTex[x] = static_cast<float>(std::sin(static_cast<double>(x) * 0.9) +
                                   0.6 * std::sin(static_cast<double>(x) * 0.37 + 1.0));
    colHue[x] = static_cast<float>(40 * std::cos(2.3 * u));
  }
  for (size_t y = 0; y < h; ++y) {
    const double v = static_cast<double>(y) * fy;
    rowLight[y] = static_cast<float>(50 * std::cos(2.2 * v) + 20 * std::sin(9.0 * v + 2.0));
    rowTex[y] = static_cast<float>(std::sin(static_cast<double>(y) * 0.71) +
                                   0.5 * std::cos(static_cast<double>(y) * 0.23));
    rowHue[y] = static_cast<float>(35 * std::sin(3.7 * v));
  }
  // The OR rules out a zero state. It also joins neighbouring seeds: 2 and 3 both start at 3 and,
  // as the seed feeds only the noise, give the same picture at one size.
  XorShift rng{seed | 1u};
  for (size_t y = 0; y < h; ++y) {
    uint8_t* p = rgb.data() + y * w * 3;
    // The texture is strong in bands of the frame and weak elsewhere, as
    // detail is in a photo: sky and wall beside grass and hair.
    const float band =
        10.0f + 22.0f * static_cast<float>(0.5 + 0.5 * std::sin(static_cast<double>(y) * fy * 7.0));
    for (size_t x = 0; x < w; ++x, p += 3) {
      const uint32_t r = rng.Next();
      const int noise =
          static_cast<int>(r & 15) + static_cast<int>((r >> 4) & 15) - 15;  // about +-15
      const float base = 120 + colLight[x] + rowLight[y];
      // band runs from 10 to 32 and the two tables reach at most 1.6 and 1.5, so the texture moves
      // a channel by no more than about 77.
      const float tex = band * colTex[x] * rowTex[y];
      // Light terms of up to 85 and 70 around 120 can pass both ends of a byte. Without the clamp
      // a 260 would wrap to 4 and show as a dark speck.
      p[0] = Clamp8(static_cast<int>(base + colHue[x] + tex) + noise);
      // Green gets half the noise: 15 becomes 7 and -15 becomes -8.
      p[1] = Clamp8(static_cast<int>(base + rowHue[y] - 0.5f * colHue[x] + tex) + (noise >> 1));
      p[2] = Clamp8(static_cast<int>(base - rowHue[y] + 0.7f * tex) + noise);
    }
  }
  return rgb;
}

void WriteJpegFile(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width,
                   int32_t height, int quality, bool progressive) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager has to be in place before the compressor is created and must live as long as
  // it does. The standard one prints a fatal error and exits the process, so no return codes are
  // checked below.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. They also reset quality and scan
  // layout, so the next two calls must follow them.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  const size_t stride = static_cast<size_t>(width) * 3;
  while (c.next_scanline < c.image_height) {
    // jpeg_write_scanlines advances next_scanline, which thus serves as loop counter and row
    // index. The cast is needed because JSAMPROW is not const; the compressor only reads the
    // samples.
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + c.next_scanline * stride);
    jpeg_write_scanlines(&c, &row, 1);
  }
  // Finishing writes the remaining data and the end marker, so it must come before fclose.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

void WriteBmp24File(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width,
                    int32_t height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes (15 + 3) & ~3 =
  // 16, while 1728 needs 5184 and no padding.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  std::fputc('B', f);
  std::fputc('M', f);
  // A 14-byte file header and a 40-byte info header precede the pixels, hence 54 here and as the
  // pixel offset.
  Put32(f, 54 + imageBytes);
  Put32(f, 0);
  Put32(f, 54);
  Put32(f, 40);
  Put32(f, static_cast<uint32_t>(width));
  Put32(f, static_cast<uint32_t>(height));  // positive: bottom-up rows
  Put16(f, 1);
  Put16(f, 24);
  Put32(f, 0);
  Put32(f, imageBytes);
  Put32(f, 2835);
  Put32(f, 2835);
  Put32(f, 0);
  Put32(f, 0);
  // The padding bytes stay zero, as the loop below overwrites only the first width * 3.
  std::vector<uint8_t> row(rowBytes, 0);
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* in = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int32_t x = 0; x < width; ++x) {
      // BMP stores blue, green, red, so the outer channels change places.
      row[static_cast<size_t>(x) * 3 + 0] = in[x * 3 + 2];
      row[static_cast<size_t>(x) * 3 + 1] = in[x * 3 + 1];
      row[static_cast<size_t>(x) * 3 + 2] = in[x * 3 + 0];
    }
    std::fwrite(row.data(), 1, rowBytes, f);
  }
  std::fclose(f);
}

// The number alone fixes the name; the shuffle decides only when the file is created. The
// extension moves on after six stems, so 42 successive numbers meet each pairing of the lists
// once: 8 gives DSC000008.JPG.
void MakeNameFolder(const std::string& folder, int count) {
  fs::create_directories(folder);
  static const char* const kStems[] = {"IMG_", "img_", "DSC", "Photo ", "vakantie-", "P"};
  static const char* const kExts[] = {".jpg", ".JPG", ".Jpg", ".bmp", ".BMP", ".jpg", ".jpeg"};
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  // Seeding with count repeats the same order for the same folder size.
  std::mt19937 rng(static_cast<uint32_t>(count));
  std::shuffle(order.begin(), order.end(), rng);
  char name[64];
  for (int i : order) {
    std::snprintf(name, sizeof name, "%s%06d%s", kStems[i % 6], i, kExts[(i / 6) % 7]);
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    ::close(fd);
  }
}

void MakeNameTree(const std::string& root, int folders, int filesPerFolder) {
  const int tops = 40;
  // Each top folder holds files itself and counts as one, hence the - 1: 2000 / 40 - 1 = 49
  // subfolders, and 40 * (1 + 49) = 2000 folders. A remainder is dropped, so 100 gives 80.
  const int perTop = folders / tops - 1;
  char name[64];
  for (int t = 0; t < tops; ++t) {
    std::snprintf(name, sizeof name, "/%04d", 1990 + t);
    const std::string top = root + name;
    MakeNameFolder(top, filesPerFolder);
    for (int e = 0; e < perTop; ++e) {
      std::snprintf(name, sizeof name, "/%s %03d", e % 2 ? "Holiday" : "party", e);
      MakeNameFolder(top + name, filesPerFolder);
    }
  }
}

TBenchData GenerateBenchData() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvani-bench-XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs a writable, terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a temporary folder");
  TBenchData d;
  d.Root = buf.data();
  const auto start = std::chrono::steady_clock::now();

  struct Size {
    int32_t w, h;
  };
  constexpr Size k2{1728, 1152}, k12{4240, 2832}, k24{6000, 4000};
  {
    // Each block frees its pixels before the next picture is made.
    const auto rgb = MakePhotoRgb(k2.w, k2.h, 2);
    d.Jpeg2 = d.Root + "/photo2.jpg";
    d.Bmp2 = d.Root + "/photo2.bmp";
    WriteJpegFile(d.Jpeg2, rgb, k2.w, k2.h, 90, false);
    WriteBmp24File(d.Bmp2, rgb, k2.w, k2.h);
  }
  {
    const auto rgb = MakePhotoRgb(k12.w, k12.h, 12);
    d.Jpeg12 = d.Root + "/photo12.jpg";
    WriteJpegFile(d.Jpeg12, rgb, k12.w, k12.h, 90, false);
  }
  {
    const auto rgb = MakePhotoRgb(k24.w, k24.h, 24);
    d.Jpeg24 = d.Root + "/photo24.jpg";
    d.Jpeg24Progressive = d.Root + "/photo24p.jpg";
    d.Bmp24 = d.Root + "/photo24.bmp";
    WriteJpegFile(d.Jpeg24, rgb, k24.w, k24.h, 90, false);
    WriteJpegFile(d.Jpeg24Progressive, rgb, k24.w, k24.h, 90, true);
    WriteBmp24File(d.Bmp24, rgb, k24.w, k24.h);
  }
  std::printf("pictures made in %.1f s\n", Seconds(start));

  d.ShowFolder = d.Root + "/show";
  fs::create_directories(d.ShowFolder);
  // Hard links add names without copying the data. They need one file system, which Root ensures,
  // and names not yet taken.
  fs::create_hard_link(d.Jpeg24, d.ShowFolder + "/a.jpg");
  fs::create_hard_link(d.Jpeg24Progressive, d.ShowFolder + "/b.jpg");
  // Four names, so the next and the previous picture are two files.
  fs::create_hard_link(d.Jpeg24, d.ShowFolder + "/c.jpg");
  fs::create_hard_link(d.Jpeg24Progressive, d.ShowFolder + "/d.jpg");
  d.EmptyFolder = d.Root + "/empty";
  fs::create_directories(d.EmptyFolder);

  d.Folder1k = d.Root + "/names1k";
  d.Folder10k = d.Root + "/names10k";
  d.Folder100k = d.Root + "/names100k";
  MakeNameFolder(d.Folder1k, 1000);
  MakeNameFolder(d.Folder10k, 10000);
  MakeNameFolder(d.Folder100k, 100000);
  d.Tree100k = d.Root + "/tree100k";
  MakeNameTree(d.Tree100k, 2000, 50);
  std::printf("data ready in %s after %.1f s (24 MP JPEG %.1f MB, progressive %.1f MB)\n",
              d.Root.c_str(), Seconds(start), fs::file_size(d.Jpeg24) / 1e6,
              fs::file_size(d.Jpeg24Progressive) / 1e6);
  std::fflush(stdout);
  return d;
}

void RemoveBenchData(const TBenchData& data) {
  // With an error code remove_all does not throw, so a failed cleanup does not end the run.
  std::error_code ec;
  if (!data.Root.empty()) fs::remove_all(data.Root, ec);
}
