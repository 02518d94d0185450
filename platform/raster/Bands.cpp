#include "Bands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

// A decode or a copy takes at most four bands; faulting in fresh storage,
// which waits on the system rather than on memory, takes them all.
constexpr size_t kMaxHelpers = 7;

class TBandThreads {
 public:
  TBandThreads() {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t helpers = std::min(kMaxHelpers, cores - 1);
    // Every gate before any thread, which reads its own from the start.
    for (size_t i = 1; i <= helpers; ++i)
      gates_.push_back(std::make_unique<std::binary_semaphore>(0));
    try {
      for (size_t i = 1; i <= helpers; ++i) threads_.emplace_back([this, i] { Serve(i); });
    } catch (const std::exception&) {
      // Fewer threads to be had: bands up to the ones made.
    }
  }

  size_t Count() const { return threads_.size() + 1; }

  // Only the threads a round needs are woken: a decode or a copy of four
  // bands leaves the other helpers asleep.
  bool Run(size_t bands, const std::function<void(size_t)>& band) {
    if (bands == 0 || bands > Count() || busy_.exchange(true)) return false;
    band_ = &band;
    for (size_t i = 1; i < bands; ++i) gates_[i - 1]->release();
    band(0);
    for (size_t i = 1; i < bands; ++i) done_.acquire();
    band_ = nullptr;
    busy_ = false;
    return true;
  }

 private:
  // Thread `index` runs band `index` of every round that has one.
  void Serve(size_t index) {
    for (;;) {
      gates_[index - 1]->acquire();
      (*band_)(index);
      done_.release();
    }
  }

  std::atomic<bool> busy_{false};  // a caller has the threads (a band's own call too)
  const std::function<void(size_t)>* band_ = nullptr;          // set before a round's gates open
  std::vector<std::unique_ptr<std::binary_semaphore>> gates_;  // one a helper
  std::counting_semaphore<> done_{0};                          // a release a finished band
  std::vector<std::thread> threads_;
};

// Made once and never ended: the threads wait for work until the process
// ends, whatever is destroyed before.
TBandThreads& Threads() {
  static TBandThreads* threads = new TBandThreads();
  return *threads;
}

}  // namespace

size_t BandThreads() { return Threads().Count(); }

void MakeBandThreads() { Threads(); }

bool RunInBands(size_t bands, const std::function<void(size_t)>& band) {
  return Threads().Run(bands, band);
}
