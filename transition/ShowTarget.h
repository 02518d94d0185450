// What the transition window knows of the show window: the canvas the frames
// land on and the state it reads or writes. The show window (TForm1) is one;
// the frame export tool supplies its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/StringList.h"
#include "platform/ui/Graphics.h"

class TShowTarget {
 public:
  // The window surface that receives the frames.
  virtual TCanvas& FrameCanvas() = 0;
  // The check mark of "Show file name".
  virtual bool FileNameChecked() const = 0;

  bool TransitionRunning = false;
  uint16_t PictureNumber = 0;
  std::unique_ptr<TStringList> PictureList = std::make_unique<TStringList>();
  std::string BackgroundImageFile;
  int32_t BackgroundPosition = 0;
  TColor BackgroundColor = clBlack;

 protected:
  ~TShowTarget() = default;
};
