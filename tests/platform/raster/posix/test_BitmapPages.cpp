// TBitmap's fresh large storage faulted in before its first write, where the
// kernel offers the advice: the pages it holds are counted with mincore.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/raster/Bands.h"
#include "platform/raster/Bitmap.h"

namespace {

// Pages of [p, p + bytes) the process holds now.
size_t ResidentPages(const void* p, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = reinterpret_cast<uintptr_t>(p) / page * page;
  const uintptr_t to = reinterpret_cast<uintptr_t>(p) + bytes;
  std::vector<unsigned char> in((to - from + page - 1) / page);
  if (::mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0) return 0;
  size_t n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

// Where the advice is taken and does what it says (an emulator may answer
// yes and do nothing), and there are band threads to share it.
bool FaultingInOffered() {
#ifdef MADV_POPULATE_WRITE
  constexpr size_t kProbe = 16 * 4096;
  void* probe = ::mmap(nullptr, kProbe, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  const bool offered = ::madvise(probe, kProbe, MADV_POPULATE_WRITE) == 0 &&
                       ResidentPages(probe, kProbe) * ::sysconf(_SC_PAGESIZE) >= kProbe;
  ::munmap(probe, kProbe);
  return offered && BandThreads() >= 2;
#else
  return false;
#endif
}

TEST(Bitmap, FreshLargeStorageIsFaultedInBeforeItsFirstWrite) {
  if (!FaultingInOffered()) GTEST_SKIP() << "no advice to fault in, or one thread";
  // Not a whole number of huge pages, nor of bands.
  const int32_t w = 3001, h = 2003;
  const size_t bytes = size_t{w} * h * sizeof(TPixel);
  const size_t pages = (bytes + ::sysconf(_SC_PAGESIZE) - 1) / ::sysconf(_SC_PAGESIZE);
  for (const bool on : {true, false}) {
    TBitmap::FaultInBands = on;
    TBitmap b;
    b.SetSizeUninitialized(w, h);
    const size_t resident = ResidentPages(b.Bits(), bytes);
    if (on)
      EXPECT_GE(resident, pages) << "every page of the pixels, each band's share whole";
    else
      EXPECT_LT(resident, pages / 2) << "left to the first write";
  }
  TBitmap::FaultInBands = true;
}

// Storage made ahead goes, faulted in, to the next bitmaps of just its size,
// whether it was made on the band threads or, with them busy, on the caller;
// asking twice for the same makes it once.
TEST(Bitmap, KeptStorageGoesFaultedInToTheNextBitmapsOfItsSize) {
  if (!FaultingInOffered()) GTEST_SKIP() << "no advice to fault in, or one thread";
  const int32_t w = 1531, h = 977;  // a size no other bitmap here has
  const size_t bytes = size_t{w} * h * sizeof(TPixel);
  const size_t pages = (bytes + ::sysconf(_SC_PAGESIZE) - 1) / ::sysconf(_SC_PAGESIZE);
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "band threads busy" : "band threads free");
    const auto keep = [&] { KeepStorageFor(size_t{w} * h, 2); };
    if (busy)
      ASSERT_TRUE(RunInBands(BandThreads(), [&](size_t b) {
        if (b == 0) keep();
      }));
    else
      keep();
    // Asked again (the show window after the program did): those kept count.
    keep();
    // Fresh storage is left to its first write from here on, so what is
    // resident was made ahead.
    TBitmap::FaultInBands = false;
    TBitmap other, first, second, third;
    other.SetSizeUninitialized(w + 1, h);
    first.SetSizeUninitialized(w, h);
    second.SetSizeUninitialized(h, w);  // the same pixel count
    third.SetSizeUninitialized(w, h);
    TBitmap::FaultInBands = true;
    EXPECT_LT(ResidentPages(other.Bits(), bytes), pages / 2) << "another size takes none";
    EXPECT_GE(ResidentPages(first.Bits(), bytes), pages);
    EXPECT_GE(ResidentPages(second.Bits(), bytes), pages);
    EXPECT_NE(first.Bits(), second.Bits());
    EXPECT_LT(ResidentPages(third.Bits(), bytes), pages / 2) << "two were made, not three";
  }
}

}  // namespace
