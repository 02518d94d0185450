// libFuzzer target for the TIFF decoder; see FuzzPhoto.h for what it checks.
#include "FuzzPhoto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::DecodePhoto(MakeTiffDecoder, "TIFF", data, size);
}
