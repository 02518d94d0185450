// picture-digest FILE...: loads each picture the show's way, unscaled and
// fitted to 320 x 200 (nearest pixel and smooth), and prints its size and a
// digest of its pixels, or the loader's words. The same files read by the
// Linux and the Windows build must print the same lines: the Windows stage
// compares them.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/raster/PictureLoader.h"

namespace {

// FNV-1a over the pixels, row by row.
uint64_t Digest(const TBitmap& b) {
  uint64_t h = 1469598103934665603ull;
  for (int32_t y = 0; y < b.Height(); ++y) {
    for (int32_t x = 0; x < b.Width(); ++x) {
      uint32_t p = b.Pixel(x, y);
      for (int i = 0; i < 4; ++i, p >>= 8) h = (h ^ (p & 0xFF)) * 1099511628211ull;
    }
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  struct {
    const char* name;
    TShowLoadOptions options;
  } ways[] = {
      {"own", {}},
      {"fit", {clBlack, true, 320, 200, false, false}},
      {"smooth", {0x00336699, true, 320, 200, true, false}},
  };
  for (int i = 1; i < argc; ++i) {
    for (const auto& way : ways) {
      TBitmap picture, spare;
      try {
        LoadShowPicture(argv[i], way.options, picture, spare);
        std::printf("%s %s %dx%d %016llx\n", argv[i], way.name, picture.Width(), picture.Height(),
                    static_cast<unsigned long long>(Digest(picture)));
      } catch (const EKorvani& e) {
        std::printf("%s %s error: %s\n", argv[i], way.name, e.what());
      }
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
