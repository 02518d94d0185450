// Fixtures made by code for the picture and memory tests: little-endian
// fields for hand-built files, small JPEGs, and the process's memory figures.
#pragma once
// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fixtures {

// A whole file's bytes; empty when it cannot be read.
inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the bytes as the whole file.
inline void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Little-endian fields, for a std::string or a byte vector alike.
template <class Buffer>
void Put16(Buffer& b, uint32_t v) {
  b.push_back(static_cast<typename Buffer::value_type>(v & 0xFF));
  b.push_back(static_cast<typename Buffer::value_type>((v >> 8) & 0xFF));
}
template <class Buffer>
void Put32(Buffer& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A bottom-up 24-bit BMP file of w x h; rgb(x, y) gives each pixel as
// 0xRRGGBB, y counted from the top row.
template <class Rgb>
std::string Bmp24(int w, int h, Rgb rgb) {
  const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) / 4 * 4;
  const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(h);
  std::string f = "BM";
  for (uint32_t v :
       {54 + dataBytes, 0u, 54u, 40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
    Put32(f, v);
  Put16(f, 1);
  Put16(f, 24);
  for (uint32_t v : {0u, dataBytes, 2835u, 2835u, 0u, 0u}) Put32(f, v);
  for (int row = h - 1; row >= 0; --row) {
    std::string line;
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb(x, row);
      line += static_cast<char>(c & 0xFF);
      line += static_cast<char>((c >> 8) & 0xFF);
      line += static_cast<char>((c >> 16) & 0xFF);
    }
    line.resize(rowBytes, '\0');
    f += line;
  }
  return f;
}

// How a fixture JPEG is coded.
struct JpegOptions {
  J_COLOR_SPACE input = JCS_RGB;       // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // JCS_UNKNOWN: libjpeg's default for the input
  int quality = 75;
  bool progressive = false;
  bool arithmetic = false;
  bool adobeMarker = true;             // written for CMYK input only
  std::vector<jpeg_scan_info> script;  // a scan script of its own, when not empty
  int lumaH = 0, lumaV = 0;            // the first component's sampling; 0: the default
  int restartRows = 0;                 // a restart marker every so many block rows
};

inline int JpegComponents(J_COLOR_SPACE s) {
  return s == JCS_GRAYSCALE ? 1 : s == JCS_CMYK ? 4 : 3;
}

// A w x h JPEG; sample(x, y, c) gives each sample of component c.
template <class Sample>
std::vector<uint8_t> EncodeJpeg(int w, int h, const JpegOptions& o, Sample sample) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  const int components = JpegComponents(o.input);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = o.input;
  jpeg_set_defaults(&c);
  if (o.stored != JCS_UNKNOWN) jpeg_set_colorspace(&c, o.stored);
  c.write_Adobe_marker = o.adobeMarker && o.input == JCS_CMYK ? TRUE : FALSE;
  jpeg_set_quality(&c, o.quality, TRUE);
  if (o.lumaH > 0) c.comp_info[0].h_samp_factor = o.lumaH;
  if (o.lumaV > 0) c.comp_info[0].v_samp_factor = o.lumaV;
  c.restart_in_rows = o.restartRows;
  if (o.progressive) jpeg_simple_progression(&c);
  if (!o.script.empty()) {
    c.scan_info = o.script.data();
    c.num_scans = static_cast<int>(o.script.size());
  }
  c.arith_code = o.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(w) * static_cast<size_t>(components));
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < components; ++k)
        row[static_cast<size_t>(x * components + k)] = static_cast<JSAMPLE>(sample(x, y, k));
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> f(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return f;
}

// The first marker `code` (its 0xFF byte), or npos.
template <class Buffer>
size_t FindMarker(const Buffer& f, uint8_t code) {
  for (size_t i = 0; i + 1 < f.size(); ++i)
    if (static_cast<uint8_t>(f[i]) == 0xFF && static_cast<uint8_t>(f[i + 1]) == code) return i;
  return std::string::npos;
}

// The same JPEG with its frame header claiming w x h.
template <class Buffer>
Buffer ClaimingSize(Buffer f, int w, int h) {
  size_t sof = FindMarker(f, 0xC0);
  if (sof == std::string::npos) sof = FindMarker(f, 0xC2);
  if (sof == std::string::npos || sof + 8 >= f.size()) return Buffer();
  using V = typename Buffer::value_type;
  f[sof + 5] = static_cast<V>((h >> 8) & 0xFF);
  f[sof + 6] = static_cast<V>(h & 0xFF);
  f[sof + 7] = static_cast<V>((w >> 8) & 0xFF);
  f[sof + 8] = static_cast<V>(w & 0xFF);
  return f;
}

// This process's memory in kB from /proc/self/status ("VmRSS:", "VmHWM:").
inline long StatusKb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0) kb = std::strtol(line + n, nullptr, 10);
  std::fclose(f);
  return kb;
}

// Starts the peak ("VmHWM:") again from now, where the kernel allows it.
inline void ResetPeak() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

}  // namespace fixtures
