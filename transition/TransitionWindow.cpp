// The transition window itself: creation, ShowPicture (composing the new
// screen image on BronImage and starting its transition), the two frame
// drivers (timer and blocking loop), DoeCopy, the frame painter PaintFoto with
// its dispatch, and the small arithmetic helpers the effects share.
//
// TransitionRunning on the show window is the only guard against re-entry; a
// failure anywhere in composing or playing clears it, so the show never stops
// changing pictures because one of them broke.
#include "transition/TransitionWindow.h"

#include <algorithm>
#include <string>

#include "platform/os/Runtime.h"
#include "platform/raster/Copy.h"

TFotoOverloopForm* FotoOverloopForm = nullptr;

TFotoOverloopForm::TFotoOverloopForm() {
  BorderStyle = TBorderStyle::bsNone;
  FotoOverloopTimer.SetEnabled(false);
  FotoOverloopTimer.SetInterval(50);
  FotoOverloopTimer.OnTimer = [this] { FotoOverloopTimerTimer(); };
  imgBackGround.Visible = false;
  OnCreate = [this] { FormCreate(); };
}

void TFotoOverloopForm::FormCreate() {
  // Read once: a later change of resolution is not followed.
  ScreenWidth = ScreenWidthPixels();
  ScreenHeight = ScreenHeightPixels();
  SetBounds(Left(), Top(), ScreenWidth, ScreenHeight);
  imgBackGround.Tag = 0;
}

void TFotoOverloopForm::ShowPicture(TShowTarget& Form, TImage& Image, uint16_t Effect, bool Wait,
                                    bool FitToScreen) {
  if (Form.TransitionRunning) return;
  Form.TransitionRunning = true;
  TargetForm = &Form;
  try {
    BronImage.SetSize(ScreenWidth, ScreenHeight);
    PrepareBackground();
    // The background below covers every pixel: fresh storage needs no white first.
    if (BronImage.Picture.Empty()) {
      TBitmap fresh;
      fresh.SetSizeUninitialized(ScreenWidth, ScreenHeight);
      BronImage.Picture.Assign(std::make_unique<TBitmapGraphic>(std::move(fresh)));
    }
    TCanvas& bron = BronImage.Canvas();
    if (PlainBackground) {
      ::FillRect(bron.Bitmap(), BronImage.ClientRect(), ColorToPixel(*PlainBackground));
    } else {
      // A background fitted smoothly is screen-sized already (PrepareBackground).
      bron.CopyRect(BronImage.ClientRect(), imgBackGround.Canvas(), imgBackGround.ClientRect());
    }

    const int32_t picW = Image.ClientRect().Right;
    const int32_t picH = Image.ClientRect().Bottom;
    // A picture without area has nothing to lay over the background (and
    // would make the fit scale infinite).
    if (picW > 0 && picH > 0) {
      if (FitToScreen) {
        bron.ScaleRect(FitPlacement(ScreenWidth, ScreenHeight, picW, picH), Image.Canvas(),
                       Image.ClientRect(), Form.SmoothScaling);
      } else {
        const TUnscaledPlacement p = UnscaledPlacement(ScreenWidth, ScreenHeight, picW, picH);
        DestRect = p.Dest;
        bron.CopyRect(DestRect, Image.Canvas(), p.Source);
      }
    }
    ProgressX = 0;
    ProgressY = 0;

    if (Form.FileNameChecked()) {
      const std::string key = "f" + std::to_string(Form.PictureNumber);
      bron.TextOut(0, 0, " " + key + "=" + Form.PicturePath(Form.PictureNumber));
    }

    EffectNumber = Effect;
    if (EffectNumber == 23) InitRangeLarge();
    if (EffectNumber == 24) {
      InitRangeSmall();
      while (CellCount > 0) {
        DoeRangeSmall();
        // The blocks land on the surface; let them reach the screen now and
        // then so the crumble is seen, not just its end.
        if (Application) Application->FlushFramesThrottled();
      }
      const TRect whole{0, 0, ScreenWidth, ScreenHeight};
      DoeCopy(whole, whole);
      Form.TransitionRunning = false;
      return;
    }

    if (Wait) {
      FotoOverloopWait();
    } else {
      // Armed before the first frame, which is painted now: a change with no
      // transition is on screen at once, and every later frame comes 50 ms
      // after the one before it.
      FotoOverloopTimer.SetEnabled(true);
      if (FirstFrameAtOnce) FotoOverloopTimerTimer();
    }
  } catch (...) {
    FotoOverloopTimer.SetEnabled(false);
    Form.TransitionRunning = false;
    throw;
  }
}

void TFotoOverloopForm::FotoOverloopTimerTimer() {
  bool more = false;
  try {
    more = PaintFoto();
  } catch (...) {
    // A frame that fails would fail again on every tick: end the transition.
    FotoOverloopTimer.SetEnabled(false);
    if (TargetForm) TargetForm->TransitionRunning = false;
    throw;
  }
  if (!more) {
    FotoOverloopTimer.SetEnabled(false);
    if (TargetForm) {
      TargetForm->TransitionRunning = false;
      TargetForm->TransitionEnded();
    }
  }
}

void TFotoOverloopForm::FotoOverloopWait() {
  // Frames are paced by the steps of the millisecond clock; no message is
  // handled meanwhile, only the surface is brought to the screen.
  int last = -1;
  while (TargetForm->TransitionRunning) {
    const int now = MilliSecondOfNow();
    if (now != last) {
      last = now;
      if (!PaintFoto()) TargetForm->TransitionRunning = false;
    }
    if (Application) Application->FlushFramesThrottled();
  }
}

void TFotoOverloopForm::FinishTransition() {
  if (!TargetForm || !TargetForm->TransitionRunning) return;
  FotoOverloopTimer.SetEnabled(false);
  FotoOverloopWait();
}

void TFotoOverloopForm::DoeCopy(TRect Dest, TRect Source) {
  TargetForm->FrameCanvas().CopyRect(Dest, BronImage.Canvas(), Source);
  if (OnCopy) OnCopy(Dest, Source);
}

void TFotoOverloopForm::CopyAllButLast(const TRect* strips, size_t count) {
  if (count == 0) return;
  for (size_t i = 0; i + 1 < count; ++i) DoeCopy(strips[i], strips[i]);
  DestRect = strips[count - 1];
}

bool TFotoOverloopForm::PaintFoto() {
  PrevProgressX = ProgressX;
  PrevProgressY = ProgressY;
  // Screens under 54 pixels would get a step of 0 and never finish.
  const auto step = [](int32_t size) {
    return std::max<int32_t>(1, static_cast<int32_t>(int64_t{3} * size / 160));
  };
  if (ProgressX < ScreenWidth) ProgressX += step(ScreenWidth);
  if (ProgressY < ScreenHeight) ProgressY += step(ScreenHeight);

  switch (EffectFamily(EffectNumber)) {
    case TEffectFamily::Wipe:
      PaintWipe(EffectNumber);
      break;
    case TEffectFamily::IrishCross:
      PaintIrishCross(EffectNumber);
      break;
    case TEffectFamily::Windmill:
      Split(EffectNumber - 18);
      break;
    case TEffectFamily::CrumbleLarge:
      DoeRangeLarge();
      break;
    case TEffectFamily::Slide:
      PaintSlide(EffectNumber);
      break;
    case TEffectFamily::Zoom:
      PaintZoom(EffectNumber);
      break;
    case TEffectFamily::CrumbleSmall:
      // Never handed to the painter; should it arrive, it ends like 0.
    case TEffectFamily::None:
      ProgressX = ScreenWidth;
      ProgressY = ScreenHeight;
      DestRect = TRect{0, 0, ScreenWidth, ScreenHeight};
      SourceRect = DestRect;
      break;
  }

  if (EffectNumber >= 29) {
    DoeCopy(DestRect, SourceRect);
  } else {
    DoeCopy(DestRect, DestRect);
  }
  if (ProgressX < ScreenWidth || ProgressY < ScreenHeight) return true;

  DestRect = TRect{0, 0, ScreenWidth, ScreenHeight};
  if (EffectNumber != 34) DoeCopy(DestRect, DestRect);
  return false;
}

void TFotoOverloopForm::ReleaseComposition() {
  if (TargetForm && TargetForm->TransitionRunning) return;
  BronImage.Picture.Clear();
}

int32_t TFotoOverloopForm::Helft(int32_t Value) { return Value / 2; }

int32_t TFotoOverloopForm::Macht(int32_t Base, int32_t Exponent) {
  // Products beyond 32 bits wrap instead of being undefined.
  uint32_t result = 1;
  for (int32_t i = 0; i < Exponent; ++i) result *= static_cast<uint32_t>(Base);
  return static_cast<int32_t>(result);
}

int32_t TFotoOverloopForm::Kwart(int32_t Value) { return Value / 4; }
