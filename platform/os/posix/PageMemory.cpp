// Picture storage from the C library, with the kernel's advice on huge pages
// and on faulting pages in ahead of use.
#include "platform/os/PageMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Blocks of picture size are mapped from the system for themselves and go
// back to it when freed. glibc would raise its limit for that to the size
// of the first such block freed and serve the next ones from its heaps,
// which keep what is freed: a show of different photos then grew by a
// picture's storage at nearly every change.
constexpr size_t kOwnMappingFrom = size_t{4} << 20;

void MapLargeBlocksOnTheirOwn() {
#if defined(__GLIBC__)
  static const bool fixed = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingFrom)) != 0;
  (void)fixed;
#endif
}

}  // namespace

void* AllocateBlock(size_t bytes, size_t alignment) {
  if (bytes >= kOwnMappingFrom) MapLargeBlocksOnTheirOwn();
  if (alignment <= alignof(std::max_align_t)) return std::malloc(bytes);
  void* p = nullptr;
  return ::posix_memalign(&p, alignment, bytes) == 0 ? p : nullptr;
}

void FreeBlock(void* block) { std::free(block); }

void AdviseHugePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  ::madvise(block, bytes, MADV_HUGEPAGE);  // refused where not offered
#else
  (void)block;
  (void)bytes;
#endif
}

void FaultInPages(void* p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (bytes == 0) return;
  // The advice takes whole pages from a page's start; faulting in the page
  // p lies in leaves what it holds as it was, whoever owns its start.
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = reinterpret_cast<uintptr_t>(p) / page * page;
  ::madvise(reinterpret_cast<void*>(from), reinterpret_cast<uintptr_t>(p) + bytes - from,
            MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}
