// Picture storage from the C run-time's aligned heap. Windows gives huge
// pages only to a process holding the lock-pages privilege, and has no call
// that faults pages in ahead: the first write does.
#include "platform/os/PageMemory.h"

#include <malloc.h>

void* AllocateBlock(size_t bytes, size_t alignment) {
  return _aligned_malloc(bytes == 0 ? 1 : bytes,
                         alignment < sizeof(void*) ? sizeof(void*) : alignment);
}

void FreeBlock(void* block) { _aligned_free(block); }

void AdviseHugePages(void*, size_t) {}

void FaultInPages(void*, size_t) {}
