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
};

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
