#include "Bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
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
    try {
      for (size_t i = 1; i <= helpers; ++i) threads_.emplace_back([this, i] { Serve(i); });
    } catch (const std::exception&) {
      // Fewer threads to be had: bands up to the ones made.
    }
  }

  size_t Count() const { return threads_.size() + 1; }

  bool Run(size_t bands, const std::function<void(size_t)>& band) {
    if (bands == 0 || bands > Count() || busy_.exchange(true)) return false;
    {
      std::lock_guard lock(mutex_);
      band_ = &band;
      bands_ = bands;
      pending_ = bands - 1;
      ++round_;
    }
    wake_.notify_all();
    band(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    band_ = nullptr;
    busy_ = false;
    return true;
  }

 private:
  // Thread `index` runs band `index` of every round that has one.
  void Serve(size_t index) {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return round_ != seen; });
      seen = round_;
      if (index >= bands_) continue;
      const std::function<void(size_t)>* band = band_;
      lock.unlock();
      (*band)(index);
      lock.lock();
      if (--pending_ == 0) done_.notify_all();
    }
  }

  std::atomic<bool> busy_{false};  // a caller has the threads (a band's own call too)
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(size_t)>* band_ = nullptr;
  size_t bands_ = 0, pending_ = 0;
  uint64_t round_ = 0;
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
