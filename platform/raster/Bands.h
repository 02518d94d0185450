// Work cut into bands that run at once on a few threads kept for it. The
// threads are made once, at the first use or at MakeBandThreads(): the
// program makes them before it loads its show module, since a thread made
// while the dynamic loader loads a module waits until the load is done.
#pragma once
#include <cstddef>
#include <functional>

// How many bands can run at once: the caller and the kept threads.
size_t BandThreads();
void MakeBandThreads();

// Runs band(0) on the caller and band(1) .. band(bands - 1) on the kept
// threads, and returns when all are done. False, with nothing run, when
// another caller has the threads or there are fewer than bands - 1 of them:
// the caller then does the work its own way. A band must not throw.
bool RunInBands(size_t bands, const std::function<void(size_t)>& band);
