// Loading a picture file the show's way, for the show window, the picture
// preparer and the frame tool alike: the decoder is chosen by the name's
// suffix, the picture turned upright by the orientation it carries, and
// transparent pixels laid over the show's background colour.
//
// Suffixes, without regard to case: ".bmp" the bitmap loader; ".png",
// ".webp", ".gif", ".tif"/".tiff", ".heic"/".heif"/".avif" their decoders;
// every other name the JPEG decoder, so a PNG named ".jpg" still fails in
// the JPEG decoder's words.
//
// Nothing here touches state beyond its arguments: loads may run on any
// thread, each with bitmaps of its own.
#pragma once
#include <cstdint>
#include <string>

#include "Bitmap.h"
#include "Color.h"
#include "platform/os/Errors.h"

enum class TPictureKind { Bitmap, Jpeg, Png, Webp, Gif, Tiff, Heif };
TPictureKind PictureKindOf(const std::string& fileName);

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

// Makes this thread's kept file storage now. A thread's first thread-local
// object waits for the dynamic loader's lock, which the program holds while
// it loads the show module: a thread that loads pictures during that load
// makes its storage before it begins.
void KeepReadStorageOnThisThread();
