// libFuzzer target for the HEIF decoder; see FuzzPhoto.h for what it checks.
// Not following the orientation reads the transforms from the boxes itself,
// so every input goes both ways.
#include "FuzzPhoto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DecodePhoto(MakeHeifDecoder, "HEIF", data, size, false);
  return fuzz::DecodePhoto(MakeHeifDecoder, "HEIF", data, size);
}
