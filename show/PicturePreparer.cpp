// The preparer's worker and its hand-over. The worker decodes only files
// that are regular when it looks (a FIFO is never opened) and only pictures
// whose header promises no more pixels than the spare limit, checks the
// file's identity before and after decoding, and keeps the result only when
// the show still wants that file.
#include "show/PicturePreparer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/os/FileStamp.h"
#include "platform/os/RegularFile.h"

bool TPicturePreparer::Enabled = true;

std::unique_ptr<TPicturePreparer>& EarlyPreparer() {
  static std::unique_ptr<TPicturePreparer> early;
  return early;
}

std::optional<TFileIdentity> FileIdentity(const std::string& path) {
  const std::optional<TFileStamp> s = FileStampOf(path);
  if (!s || !s->Regular) return std::nullopt;
  return TFileIdentity{s->Device, s->Id, s->Size, s->ModifiedNs};
}

namespace {

// Big- and little-endian fields of a header read into memory.
uint32_t Be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
uint32_t Le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

// A JPEG's frame header, found by walking the markers before it.
uint64_t JpegFramePixels(const TRegularFile& file) {
  uint8_t m[10];
  uint64_t at = 2;
  for (int i = 0; i < 200; ++i) {
    if (!file.ReadExactly(m, sizeof m, at) || m[0] != 0xFF) return 0;
    const uint8_t code = m[1];
    if (code == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (frame) return uint64_t{Be16(m + 5)} * Be16(m + 7);
    if (code == 0xD9 || code == 0xDA) return 0;  // no frame before the data
    at += 2 + uint64_t{Be16(m + 2)};
  }
  return 0;
}

}  // namespace

std::optional<uint64_t> HeaderPixels(const std::string& path) {
  TRegularFile file;
  if (!file.Open(path)) return 0;
  uint8_t h[kSignatureBytes] = {};
  const int64_t got = file.Read(h, sizeof h, 0);
  // The kind the load reads it as.
  const TPictureKind kind =
      PictureKindToRead(PictureKindOf(path), h, got > 0 ? static_cast<size_t>(got) : 0);
  if (kind != TPictureKind::Bitmap && kind != TPictureKind::Jpeg && kind != TPictureKind::Png &&
      kind != TPictureKind::Gif) {
    return std::nullopt;  // WebP, TIFF, HEIF: headers of many forms
  }
  uint64_t pixels = 0;
  if (got >= 26) {
    switch (kind) {
      case TPictureKind::Bitmap:
        if (Le16(h + 14) == 12) {
          pixels = uint64_t{Le16(h + 18)} * Le16(h + 20);
        } else {
          const int64_t w = static_cast<int32_t>(Le16(h + 18) | Le16(h + 20) << 16);
          const int64_t ht = static_cast<int32_t>(Le16(h + 22) | Le16(h + 24) << 16);
          pixels = static_cast<uint64_t>(std::abs(w)) * static_cast<uint64_t>(std::abs(ht));
        }
        break;
      case TPictureKind::Jpeg:
        if (h[0] == 0xFF && h[1] == 0xD8) pixels = JpegFramePixels(file);
        break;
      case TPictureKind::Png:
        pixels = uint64_t{Be32(h + 16)} * Be32(h + 20);
        break;
      case TPictureKind::Gif:
        pixels = uint64_t{Le16(h + 6)} * Le16(h + 8);
        break;
      default:
        break;
    }
  }
  return pixels;
}

namespace {

// Memory the system can still give, from /proc/meminfo; 0 when unknown.
uint64_t AvailableBytes() {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  uint64_t kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "MemAvailable:", 13) == 0) kb = std::strtoull(line + 13, nullptr, 10);
  std::fclose(f);
  return kb * 1024;
}

// A spare may take a quarter of the memory still available, and never more
// than 64 MP (256 MB): larger pictures are rare, and holding two of them
// beside the shown one would crowd out the rest of the system.
constexpr uint64_t kSpareCapPixels = uint64_t{1} << 26;

bool Same(const TShowLoadOptions& a, const TShowLoadOptions& b) { return a == b; }

// A prepared picture serves a load made with other options when it differs
// only in not being fitted yet: the load step fits it.
bool Serves(const TShowLoadOptions& made, const TShowLoadOptions& asked) {
  return made == asked || (made.FitWidth == 0 && made.Background == asked.Background &&
                           made.FollowOrientation == asked.FollowOrientation &&
                           made.ColourProfiles == asked.ColourProfiles &&
                           made.DisplayColours == asked.DisplayColours);
}

uint64_t SpareLimit(uint64_t fixed) {
  if (fixed != 0) return fixed;
  return std::max<uint64_t>(1, std::min(kSpareCapPixels, AvailableBytes() / 4 / sizeof(TPixel)));
}

}  // namespace

TPicturePreparer::TPicturePreparer(uint64_t maxSparePixels)
    : maxPixels_(maxSparePixels), worker_([this] {
        // Before the program goes on to load the show module (see
        // KeepReadStorageOnThisThread); it waits for this.
        KeepReadStorageOnThisThread();
        {
          std::lock_guard lock(mutex_);
          started_ = true;
        }
        done_.notify_all();
        Work();
      }) {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return started_; });
}

TPicturePreparer::~TPicturePreparer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void TPicturePreparer::Recycle(TBitmap&& b) {
  // Storage far larger than the last preparation used is given back: a
  // picture decoded whole once (the first, before the screen was known)
  // would otherwise stay held beside every smaller one after it.
  const bool needed = lastNeed_ == 0 || b.Capacity() <= 2 * lastNeed_;
  if (needed) {
    if (b.Capacity() > storage_.Capacity()) std::swap(b, storage_);
    if (b.Capacity() > spareStorage_.Capacity()) std::swap(b, spareStorage_);
  }
  b = TBitmap();
}

void TPicturePreparer::Want(const std::string& next, const std::string& previous,
                            const TShowLoadOptions& options) {
  {
    std::lock_guard lock(mutex_);
    const bool sameOptions = Same(options, options_);
    options_ = options;
    const std::string wanted[2] = {next, previous};
    for (int d = 0; d < 2; ++d) {
      if (wanted_[d] != wanted[d] || !sameOptions) attempted_[d].clear();
      wanted_[d] = wanted[d];
    }
    // A spare of a file no longer wanted (or loaded another way) gives its
    // storage to the next one.
    for (TSlot& s : slots_) {
      if (!s.Path.empty() &&
          ((s.Path != next && s.Path != previous) || !Serves(s.Options, options))) {
        Recycle(std::move(s.Picture));
        s.Path.clear();
      }
    }
    // Each picture held in the slot of the direction that wants it (one
    // kept by the show went into any free slot).
    if (slots_[kNext].Path == previous || slots_[kPrevious].Path == next)
      std::swap(slots_[kNext], slots_[kPrevious]);
  }
  wake_.notify_all();
}

bool TPicturePreparer::JobFor(int& dir) const {
  for (int d = 0; d < 2; ++d) {
    const std::string& w = wanted_[d];
    if (w.empty() || attempted_[d] == w || slots_[0].Path == w || slots_[1].Path == w) continue;
    dir = d;
    return true;
  }
  return false;
}

void TPicturePreparer::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    int dir = 0;
    wake_.wait(lock, [&] { return stop_ || keepPixels_ != 0 || giveBack_ || JobFor(dir); });
    if (stop_) return;
    if (giveBack_ && keepPixels_ == 0 && !JobFor(dir)) {
      GiveBackIdleStorage(lock);
      done_.notify_all();
      continue;
    }
    if (keepPixels_ != 0) {
      const size_t pixels = keepPixels_;
      const int count = keepCount_;
      lock.unlock();
      KeepStorageFor(pixels, count);
      lock.lock();
      keepPixels_ = 0;
      done_.notify_all();
      continue;
    }
    const std::string path = wanted_[dir];
    attempted_[dir] = path;
    running_ = path;
    const TShowLoadOptions options = options_;
    // A JPEG decodes into the picture's own storage, the other loaders into
    // the spare's: the recycled storage goes where it is used.
    TBitmap picture, spare;
    const bool jpeg = PictureKindOf(path) == TPictureKind::Jpeg;
    (jpeg ? picture : spare) = std::exchange(storage_, TBitmap());
    (jpeg ? spare : picture) = std::exchange(spareStorage_, TBitmap());
    lock.unlock();

    uint64_t need = 0;  // the pixels the load used
    const std::optional<TFileIdentity> before = FileIdentity(path);
    bool ok = false;
    if (before) {
      const uint64_t limit = SpareLimit(maxPixels_);
      const std::optional<uint64_t> pixels = HeaderPixels(path);
      // A kind whose size the header reader cannot tell is held to the limit
      // by the load itself, before anything is decoded.
      const bool byLoad = !pixels;
      if (byLoad || (*pixels != 0 && *pixels <= limit)) {
        try {
          LoadShowPicture(path, options, picture, spare, byLoad ? limit : 0);
          ok = true;
          const auto used = [](const TBitmap& b) { return uint64_t(b.Width()) * b.Height(); };
          need = std::max(used(picture), used(spare));
        } catch (const std::exception&) {
          // Reported by the load step itself, when its turn comes.
        }
      }
      ok = ok && FileIdentity(path) == before;
    }

    lock.lock();
    running_.clear();
    if (need != 0) lastNeed_ = need;
    int into = -1;
    if (ok && Serves(options, options_)) {
      for (int d = 0; d < 2 && into < 0; ++d)
        if (wanted_[d] == path && slots_[d].Path.empty()) into = d;
    }
    if (into >= 0) {
      slots_[into] = TSlot{path, *before, options, std::move(picture)};
    } else {
      Recycle(std::move(picture));
    }
    Recycle(std::move(spare));
    int next = 0;
    // Nothing more to prepare until the show moves on: what the decodes
    // needed goes back to the system rather than stand beside the pictures
    // prepared, unless it is held for the next change.
    if (!JobFor(next) && keepPixels_ == 0 && !hold_) GiveBackIdleStorage(lock);
    done_.notify_all();
  }
}

std::optional<TBitmap> TPicturePreparer::Take(const std::string& path,
                                              const TShowLoadOptions& options) {
  std::unique_lock lock(mutex_);
  for (;;) {
    for (TSlot& s : slots_) {
      if (s.Path != path || !Serves(s.Options, options)) continue;
      TSlot got = std::move(s);
      s = TSlot{};
      lock.unlock();
      if (FileIdentity(path) != got.Identity) {
        lock.lock();
        Recycle(std::move(got.Picture));
        return std::nullopt;
      }
      lock.lock();
      ++taken_;
      // Wanted no more until it is wanted again (a random draw of the picture
      // on screen, a list of one): then it is prepared afresh.
      for (int d = 0; d < 2; ++d) {
        if (wanted_[d] == path) wanted_[d].clear();
        if (attempted_[d] == path) attempted_[d].clear();
      }
      return std::move(got.Picture);
    }
    // Worth waiting for: this file being decoded now, or next in line for
    // a worker that has yet to wake up. Behind another file it is not.
    const bool next = running_.empty() && [&] {
      int dir = 0;
      return JobFor(dir) && wanted_[dir] == path;
    }();
    if (path.empty() || !Serves(options_, options) || (running_ != path && !next))
      return std::nullopt;
    done_.wait(lock);
  }
}

void TPicturePreparer::Keep(const std::string& path, const TFileIdentity& identity,
                            const TShowLoadOptions& options, TBitmap picture) {
  std::lock_guard lock(mutex_);
  for (const TSlot& s : slots_)
    if (s.Path == path) return Recycle(std::move(picture));
  for (TSlot& s : slots_) {
    if (!s.Path.empty()) continue;
    s = TSlot{path, identity, options, std::move(picture)};
    return;
  }
  Recycle(std::move(picture));
}

void TPicturePreparer::GiveBackIdleStorage(std::unique_lock<std::mutex>& lock) {
  giveBack_ = false;
  storage_ = TBitmap();
  spareStorage_ = TBitmap();
  lock.unlock();
  GiveBackReadStorageOnThisThread();
  lock.lock();
}

void TPicturePreparer::HoldStorage(bool hold) {
  {
    std::lock_guard lock(mutex_);
    if (hold == hold_) return;
    hold_ = hold;
    giveBack_ = !hold;
  }
  wake_.notify_all();
}

void TPicturePreparer::GiveStorage(TBitmap storage) {
  std::lock_guard lock(mutex_);
  Recycle(std::move(storage));
}

void TPicturePreparer::WaitIdle() {
  std::unique_lock lock(mutex_);
  int dir = 0;
  done_.wait(lock,
             [&] { return running_.empty() && keepPixels_ == 0 && !giveBack_ && !JobFor(dir); });
}

int TPicturePreparer::Taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

uint64_t TPicturePreparer::StoragePixels() const {
  std::lock_guard lock(mutex_);
  return storage_.Capacity() + spareStorage_.Capacity();
}

bool TPicturePreparer::Wants() const {
  std::lock_guard lock(mutex_);
  return !wanted_[kNext].empty() || !wanted_[kPrevious].empty();
}

void TPicturePreparer::KeepStorage(size_t pixels, int count) {
  {
    std::unique_lock lock(mutex_);
    if (keepPixels_ != 0) return;  // the worker has it in hand
    if (running_.empty()) {
      keepPixels_ = pixels;
      keepCount_ = count;
      lock.unlock();
      wake_.notify_all();
      return;
    }
  }
  KeepStorageFor(pixels, count);
}
