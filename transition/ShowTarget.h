// What the transition window knows of the show window: the canvas the frames
// land on and the state it reads or writes. The show window (TForm1) is one;
// the frame export tool supplies its own.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "platform/raster/Color.h"
#include "platform/ui/Graphics.h"

class TShowTarget {
 public:
  // The window surface that receives the frames.
  virtual TCanvas& FrameCanvas() = 0;
  // The check mark of "Show file name".
  virtual bool FileNameChecked() const = 0;
  // The file of picture `number`, for the file-name line.
  virtual std::string PicturePath(uint32_t /*number*/) const { return {}; }
  // A transition played on the frame timer has drawn its last frame (its
  // frames may have drawn from the random generator).
  virtual void TransitionEnded() {}

  bool TransitionRunning = false;
  // 32 bits, so that a photo tree of more than 65,535 pictures is reachable.
  uint32_t PictureNumber = 0;
  std::string BackgroundImageFile;
  int32_t BackgroundPosition = 0;
  TColor BackgroundColor = clBlack;
  // Scaled copies of the picture and the background are filtered.
  bool SmoothScaling = false;
  // Pictures and the background picture are converted to the display's
  // colours by the profile they carry ("Use colour profiles").
  bool ColourProfiles = true;

 protected:
  ~TShowTarget() = default;
};

// A show target over a plain bitmap: the frame export tool and the tests watch
// the frames land here without any window.
class TBitmapShowTarget final : public TShowTarget, public TCanvasOwner {
 public:
  TBitmapShowTarget(int32_t width, int32_t height, TColor fill = clBlack)
      : Surface(width, height, ColorToPixel(fill)) {}
  TCanvas& FrameCanvas() override { return Canvas; }
  bool FileNameChecked() const override { return ShowFileName; }
  std::string PicturePath(uint32_t number) const override {
    const auto at = Pictures.find(number);
    return at == Pictures.end() ? std::string() : at->second;
  }
  TBitmap& CanvasBitmap() override { return Surface; }

  TBitmap Surface;
  TCanvas Canvas{*this};
  bool ShowFileName = false;
  // The files by number, for the file-name line.
  std::map<uint32_t, std::string> Pictures;
};
