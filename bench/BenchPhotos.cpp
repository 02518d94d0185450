// The photo decoders and turning a picture upright, at 24 MP. The files are
// written from the bench's 24 MP photo JPEG by the formats' own tools at the
// start of the run. Each load goes through the show's loader into a picture
// and spare that alternate, as in the show; its reference is the library's
// own bare decode into a reused buffer. HEIF decodes on libheif's threads, so
// both of its sides are timed by the wall clock; the others by the thread's
// CPU clock like every other case.
#include <gif_lib.h>
#include <libheif/heif.h>
#include <spng.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "BenchCases.h"
#include "platform/raster/Orientation.h"
#include "platform/raster/PictureLoader.h"

namespace {

std::vector<uint8_t> Whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TPhotoWorld {
  TBitmap Picture, Spare;
  std::vector<uint8_t> Buffer;
  std::deque<std::vector<uint8_t>> Files;  // a deque: the cases keep pointers to its items
};
TPhotoWorld* g_photos = nullptr;

TTimedBody Load(const std::string& path, double (*clock)()) {
  return [path, clock] {
    const double t0 = clock();
    LoadShowPicture(path, TShowLoadOptions{}, g_photos->Picture, g_photos->Spare);
    return clock() - t0;
  };
}

// The libraries' bare decodes, each into the reused buffer.
void BarePng(const std::vector<uint8_t>& f) {
  spng_ctx* c = spng_ctx_new(0);
  spng_set_png_buffer(c, f.data(), f.size());
  size_t n = 0;
  spng_decoded_image_size(c, SPNG_FMT_RGBA8, &n);
  g_photos->Buffer.resize(n);
  spng_decode_image(c, g_photos->Buffer.data(), n, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  spng_ctx_free(c);
}
void BareWebp(const std::vector<uint8_t>& f) {
  int w = 0, h = 0;
  WebPGetInfo(f.data(), f.size(), &w, &h);
  g_photos->Buffer.resize(size_t(w) * size_t(h) * 4);
  WebPDecodeBGRAInto(f.data(), f.size(), g_photos->Buffer.data(), g_photos->Buffer.size(), w * 4);
}
struct Mem {
  const std::vector<uint8_t>* f;
  size_t at;
};
int GifRead(GifFileType* g, GifByteType* buf, int n) {
  auto* m = static_cast<Mem*>(g->UserData);
  const size_t k = std::min(size_t(n), m->f->size() - m->at);
  std::memcpy(buf, m->f->data() + m->at, k);
  m->at += k;
  return int(k);
}
void BareGif(const std::vector<uint8_t>& f) {
  Mem m{&f, 0};
  int error = 0;
  GifFileType* g = DGifOpen(&m, GifRead, &error);
  GifRecordType type;
  while (DGifGetRecordType(g, &type) != GIF_ERROR && type != IMAGE_DESC_RECORD_TYPE &&
         type != TERMINATE_RECORD_TYPE) {
    int code;
    GifByteType* ext;
    DGifGetExtension(g, &code, &ext);
    while (ext) DGifGetExtensionNext(g, &ext);
  }
  DGifGetImageDesc(g);
  const int w = g->Image.Width, h = g->Image.Height;
  // giflib stops at colour indexes; every viewer then looks each one up in
  // the colour table, a row at a time.
  const ColorMapObject* map = g->Image.ColorMap ? g->Image.ColorMap : g->SColorMap;
  uint32_t colours[256] = {};
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    colours[i] = 0xFF000000u | uint32_t(map->Colors[i].Red) << 16 |
                 uint32_t(map->Colors[i].Green) << 8 | map->Colors[i].Blue;
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  g_photos->Buffer.resize(size_t(w) * size_t(h) * 4);
  auto* out = reinterpret_cast<uint32_t*>(g_photos->Buffer.data());
  for (int y = 0; y < h; ++y) {
    DGifGetLine(g, line.data(), w);
    for (int x = 0; x < w; ++x) *out++ = colours[line[size_t(x)]];
  }
  DGifCloseFile(g, &error);
}
void BareTiff(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  g_photos->Buffer.resize(size_t(w) * size_t(h) * 4);
  TIFFReadRGBAImageOriented(t, w, h, reinterpret_cast<uint32_t*>(g_photos->Buffer.data()),
                            ORIENTATION_TOPLEFT, 1);
  TIFFClose(t);
}
void BareHeif(const std::vector<uint8_t>& f) {
  heif_context* c = heif_context_alloc();
  heif_context_read_from_memory_without_copy(c, f.data(), f.size(), nullptr);
  heif_image_handle* h = nullptr;
  heif_context_get_primary_image_handle(c, &h);
  heif_image* img = nullptr;
  heif_decode_image(h, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
  heif_image_release(img);
  heif_image_handle_release(h);
  heif_context_free(c);
}

bool Make(const std::string& command) {
  std::printf("  %s\n", command.c_str());
  std::fflush(stdout);
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

void RegisterPhotos(TBenchTable& table, const TBenchData& d, const TBenchOptions& o) {
  g_photos = new TPhotoWorld();  // lives until the process ends
  std::printf("writing the 24 MP photo files\n");
  const std::string src = d.Root + "/photo24.ppm", base = d.Root + "/photo24";
  if (!Make("convert '" + d.Jpeg24 + "' '" + src + "'")) {
    std::printf("warning: no photo files: ImageMagick is missing\n");
    return;
  }
  struct Kind {
    const char* name;
    const char* file;
    const char* make;  // $IN, $OUT
    const char* reference;
    double (*clock)();
  };
  const Kind kinds[] = {
      {"PNG", ".png", "convert $IN -depth 8 $OUT", "libspng decode into a reused RGBA buffer",
       CpuSeconds},
      {"WebP", ".webp", "cwebp -quiet -q 85 $IN -o $OUT",
       "libwebp BGRA decode into a reused buffer", CpuSeconds},
      {"GIF", ".gif", "convert $IN -colors 256 $OUT",
       "giflib's rows through the colour table into a reused buffer", CpuSeconds},
      {"TIFF LZW", ".tif", "convert $IN -depth 8 -compress lzw $OUT",
       "libtiff RGBA read into a reused buffer", CpuSeconds},
      {"HEIC", ".heic", "convert $IN $IN.png && heif-enc -q 80 $IN.png -o $OUT",
       "libheif decode to interleaved RGBA (wall clock)", WallSeconds},
      {"AVIF", ".avif", "avifenc -s 10 -j 8 $IN.png $OUT",
       "libheif decode to interleaved RGBA (wall clock)", WallSeconds},
  };
  for (const Kind& k : kinds) {
    const std::string out = base + k.file;
    std::string cmd = k.make;
    for (auto [key, value] : {std::pair<std::string, std::string>{"$IN", src}, {"$OUT", out}})
      for (size_t at; (at = cmd.find(key)) != std::string::npos;)
        cmd.replace(at, key.size(), "'" + value + "'");
    if (!Make(cmd)) {
      std::printf("warning: cannot write %s\n", out.c_str());
      continue;
    }
    g_photos->Files.push_back(Whole(out));
    const std::vector<uint8_t>* bytes = &g_photos->Files.back();
    TTimedBody ref;
    const std::string kind = k.name;
    ref = [bytes, kind, out, clock = k.clock] {
      const double t0 = clock();
      if (kind == "PNG") BarePng(*bytes);
      if (kind == "WebP") BareWebp(*bytes);
      if (kind == "GIF") BareGif(*bytes);
      if (kind == "TIFF LZW") BareTiff(out);
      if (kind == "HEIC" || kind == "AVIF") BareHeif(*bytes);
      return clock() - t0;
    };
    RegisterCalibratedPair(table, o, std::string("LoadShowPicture ") + k.name + " 24 MP",
                           k.reference, 1.10, Load(out, k.clock), ref);
  }

  // A portrait phone photo stored on its side, turned a quarter; and a turn
  // of half a circle, in place.
  g_photos->Picture = TBitmap(6000, 4000, 0xFF808080u);
  const size_t bytes = size_t(6000) * 4000 * sizeof(TPixel);
  g_photos->Buffer.resize(bytes);
  auto turn = [](TOrientation orientation) {
    return [orientation] {
      const double t0 = CpuSeconds();
      OrientPicture(g_photos->Picture, orientation, g_photos->Spare);
      return CpuSeconds() - t0;
    };
  };
  auto copy = [bytes] {
    const double t0 = CpuSeconds();
    std::memcpy(g_photos->Buffer.data(), g_photos->Picture.Bits(), bytes);
    return CpuSeconds() - t0;
  };
  RegisterCalibratedPair(table, o, "OrientPicture quarter turn 24 MP",
                         "memcpy of the picture's bytes", 3.0, turn(TOrientation::Rotate90), copy);
  RegisterCalibratedPair(table, o, "OrientPicture half turn 24 MP", "memcpy of the picture's bytes",
                         3.0, turn(TOrientation::Rotate180), copy);
}
