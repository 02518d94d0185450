// A JPEG picture: LoadFromFile reads the whole file and its header (a file that
// is no JPEG fails here), DrawOn decodes it at full size. Decoder failures
// raise "JPEG error #%d" with libjpeg's message code.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  void LoadFromFile(const std::string& fileName);
  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  void DrawOn(TBitmap& dst, int32_t x, int32_t y) override;
  std::unique_ptr<TGraphic> Clone() const override;
  // Decodes into dst sized to the picture (storage reused where it fits).
  void DecodeInto(TBitmap& dst);

 private:
  std::shared_ptr<const std::vector<uint8_t>> data_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};
