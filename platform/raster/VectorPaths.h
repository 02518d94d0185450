// Whether the raster code uses its x86 vector paths (KORVANI_VECTOR 1: SSE2
// everywhere, SSSE3 where the processor has it, asked at run time) or the
// plain C++ bodies beside them (0), which give the same pixels on any
// processor. The build sets it from its option KORVANI_VECTOR, off on other
// processors; code built without that setting gets the vector paths wherever
// the compiler targets SSE2.
#pragma once

#ifndef KORVANI_VECTOR
#if defined(__SSE2__)
#define KORVANI_VECTOR 1
#else
#define KORVANI_VECTOR 0
#endif
#elif KORVANI_VECTOR && !defined(__SSE2__)
#error "KORVANI_VECTOR=1 needs a compiler that targets SSE2"
#endif
