// Writes the seed corpora of the fuzz targets: valid bitmaps of every kind the
// loader reads, JPEGs of the usual codings, and settings texts that touch each
// rule of the settings reader. Made by code so that the corpus is small,
// reviewable and the same on every machine.
//
//   korvani-fuzz-seeds OUTDIR    writes OUTDIR/bmp, OUTDIR/jpeg and OUTDIR/ini
// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A failed open and a short write both end in the same test below, since the stream keeps its
// error state. Either one ends the program, so no later seed is written. The folder must already
// exist, because ofstream creates none.
void Save(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Low byte first, as BMP stores its numbers; bits above the sixteenth are dropped. 0x1234 becomes
// 34 12.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Overwrites four bytes in place, low byte first, and never grows the vector, so at + 4 must not
// exceed its size.
void Patch32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The test picture: smooth in both directions so that every channel and every
// palette entry varies.
uint8_t Red(int x, int y) { return static_cast<uint8_t>(x * 37 + y * 3); }
// The sum is taken in int and the cast keeps its low byte: Green(3, 5) is 268, stored as 12.
uint8_t Green(int x, int y) { return static_cast<uint8_t>(y * 53 + x); }
uint8_t Blue(int x, int y) { return static_cast<uint8_t>((x ^ y) * 11); }

// ---- bitmaps ----

struct BmpKind {
  const char* name;
  uint32_t headerSize;  // 12, 40, 56, 108 or 124
  uint32_t bpp;
  uint32_t compression;  // 0 RGB, 1 RLE8, 2 RLE4, 3 BITFIELDS, 6 ALPHABITFIELDS
  int width;
  int height;  // negative: top-down
  // 0 stands for a full table of 2^bpp entries.
  uint32_t colorsUsed;
  // Red, green, blue, alpha. With compression 0 the pixels ignore them and MakeBmp uses its own
  // layout.
  uint32_t masks[4];
};

// Entries in the colour table, and the bound for every index MakeBmp and PutRle8 write. 4 bits
// with colorsUsed 5 gives 5, 1 bit with colorsUsed 0 gives 2, and more than 8 bits gives no table.
uint32_t PaletteSize(const BmpKind& k) {
  if (k.bpp > 8) return 0;
  return k.colorsUsed != 0 ? k.colorsUsed : 1u << k.bpp;
}

// Packs a channel value into a bit field of the given mask.
uint32_t ToField(uint8_t v, uint32_t mask) {
  // Without this the search for the lowest set bit would never end properly, as an empty mask has
  // none.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  // Counts the unbroken run of ones from shift up; the bound of 32 stops it for masks that reach
  // the top bit, such as 0xFF000000.
  int bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0) ++bits;
  // Wide fields get zeros below the value, narrow ones lose its low bits. For mask 0x07E0 shift is
  // 5 and bits is 6, so 0xFF becomes 63 and then 0x07E0; a 10-bit field gets 0xFF as 0x3FC.
  const uint32_t field = bits >= 8 ? uint32_t{v} << (bits - 8) : uint32_t{v} >> (8 - bits);
  return (field << shift) & mask;
}

// The width must be over 10, because the fixed part of a row covers 3 + 5 + 2 columns and the
// closing run takes the rest; a run of 0 would read as an escape. Here y counts rows in file
// order. With 6 rows, rows 0, 2 and 3 are coded, row 1 is jumped over and rows 4 and 5 are left
// out.
void PutRle8(Bytes& b, int width, int rows, uint32_t colors) {
  // Each file row: a run, a literal group of odd length (padded), a move to
  // the right, and a run to the end; one row is skipped by a move down, and
  // the last rows are left to the early end of the bitmap.
  for (int y = 0; y < rows - 2; ++y) {
    if (y == 1) {
      b.insert(b.end(), {0, 2, 0, 1});  // down one row, same column
      ++y;
    }
    // The remainder keeps the index inside a short table: with 12 colours, column 10 of row 2
    // gives 14 % 12 = 2.
    const auto idx = [&](int x) {
      return static_cast<uint8_t>((x + 2 * y) % static_cast<int>(colors));
    };
    b.insert(b.end(), {3, idx(0)});
    // Literal groups are padded to an even number of bytes, hence the 0 after the fifth index.
    b.insert(b.end(), {0, 5, idx(3), idx(4), idx(5), idx(6), idx(7), 0});
    b.insert(b.end(), {0, 2, 2, 0});
    b.insert(b.end(), {static_cast<uint8_t>(width - 10), idx(10)});
    b.insert(b.end(), {0, 0});
  }
  b.insert(b.end(), {0, 1});
}

// The width must be over 13, as row 0 has used 13 columns before its closing run and the other
// rows 12. At width 15 the closing runs are 2 and 3 pixels long. The last row gets no data before
// the end mark.
void PutRle4(Bytes& b, int width, int rows) {
  for (int y = 0; y < rows - 1; ++y) {
    // A run alternates between the two halves of this byte, high half first: row 0 has 0x05 and
    // its five pixels are 0, 5, 0, 5, 0.
    const uint8_t pair = static_cast<uint8_t>(((y % 16) << 4) | ((y + 5) % 16));
    b.insert(b.end(), {5, pair});
    // 7 literal pixels: 4 bytes, already even
    b.insert(b.end(), {0, 7, 0x12, 0x34, 0x56, 0x70});
    if (y == 0) b.insert(b.end(), {0, 2, 1, 0});  // move right one
    const int done = 12 + (y == 0 ? 1 : 0);
    b.insert(b.end(), {static_cast<uint8_t>(width - done), 0xAB, 0, 0});
  }
  b.insert(b.end(), {0, 1});
}

// Builds the whole file in memory in file order: 14-byte file header, info header, masks, colour
// table, pixels. The pixel offset and the file size are known only later, so both are written as 0
// and patched at bytes 10 and 2.
Bytes MakeBmp(const BmpKind& k) {
  Bytes b;
  b.insert(b.end(), {'B', 'M'});
  Put32(b, 0);  // file size, patched below
  Put32(b, 0);
  Put32(b, 0);  // pixel offset, patched below
  const int rows = k.height < 0 ? -k.height : k.height;
  // This short header has 16-bit sizes and no place for compression or a colour count, so such a
  // kind needs a positive height and 0 for both.
  if (k.headerSize == 12) {
    Put32(b, 12);
    Put16(b, static_cast<uint32_t>(k.width));
    Put16(b, static_cast<uint32_t>(k.height));
    Put16(b, 1);
    Put16(b, k.bpp);
  } else {
    Put32(b, k.headerSize);
    Put32(b, static_cast<uint32_t>(k.width));
    // A negative height goes out in two's complement: -4 is stored as 0xFFFFFFFC.
    Put32(b, static_cast<uint32_t>(k.height));
    Put16(b, 1);
    Put16(b, k.bpp);
    Put32(b, k.compression);
    Put32(b, 0);  // image size: may be 0 for uncompressed pictures
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, k.colorsUsed);
    Put32(b, 0);
    const bool fields = k.compression == 3 || k.compression == 6;
    // Larger headers hold the four masks themselves, which fills 56 bytes exactly; the longer ones
    // are padded with zeros to their stated size. After a 40-byte header the masks follow as
    // separate data, three for compression 3 and four for 6.
    if (k.headerSize > 40) {
      for (uint32_t m : k.masks) Put32(b, m);
      while (b.size() < 14 + k.headerSize) b.push_back(0);
    } else if (fields) {
      const int count = k.compression == 6 ? 4 : 3;
      for (int i = 0; i < count; ++i) Put32(b, k.masks[i]);
    }
  }
  const uint32_t colors = PaletteSize(k);
  // Entries are blue, green, red, plus a zero byte except with the 12-byte header. The factors
  // wrap modulo 256.
  for (uint32_t i = 0; i < colors; ++i) {
    b.push_back(static_cast<uint8_t>(i * 41));
    b.push_back(static_cast<uint8_t>(i * 97));
    b.push_back(static_cast<uint8_t>(255 - i * 13));
    if (k.headerSize != 12) b.push_back(0);
  }
  Patch32(b, 10, static_cast<uint32_t>(b.size()));
  if (k.compression == 1) {
    PutRle8(b, k.width, rows, colors);
  } else if (k.compression == 2) {
    PutRle4(b, k.width, rows);
  } else {
    // Rows are padded to a multiple of 4 bytes: 7 pixels of 24 bits need 21 bytes and take 24.
    const size_t rowBytes = (static_cast<size_t>(k.width) * k.bpp + 31) / 32 * 4;
    for (int fileRow = 0; fileRow < rows; ++fileRow) {
      // y counts from the top of the picture, while a positive height stores the bottom row first:
      // with 5 rows, file row 0 is y = 4.
      const int y = k.height > 0 ? rows - 1 - fileRow : fileRow;
      Bytes row(rowBytes, 0);
      for (int x = 0; x < k.width; ++x) {
        if (k.bpp <= 8) {
          const uint32_t i = static_cast<uint32_t>(x + 2 * y) % colors;
          const size_t bit = static_cast<size_t>(x) * k.bpp;
          // The leftmost pixel takes the highest bits. At 4 bits, x = 0 is shifted by 4 and x = 1
          // by 0. The OR relies on the row starting as zeros.
          row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (i << (8 - k.bpp - bit % 8)));
        } else if (k.bpp == 24) {
          row[3 * x] = Blue(x, y);
          row[3 * x + 1] = Green(x, y);
          row[3 * x + 2] = Red(x, y);
        } else {
          uint32_t m[4] = {k.masks[0], k.masks[1], k.masks[2], k.masks[3]};
          // Layouts for files that carry no masks of their own: 5 bits a channel at 16 bpp, 8 at
          // 32. The empty alpha mask leaves the remaining bits 0.
          if (k.compression == 0) {
            m[0] = k.bpp == 16 ? 0x7C00 : 0xFF0000;
            m[1] = k.bpp == 16 ? 0x03E0 : 0x00FF00;
            m[2] = k.bpp == 16 ? 0x001F : 0x0000FF;
            m[3] = 0;
          }
          const uint32_t word = ToField(Red(x, y), m[0]) | ToField(Green(x, y), m[1]) |
                                ToField(Blue(x, y), m[2]) |
                                ToField(static_cast<uint8_t>(x * 19), m[3]);
          for (uint32_t i = 0; i < k.bpp / 8; ++i)
            row[x * (k.bpp / 8) + i] = static_cast<uint8_t>(word >> (8 * i));
        }
      }
      b.insert(b.end(), row.begin(), row.end());
    }
  }
  Patch32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

void WriteBmps(const fs::path& dir) {
  // The RLE kinds must keep to the least widths that PutRle8 and PutRle4 need, and each name must
  // be unique, as it becomes the file name.
  const BmpKind kinds[] = {
      {"info24-bottomup", 40, 24, 0, 7, 5, 0, {}},
      {"info24-topdown", 40, 24, 0, 6, -4, 0, {}},
      {"info8-palette256", 40, 8, 0, 9, 6, 0, {}},
      {"info8-palette16-topdown", 40, 8, 0, 10, -3, 16, {}},
      {"info4", 40, 4, 0, 11, 3, 0, {}},
      {"info4-palette5", 40, 4, 0, 5, 4, 5, {}},
      {"info1", 40, 1, 0, 13, 4, 0, {}},
      {"core24", 12, 24, 0, 5, 3, 0, {}},
      {"core8", 12, 8, 0, 6, 2, 0, {}},
      {"core1", 12, 1, 0, 17, 2, 0, {}},
      {"info16-rgb555", 40, 16, 0, 7, 3, 0, {}},
      {"info16-bitfields565", 40, 16, 3, 5, 4, 0, {0xF800, 0x07E0, 0x001F, 0}},
      {"info32-rgb", 40, 32, 0, 4, 4, 0, {}},
      {"info32-bitfields-bgr", 40, 32, 3, 3, -3, 0, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
      {"info32-alphabitfields",
       40,
       32,
       6,
       4,
       2,
       0,
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
      {"v3-32-bitfields", 56, 32, 3, 3, 3, 0, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
      {"v4-32-bitfields", 108, 32, 3, 5, 2, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
      {"v5-16-bitfields444", 124, 16, 3, 6, -2, 0, {0x0F00, 0x00F0, 0x000F, 0xF000}},
      {"v5-24", 124, 24, 0, 3, 3, 0, {}},
      {"rle8", 40, 8, 1, 14, 6, 0, {}},
      {"rle8-palette12", 40, 8, 1, 12, 5, 12, {}},
      {"rle4", 40, 4, 2, 15, 4, 0, {}},
  };
  for (const BmpKind& k : kinds) Save(dir / (std::string(k.name) + ".bmp"), MakeBmp(k));
}

// ---- JPEGs ----

struct JpegError {
  // Must stay the first member: libjpeg only knows a pointer to it, and OnJpegError casts that
  // pointer back to the whole struct.
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// libjpeg expects error_exit not to return, and its default ends the process. The jump lands in
// EncodeJpeg's setjmp instead, which then yields 1.
void OnJpegError(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

struct JpegKind {
  const char* name;
  int width;
  int height;
  J_COLOR_SPACE in;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  // Ignored for grayscale.
  int hSamp, vSamp;  // luminance sampling
  bool progressive;
  bool optimize;
  bool arithmetic;
  // Restart markers every so many rows of coding blocks; 0 writes none.
  int restartRows;
  int quality;
};

// Encodes a picture; false when this libjpeg lacks the coding asked for.
bool EncodeJpeg(const JpegKind& k, Bytes& out) {
  jpeg_compress_struct cinfo;
  JpegError err;
  // Set before jpeg_create_compress, which may already report an error through it.
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnJpegError;
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(k.width);
  cinfo.image_height = static_cast<JDIMENSION>(k.height);
  cinfo.in_color_space = k.in;
  cinfo.input_components = k.in == JCS_GRAYSCALE ? 1 : k.in == JCS_CMYK ? 4 : 3;
  // Picks its defaults from the input colour space, so that comes first; it also resets the coding
  // settings, so all choices of the kind come after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, k.quality, TRUE);
  // Resets the components' sampling factors, so it has to precede the lines that set them.
  if (k.in == JCS_CMYK) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  if (k.in != JCS_GRAYSCALE) {
    cinfo.comp_info[0].h_samp_factor = k.hSamp;
    cinfo.comp_info[0].v_samp_factor = k.vSamp;
  }
  if (k.progressive) jpeg_simple_progression(&cinfo);
  cinfo.optimize_coding = k.optimize ? TRUE : FALSE;
  cinfo.arith_code = k.arithmetic ? TRUE : FALSE;
  cinfo.restart_in_rows = k.restartRows;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(k.width) *
                           static_cast<size_t>(cinfo.input_components));
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < k.width; ++x) {
      JSAMPLE* p =
          row.data() + static_cast<size_t>(x) * static_cast<size_t>(cinfo.input_components);
      if (k.in == JCS_GRAYSCALE) {
        p[0] = Green(x, y);
      } else {
        p[0] = Red(x, y);
        p[1] = Green(x, y);
        p[2] = Blue(x, y);
        if (k.in == JCS_CMYK) p[3] = static_cast<JSAMPLE>(x * 9);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // Flushes the last bytes and brings mem and size up to date, so the copy into out must wait for
  // it. The buffer came from libjpeg's malloc and is freed here.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  out.assign(mem, mem + size);
  std::free(mem);
  return true;
}

void WriteJpegs(const fs::path& dir) {
  const JpegKind kinds[] = {
      {"baseline-420", 17, 13, JCS_RGB, 2, 2, false, false, false, 0, 75},
      {"baseline-444", 16, 8, JCS_RGB, 1, 1, false, false, false, 0, 90},
      {"baseline-422-restart", 33, 9, JCS_RGB, 2, 1, false, true, false, 1, 60},
      {"progressive-420", 20, 15, JCS_RGB, 2, 2, true, false, false, 0, 80},
      {"progressive-444", 9, 7, JCS_RGB, 1, 1, true, false, false, 0, 95},
      {"grayscale", 16, 9, JCS_GRAYSCALE, 1, 1, false, false, false, 0, 75},
      {"grayscale-progressive", 19, 11, JCS_GRAYSCALE, 1, 1, true, false, false, 0, 50},
      {"cmyk-adobe", 8, 8, JCS_CMYK, 1, 1, false, false, false, 0, 85},
      {"arithmetic", 12, 10, JCS_RGB, 2, 2, false, false, true, 0, 75},
      {"one-pixel", 1, 1, JCS_RGB, 2, 2, false, false, false, 0, 75},
  };
  for (const JpegKind& k : kinds) {
    Bytes bytes;
    // A coding the library lacks, such as arithmetic, is skipped without a message, so the corpus
    // may be smaller there.
    if (!EncodeJpeg(k, bytes)) continue;
    Save(dir / (std::string(k.name) + ".jpg"), bytes);
    // Among the kinds above only progressive-420 qualifies; the copy keeps the first 60 percent of
    // its bytes.
    if (k.progressive && k.in == JCS_RGB && k.hSamp == 2) {
      // A file cut inside its scans: decodes with a warning.
      Save(dir / (std::string(k.name) + "-cut.jpg"),
           Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * 6 / 10)));
    }
  }
}

// ---- settings texts ----

void WriteInis(const fs::path& dir) {
  const std::string bom = "\xEF\xBB\xBF";
  // The 600 names alone come to 140 + 1350 + 8000 = 9490 bytes.
  std::string manyKeys = "[Fotos]\n";
  // names past the 8192-byte buffer of the section listing
  for (int i = 0; i < 600; ++i) manyKeys += "picture_name_" + std::to_string(i) + "=p\n";
  // In "long-value" the second value is 1024 characters long, one more than the 1023 that fuzz_ini
  // accepts from a read.
  const std::pair<const char*, std::string> texts[] = {
      {"program",
       "[Configuration]\r\nWayOut=\r\nActiveTabsheet=1\r\n[SoortOverloop]\r\nFileFilter=*.bmp;*."
       "jpg\r\n"
       "Automatisch=1\r\nOverloop=fullscreen\r\nSpiegelen=0\r\nSoorten=alles\r\n[Timers]\r\n"
       "FotoBlijfTimer=5\r\n[Background]\r\nImage=\r\nImagePosition=2\r\nColor=$FF8000\r\n"
       "[Fotos]\r\nf0=/home/user/Pictures/\r\nf1=/home/user/a.jpg\r\n"},
      {"lf-bom-comments",
       bom +
           "; settings\n[Timers]\n  FotoBlijfTimer = 0x1F \n;FotoBlijfTimer=9\n\n[timers]\nX=2\n"},
      {"cr-only", "[A]\rk=1\rK=2\r[B]\rk=\"quoted\"\r"},
      {"quotes-and-blanks", "[Q]\na= 'single' \nb=\"unbalanced\nc=\"\"\nd='\ne=\t \"x\" \t\n"},
      {"no-equals-and-duplicates",
       "[S]\njust a line\nkey=first\nkey=second\n[S]\nkey=third\nother=1\n"},
      {"integers",
       "[N]\na=-2147483648\nb=2147483648\nc=$7FFFFFFF\nd=0x\ne=+12\nf=  "
       "-$10\ng=1e3\nh=99999999999\n"},
      {"nul-bytes", std::string("[Z]\nk=v\0tail\nm\0=hidden\n[Y\0]\nq=1\n", 34)},
      {"long-value", "[L]\nv=" + std::string(1500, 'x') + "\nw=" + std::string(1023, 'y') + "z\n"},
      {"many-keys", manyKeys},
      {"odd-lines",
       "[\n]\n[]\n=value\n[ spaced section ]\n  key with blanks  =  value with blanks  "
       "\n[a]b]\nk=1\n"},
      {"no-final-line-end", "[Timers]\nFotoBlijfTimer=7"},
      {"empty", ""},
  };
  for (const auto& [name, text] : texts)
    Save(dir / (std::string(name) + ".ini"), Bytes(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  for (const char* sub : {"bmp", "jpeg", "ini"}) {
    // Clears seeds left from an earlier run, and with them anything else kept in these three
    // folders; the rest of OUTDIR stays. A folder that does not exist yet is no error.
    fs::remove_all(root / sub);
    fs::create_directories(root / sub);
  }
  WriteBmps(root / "bmp");
  WriteJpegs(root / "jpeg");
  WriteInis(root / "ini");
  return 0;
}
