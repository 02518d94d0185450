// libFuzzer target for the WebP decoder; see FuzzPhoto.h for what it checks.
#include "FuzzPhoto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::DecodePhoto(MakeWebpDecoder, "WebP", data, size);
}
