// The transition window TFotoOverloopForm: it composes each new picture on the
// screen-sized BronImage (background, fitted or centred picture, file-name
// label) and plays the transition onto the show window frame by frame. The
// window is never shown. Its methods are defined by concern: TransitionWindow.cpp
// (window, ShowPicture, frame driver, PaintFoto), PicturePreparation.cpp (picture
// preparation) and one file per effect family.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/raster/Fit.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Timer.h"
#include "transition/EffectGeometry.h"
#include "transition/ShowTarget.h"

class TJPEGImage;

// Which effect body draws a given EffectNumber: one table for the painter's
// dispatch, the tests and the tools.
enum class TEffectFamily : uint8_t {
  None,          // 0 (and anything unknown): the whole image in one frame
  Wipe,          // 1-4, 7-18, 25-28
  IrishCross,    // 5, 6
  Windmill,      // 19-22
  CrumbleLarge,  // 23
  CrumbleSmall,  // 24: drawn inside ShowPicture, never by the painter
  Slide,         // 29-32
  Zoom,          // 33, 34
};
constexpr uint16_t kLastEffectNumber = 34;
constexpr TEffectFamily EffectFamily(uint16_t effect) {
  constexpr std::array<TEffectFamily, kLastEffectNumber + 1> table = [] {
    std::array<TEffectFamily, kLastEffectNumber + 1> t{};
    for (uint16_t n = 1; n <= kLastEffectNumber; ++n) {
      if (n <= 4 || (n >= 7 && n <= 18) || (n >= 25 && n <= 28))
        t[n] = TEffectFamily::Wipe;
      else if (n <= 6)
        t[n] = TEffectFamily::IrishCross;
      else if (n <= 22)
        t[n] = TEffectFamily::Windmill;
      else if (n == 23)
        t[n] = TEffectFamily::CrumbleLarge;
      else if (n == 24)
        t[n] = TEffectFamily::CrumbleSmall;
      else if (n <= 32)
        t[n] = TEffectFamily::Slide;
      else
        t[n] = TEffectFamily::Zoom;
    }
    return t;
  }();
  return effect <= kLastEffectNumber ? table[effect] : TEffectFamily::None;
}

// Placement arithmetic of the composing, without a canvas. Rounding is to the
// nearest integer with halves to the even neighbour (the default rounding
// mode of std::nearbyint). The fitted picture's is FitPlacement
// (platform/raster/Fit.h).

// An unscaled picture: the screen part it covers and the central part of the
// picture copied there, one to one. Halves by integer division.
struct TUnscaledPlacement {
  TRect Dest;
  TRect Source;
};
inline TUnscaledPlacement UnscaledPlacement(int32_t screenW, int32_t screenH, int32_t picW,
                                            int32_t picH) {
  TRect d{0, 0, screenW, screenH};
  if (screenH > picH) {
    d.Top = (screenH - picH) / 2;
    d.Bottom = d.Top + picH;
  }
  if (screenW > picW) {
    d.Left = (screenW - picW) / 2;
    d.Right = d.Left + picW;
  }
  const int32_t w = d.Right - d.Left;
  const int32_t h = d.Bottom - d.Top;
  const int32_t sl = (picW - w) / 2;
  const int32_t st = (picH - h) / 2;
  return TUnscaledPlacement{d, TRect{sl, st, sl + w, st + h}};
}

// Tiles per row and bands per column of a tiled background, before the two
// extra ones that reach past the edges.
struct TTileCounts {
  int32_t Columns;
  int32_t Rows;
};
inline TTileCounts TileCounts(int32_t targetW, int32_t targetH, int32_t tileW, int32_t tileH) {
  return TTileCounts{static_cast<int32_t>(std::nearbyint(static_cast<double>(targetW) / tileW)),
                     static_cast<int32_t>(std::nearbyint(static_cast<double>(targetH) / tileH))};
}

// A background picture centred on its surface (halves to even, unlike the
// picture itself).
inline TPoint CentreOrigin(int32_t targetW, int32_t targetH, int32_t picW, int32_t picH) {
  return TPoint{static_cast<int32_t>(std::nearbyint((targetW - picW) * 0.5)),
                static_cast<int32_t>(std::nearbyint((targetH - picH) * 0.5))};
}

class TFotoOverloopForm : public TForm {
 public:
  TFotoOverloopForm();
  ~TFotoOverloopForm() override = default;

  // Components.
  TTimer FotoOverloopTimer;
  TImage BronImage;
  TImage imgBackGround;
  // Set when the prepared background is this plain colour: imgBackGround
  // then holds no bitmap, and ShowPicture fills the screen with it.
  std::optional<TColor> PlainBackground;

  // Transition state.
  TShowTarget* TargetForm = nullptr;  // borrowed from the caller of ShowPicture
  TRect DestRect{};
  TRect SourceRect{};
  int32_t ProgressX = 0;
  int32_t ProgressY = 0;
  int32_t PrevProgressX = 0;
  int32_t PrevProgressY = 0;
  uint16_t EffectNumber = 0;
  uint16_t CellCount = 0;
  struct TCell {
    uint16_t Column = 0;
    uint16_t Row = 0;
  };
  // 1-based tables of the crumble effects; index 0 is unused.
  std::array<TCell, 101> LargeCells{};
  std::array<TCell, 6401> SmallCells{};
  // The decoder of LoadPictureFile while that call reads a JPEG; null otherwise.
  TJPEGImage* JpegImage = nullptr;
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;

  // Heard on every DoeCopy, after the copy (tests and tools follow the frames).
  std::function<void(const TRect&, const TRect&)> OnCopy;
  // The first frame of a timer-driven transition is painted inside
  // ShowPicture. Off, it waits for the first tick: the bench's frame rows
  // time every frame of a transition apart from its composing.
  bool FirstFrameAtOnce = true;

  // The window, its driver and the frame painter (TransitionWindow.cpp).
  void ShowPicture(TShowTarget& Form, TImage& Image, uint16_t EffectNumber, bool Wait,
                   bool FitToScreen);
  void FotoOverloopTimerTimer();
  void FotoOverloopWait();
  // Plays the rest of a running transition inside this call, its timer
  // stopped; nothing when none runs.
  void FinishTransition();
  // Gives BronImage's storage back while no transition runs: the next
  // ShowPicture composes the screen anew, and the window's surface holds
  // what is shown.
  void ReleaseComposition();
  void DoeCopy(TRect Dest, TRect Source);
  // The screen size and this frame's progress, as the effects' geometry takes it.
  TFrameProgress Progress() const {
    return TFrameProgress{ScreenWidth, ScreenHeight,  ProgressX,
                          ProgressY,   PrevProgressX, PrevProgressY};
  }
  // Copies every strip but the last onto itself, and leaves the last in
  // DestRect for the painter's common copy.
  void CopyAllButLast(const TRect* strips, size_t count);
  // Leaves a copy of the frame for the painter's common copy.
  void LeaveForCommonCopy(const TFrameCopy& copy) {
    DestRect = copy.Dest;
    SourceRect = copy.Source;
  }
  // Paints the next frame; true while more frames follow.
  bool PaintFoto();
  void FormCreate();
  static int32_t Helft(int32_t Value);
  static int32_t Macht(int32_t Base, int32_t Exponent);
  static int32_t Kwart(int32_t Value);

  // Picture preparation (PicturePreparation.cpp).
  void PrepareBackground();
  // The picture of FileName in the display's colours where `colourProfiles`
  // says so, as the show converts its pictures.
  void LoadPictureFile(TImage& Target, const std::string& FileName, bool colourProfiles = true);
  void TileFromFile(TImage& Target, const std::string& FileName, bool colourProfiles);
  void CentreFromFile(TImage& Target, const std::string& FileName, bool colourProfiles);
  void TileImage(TImage& Target, TImage& Source);
  void CentreImage(TImage& Target, TImage& Source);

  // Effect families, one file each.
  void PaintWipe(uint16_t Effect);  // 1-4, 7-18, 25-28: WipeEffects.cpp
  void InitRangeLarge();            // CrumbleEffects.cpp
  void InitRangeSmall();
  void DoeRangeLarge();
  void DoeRangeSmall();
  void PaintSlide(uint16_t Effect);       // 29-32: SlideEffects.cpp
  void PaintZoom(uint16_t Effect);        // 33-34: ZoomEffects.cpp
  void PaintIrishCross(uint16_t Effect);  // 5-6: IrishCrossEffects.cpp
  void Split(int32_t Level);              // 19-22: WindmillEffects.cpp
  void Kwarten(int32_t CellLeft, int32_t CellTop, int32_t Level);
};

extern TFotoOverloopForm* FotoOverloopForm;
