// The picture preparer: one worker thread that decodes the pictures the next
// changes will most likely ask for into spare bitmaps while the show goes on
// on the GUI thread. It touches nothing but the files it reads and its own
// slots: one spare per direction (next, previous), handed over through one
// mutex. A spare is given out only for the very file asked for and only while
// that file is unchanged (device, inode, size, modification time), so the
// load step gets the pixels it would have decoded itself. A preparation that
// fails is forgotten: the load step then decodes the file as always and
// reports its error at its usual moment. Nothing waits for the worker except
// a load step that asks for the file the worker is decoding at that moment.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/raster/Bitmap.h"
#include "platform/raster/PictureLoader.h"

struct TFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
  int64_t ModifiedNs = 0;
  bool operator==(const TFileIdentity&) const = default;
};

// The identity of a regular file; nothing for anything else or no file.
std::optional<TFileIdentity> FileIdentity(const std::string& path);

// The pixels a picture file's header promises, read without decoding; 0
// when it cannot be read. Nothing for a WebP, TIFF or HEIF file, whose
// headers take many forms: the preparer's load measures those itself.
std::optional<uint64_t> HeaderPixels(const std::string& path);

class TPicturePreparer {
 public:
  // maxSparePixels: no spare for a larger picture; 0 chooses from the
  // memory available (see the .cpp).
  explicit TPicturePreparer(uint64_t maxSparePixels = 0);
  // What runs is left to finish and thrown away; the worker is joined.
  ~TPicturePreparer();
  TPicturePreparer(const TPicturePreparer&) = delete;
  TPicturePreparer& operator=(const TPicturePreparer&) = delete;

  // The files the next changes will most likely ask for, in order of
  // likelihood (empty: none). Spares of other files are given up.
  void Want(const std::string& next, const std::string& previous,
            const TShowLoadOptions& options = {});
  // The prepared picture of the file when one is ready, or being made right
  // now or about to be (then this waits for it), and the file is still the
  // one decoded.
  std::optional<TBitmap> Take(const std::string& path, const TShowLoadOptions& options = {});
  // Storage for the next preparation: a bitmap the show has given up.
  void GiveStorage(TBitmap storage);
  // Held: the storage the decodes used (the two largest bitmaps and the file
  // read's) stays between preparations, for a show that decodes again at
  // every change of its cycle; fresh memory costs more to touch than the
  // decode of a photo into it. Not held (the start): it goes back to the
  // system whenever nothing is left to prepare.
  void HoldStorage(bool hold);
  // A picture the show has done with, loaded from the file with that
  // identity and those options: held as that file's prepared picture, so
  // that going back to it decodes nothing (a Want that does not want it
  // gives its storage to the next preparation).
  void Keep(const std::string& path, const TFileIdentity& identity, const TShowLoadOptions& options,
            TBitmap picture);
  // Storage for `count` bitmaps of just `pixels` pixels (KeepStorageFor),
  // made on the calling thread while a picture is being decoded, else on
  // the worker while the caller goes on.
  void KeepStorage(size_t pixels, int count);

  // Test seams: waits until the worker has nothing to do; counts the spares
  // handed out; whether any file is wanted; the pixels of the storage kept
  // for the next preparations.
  void WaitIdle();
  int Taken() const;
  bool Wants() const;
  uint64_t StoragePixels() const;

  // Off: the show loads every picture itself (tests compare both ways).
  static bool Enabled;

 private:
  struct TSlot {
    std::string Path;
    TFileIdentity Identity;
    TShowLoadOptions Options;
    TBitmap Picture;
  };
  enum { kNext = 0, kPrevious = 1 };
  bool JobFor(int& dir) const;
  void Work();
  void Recycle(TBitmap&& b);
  // The storage kept for decodes goes back to the system; `lock` holds mutex_.
  void GiveBackIdleStorage(std::unique_lock<std::mutex>& lock);

  const uint64_t maxPixels_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // work to do, or stop
  std::condition_variable done_;  // a preparation ended, or the worker started
  std::string wanted_[2];
  TShowLoadOptions options_;
  std::string attempted_[2];  // tried for this want already (failed or skipped)
  TSlot slots_[2];
  std::string running_;
  size_t keepPixels_ = 0;  // storage to make (KeepStorage) before the next file
  int keepCount_ = 0;
  // The largest storage given back and the next largest: a decode's and
  // the fitted picture's.
  TBitmap storage_, spareStorage_;
  bool hold_ = false;      // HoldStorage
  bool giveBack_ = false;  // storage to give back once idle (hold ended)
  uint64_t lastNeed_ = 0;  // pixels the last preparation used; 0 before one
  int taken_ = 0;
  bool stop_ = false;
  bool started_ = false;  // the worker has made its storage
  std::thread worker_;
};

// The screen-sized surfaces whose storage the show makes ahead of its first
// picture (KeepStorage): the composed picture and the window's canvas.
inline constexpr int kScreenSurfacesMadeAhead = 2;

// The preparer that the program entry starts for the first picture before
// the toolkit starts; the show window takes it over.
std::unique_ptr<TPicturePreparer>& EarlyPreparer();
