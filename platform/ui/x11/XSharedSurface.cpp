// Shared window surfaces on Qt's own X connection: a segment per surface,
// made from a memory file the server maps itself (MIT-SHM 1.2), so it works
// wherever the connection can pass descriptors, also across IPC namespaces.
// The server reads a segment when it handles a put, after requests already
// sent; a region written again meanwhile is put again after it, so what the
// window ends with is always the surface's last state.
#include "platform/ui/x11/XSharedSurface.h"

#include <QGuiApplication>
#include <algorithm>
#include <vector>

#include "platform/raster/Copy.h"

#ifdef KORVANI_HAVE_XCB_SHM
#include <QtGui/qguiapplication_platform.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>

namespace {

xcb_connection_t* Connection() {
  if (!qApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// 32 bits a pixel, in this machine's byte order, red at bits 16-23: the
// bitmap's 0xFFRRGGBB words are the server's pixels as they stand.
bool ScreenTakesOurPixels(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const uint16_t probe = 1;
  const bool lsb = *reinterpret_cast<const uint8_t*>(&probe) == 1;
  if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != lsb) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  if (!screen || screen->root_depth != 24) return false;
  bool bpp32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == 24) bpp32 = f.data->bits_per_pixel == 32;
  if (!bpp32) return false;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual)
        return v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
               v.data->blue_mask == 0xFF;
  }
  return false;
}

bool Available(xcb_connection_t* c) {
  // Set to 1, surfaces go through the toolkit's own buffer.
  if (const char* off = std::getenv("KORVANI_NO_SHARED_SURFACE"); off && *off == '1') return false;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
  if (!ext || !ext->present || !ScreenTakesOurPixels(c)) return false;
  xcb_shm_query_version_reply_t* v =
      xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
  const bool fds = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2));
  std::free(v);
  return fds;
}

struct TSegment {
  xcb_shm_seg_t Seg;
  size_t Bytes;
};
// The segments by their storage; the show's surfaces live on the toolkit's thread.
std::map<const TPixel*, TSegment>& Segments() {
  static auto* segments = new std::map<const TPixel*, TSegment>();
  return *segments;
}

void ReleaseSegment(TPixel* storage) {
  auto& all = Segments();
  const auto at = all.find(storage);
  if (at == all.end()) return;
  // After the application, the connection and the server's mapping are gone.
  if (xcb_connection_t* c = Connection()) xcb_shm_detach(c, at->second.Seg);
  ::munmap(storage, at->second.Bytes);
  all.erase(at);
}

std::map<uint32_t, xcb_gcontext_t>& Contexts() {
  static auto* gcs = new std::map<uint32_t, xcb_gcontext_t>();
  return *gcs;
}

// A context for the window, without graphics exposures.
xcb_gcontext_t ContextFor(xcb_connection_t* c, uint32_t window) {
  auto& gcs = Contexts();
  if (const auto at = gcs.find(window); at != gcs.end()) return at->second;
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const uint32_t noExposures = 0;
  xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  gcs.emplace(window, gc);
  return gc;
}

// A socket put in bands that fit one request.
void PutThroughConnection(xcb_connection_t* c, uint32_t window, xcb_gcontext_t gc,
                          const TBitmap& surface, const TRect& r) {
  const uint32_t width = static_cast<uint32_t>(r.Right - r.Left);
  const size_t maxBytes = size_t{xcb_get_maximum_request_length(c)} * 4 - 64;
  const int32_t rowsPerPut = static_cast<int32_t>(std::max<size_t>(1, maxBytes / (width * 4)));
  std::vector<TPixel> rows;
  for (int32_t y = r.Top; y < r.Bottom; y += rowsPerPut) {
    const int32_t n = std::min(rowsPerPut, r.Bottom - y);
    rows.resize(size_t{width} * static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
      std::copy_n(surface.Scanline(y + k) + r.Left, width, rows.data() + size_t{width} * k);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<uint16_t>(width),
                  static_cast<uint16_t>(n), static_cast<int16_t>(r.Left), static_cast<int16_t>(y),
                  0, 24, static_cast<uint32_t>(rows.size() * 4),
                  reinterpret_cast<const uint8_t*>(rows.data()));
  }
}

}  // namespace

bool XSharedSurfaces() {
  static int known = -1;
  if (known < 0) {
    xcb_connection_t* c = Connection();
    if (!c) return false;  // asked again once the application runs on X
    known = Available(c) ? 1 : 0;
  }
  return known == 1;
}

TBitmap XSharedSurface(int32_t w, int32_t h) {
  xcb_connection_t* c = Connection();
  if (!c || w <= 0 || h <= 0 || int64_t{w} * h > TBitmap::MaxPixels) return {};
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  const size_t bytes = pixels * sizeof(TPixel);
  const int fd = ::memfd_create("korvani-surface", MFD_CLOEXEC);
  if (fd < 0) return {};
  void* p = MAP_FAILED;
  if (::ftruncate(fd, static_cast<off_t>(bytes)) == 0)
    p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    return {};
  }
  const xcb_shm_seg_t seg = xcb_generate_id(c);
  // The connection sends the descriptor and closes it.
  if (xcb_generic_error_t* e = xcb_request_check(c, xcb_shm_attach_fd_checked(c, seg, fd, 0))) {
    std::free(e);
    ::munmap(p, bytes);
    return {};
  }
  auto* storage = static_cast<TPixel*>(p);
  Segments()[storage] = TSegment{seg, bytes};
  FaultIn(p, bytes);
  return TBitmap::Adopting(storage, pixels, ReleaseSegment);
}

void XPutSurface(uint32_t window, const TBitmap& surface, const TRect* rects, size_t count) {
  xcb_connection_t* c = Connection();
  if (!c || surface.Empty()) return;
  const xcb_gcontext_t gc = ContextFor(c, window);
  const auto at = Segments().find(surface.Bits());
  for (size_t i = 0; i < count; ++i) {
    const TRect r = ClipRect(rects[i], surface.Width(), surface.Height());
    if (r.Left >= r.Right || r.Top >= r.Bottom) continue;
    if (at == Segments().end()) {
      PutThroughConnection(c, window, gc, surface, r);
      continue;
    }
    xcb_shm_put_image(c, window, gc, static_cast<uint16_t>(surface.Width()),
                      static_cast<uint16_t>(surface.Height()), static_cast<uint16_t>(r.Left),
                      static_cast<uint16_t>(r.Top), static_cast<uint16_t>(r.Right - r.Left),
                      static_cast<uint16_t>(r.Bottom - r.Top), static_cast<int16_t>(r.Left),
                      static_cast<int16_t>(r.Top), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, at->second.Seg,
                      0);
  }
  xcb_flush(c);
}

void XFillWindow(uint32_t window, TPixel colour, const TRect* rects, size_t count) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_gcontext_t gc = ContextFor(c, window);
  const uint32_t foreground = colour & 0xFFFFFF;
  xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &foreground);
  std::vector<xcb_rectangle_t> boxes;
  for (size_t i = 0; i < count; ++i) {
    const TRect& r = rects[i];
    if (r.Left >= r.Right || r.Top >= r.Bottom) continue;
    boxes.push_back({static_cast<int16_t>(r.Left), static_cast<int16_t>(r.Top),
                     static_cast<uint16_t>(r.Right - r.Left),
                     static_cast<uint16_t>(r.Bottom - r.Top)});
  }
  xcb_poly_fill_rectangle(c, window, gc, static_cast<uint32_t>(boxes.size()), boxes.data());
  xcb_flush(c);
}

#else

bool XSharedSurfaces() { return false; }
TBitmap XSharedSurface(int32_t, int32_t) { return {}; }
void XPutSurface(uint32_t, const TBitmap&, const TRect*, size_t) {}
void XFillWindow(uint32_t, TPixel, const TRect*, size_t) {}

#endif
