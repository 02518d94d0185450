// Loading a picture file the show's way, for the show window, the picture
// preparer and the frame tool alike: the decoder is chosen by the file's
// signature, or else by the name's suffix (see PictureKind.h), the picture
// turned upright by the orientation it carries, and transparent pixels laid
// over the show's background colour. A file that does not start like the
// kind it is read as fails from its first bytes, never read whole.
//
// Nothing here touches state beyond its arguments: loads may run on any
// thread, each with bitmaps of its own.
#pragma once
#include <cstdint>
#include <string>

#include "Bitmap.h"
#include "Color.h"
#include "PictureKind.h"
#include "platform/os/Errors.h"

struct TShowLoadOptions {
  TColor Background = clBlack;  // under transparent pixels
  bool FollowOrientation = true;
  // Fitting to a screen of this size (0: shown unscaled): a picture larger
  // than that is held at the size it is composed at (FitPlacement, Fit.h).
  int32_t FitWidth = 0;
  int32_t FitHeight = 0;
  // That fit filtered (SmoothScale.h); a JPEG or WebP larger than shown is
  // then decoded at a smaller size first.
  bool Smooth = false;
  // The picture is mirrored after the load: a nearest-pixel fit then takes
  // the pixels a fit of the mirrored picture takes.
  bool Mirrored = false;
  // Colours converted from the profile the file carries (or from sRGB) to
  // the display's; off, the stored values are shown.
  bool ColourProfiles = true;
  // The display profile's generation (DisplayColourGeneration) the colours
  // are converted for.
  uint32_t DisplayColours = 0;
  bool operator==(const TShowLoadOptions&) const = default;
};

// Brings a picture of (upright) own size ownW x ownH, decoded at that size
// or smaller, to the size it is composed at when that is smaller; nothing
// when not fitting, when already there, or when it is to be enlarged. The nearest-pixel fit gives
// the very pixels the composing's stretch of the whole picture would. `spare` as for
// LoadShowPicture.
void FitShowPicture(TBitmap& picture, TBitmap& spare, const TShowLoadOptions& options, int32_t ownW,
                    int32_t ownH);

// A JPEG whose header read well but whose data failed: the old picture was
// given up for it, and `picture` holds a white bitmap of the JPEG's size, as
// the show has always left it.
class EPictureGivenUp : public EUnreadablePicture {
 public:
  using EUnreadablePicture::EUnreadablePicture;
};

// Loads the file into `picture`, upright. `spare` lends its storage to the
// new picture and takes back what is no longer needed (the previous picture's
// storage, or the unturned decode's), so a show alternates two blocks of
// memory. On failure it throws EKorvani in the decoder's words with the
// file's name, and `picture` is as it was (but see EPictureGivenUp).
// A maxPixels other than 0 refuses, before decoding, a picture whose header
// promises more (the preparer's limit for kinds it cannot measure itself).
void LoadShowPicture(const std::string& fileName, const TShowLoadOptions& options, TBitmap& picture,
                     TBitmap& spare, uint64_t maxPixels = 0);

// The same load with the decoder's words alone, for callers that name the
// file themselves.
void DecodePictureFile(const std::string& fileName, const TShowLoadOptions& options,
                       TBitmap& picture, TBitmap& spare);

// Makes this thread's kept file storage now. A thread's first thread-local
// object waits for the dynamic loader's lock, which the program holds while
// it loads the show module: a thread that loads pictures during that load
// makes its storage before it begins.
void KeepReadStorageOnThisThread();
// Gives back what this thread's kept file storage holds (a loader with
// nothing more to load for a while).
void GiveBackReadStorageOnThisThread();
