// Storage for pictures: blocks that may sit on huge pages and may be faulted
// in ahead of their first write, where the system offers either.
#pragma once
#include <cstddef>

// A block aligned to `alignment` (a power of two), nullptr when memory is
// short; given back with FreeBlock only.
void* AllocateBlock(size_t bytes, size_t alignment);
void FreeBlock(void* block);
// Advice only: the block may go on huge pages.
void AdviseHugePages(void* block, size_t bytes);
// Faults in, on the calling thread, the pages that [p, p + bytes) lies in,
// what they hold kept; nothing where the system has no such call.
void FaultInPages(void* p, size_t bytes);
