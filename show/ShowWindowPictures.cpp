// The show window's pictures: the list read through the cycle, the tree
// listed in the background, the load of the current picture (prepared ahead
// where it can be) and its mirror image.
#include <utility>

#include "platform/os/Runtime.h"
#include "platform/raster/ColourProfile.h"
#include "platform/raster/PictureLoader.h"
#include "settings/RunMode.h"
#include "show/PicturePreparer.h"
#include "show/ShowWindow.h"
#include "transition/TransitionWindow.h"

void TForm1::ReadPictureList() {
  Cycle.ReadList();
  if (Cycle.Count() == 0) HoofdImage.Picture.Assign(SplashImage.Picture);
  if (Cycle.TreePending()) TreeTimer.SetEnabled(true);
  Application->ProcessMessages();
}

void TForm1::TreeTimerTimer() {
  if (closeDone_ || !Cycle.TreePending()) {
    TreeTimer.SetEnabled(false);
    return;
  }
  if (Cycle.Trees.Busy()) return;
  const bool wasEmpty = Cycle.Count() == 0;
  // The black stand-in is still coming in: the photo follows once it is
  // there, rather than being dropped by the running transition.
  if (wasEmpty && TransitionRunning) return;
  TreeTimer.SetEnabled(false);
  ReadPictureList();
  const bool firstShow = std::exchange(firstShowWaiting_, false);
  if (!wasEmpty) return;
  if (Cycle.Count() > 0) PictureNumber = Cycle.State.RandomInForce() ? Cycle.RandomNumber() : 1;
  if (FirstActivation || firstShow) {
    // The first activation shows it (or, waiting for it, shows it now).
    if (Cycle.Count() > 0) LoadCurrentPicture();
    if (firstShow) ShowCurrent(11);
  } else if (Cycle.Count() > 0) {
    ChangePicture();  // in place of the black stand-in
  }
}

// ---------------------------------------------------------------- picture loading

namespace {

// How the next load is made: over the background, upright or not, and, when
// fitting, at the size the picture is composed at, mirrored or not. The
// screen is the transition window's (read once), or the one it will read.
TShowLoadOptions NextLoadOptions(const TForm1& f) {
  TShowLoadOptions o{f.BackgroundColor, f.FollowOrientation};
  o.ColourProfiles = f.ColourProfiles;
  o.DisplayColours = DisplayColourGeneration();
  if (f.pumStretchToScreen->Checked()) {
    o.FitWidth = FotoOverloopForm ? FotoOverloopForm->ScreenWidth : ScreenWidthPixels();
    o.FitHeight = FotoOverloopForm ? FotoOverloopForm->ScreenHeight : ScreenHeightPixels();
    o.Smooth = f.SmoothScaling;
    o.Mirrored = f.pumSpiegelen->Checked() && !f.MirrorState;
  }
  return o;
}

}  // namespace

void TForm1::LoadCurrentPicture() {
  const std::string path = Cycle.PathOf(PictureNumber);
  if (path.empty() || !FileExists(path)) {
    // The folder changed under the show: list it again for the next step.
    if (Visible()) ReadPictureList();
    return;
  }
  // The decoder by the name's suffix, upright, over the background; a JPEG
  // decodes into the old picture's storage, as it always has.
  const TShowLoadOptions options = NextLoadOptions(*this);
  const std::optional<TFileIdentity> identity = FileIdentity(path);
  std::optional<TBitmap> ready = preparer_ ? preparer_->Take(path, options) : std::nullopt;
  const THeldPicture was = std::exchange(held_, THeldPicture{});
  try {
    HoofdImage.Picture.LoadWith([&](TBitmap& picture, TBitmap& spare) {
      if (!ready) return LoadShowPicture(path, options, picture, spare);
      // This very file, loaded the same way on the preparer's thread. The
      // picture given up is kept for a step back while it is as loaded and
      // would be loaded alike (never mirrored); otherwise its storage goes
      // to the next preparation. One made before the screen was known is
      // brought to the composed size here.
      if (!was.Path.empty() && was.Path != path && was.Bits == picture.Bits() &&
          was.Options == options && !MirrorState && !options.Mirrored)
        preparer_->Keep(was.Path, was.Identity, was.Options, std::move(picture));
      else
        preparer_->GiveStorage(std::move(picture));
      preparer_->GiveStorage(std::move(spare));
      picture = std::move(*ready);
      FitShowPicture(picture, spare, options, picture.Width(), picture.Height());
    });
  } catch (const EPictureGivenUp&) {
    // A later picture that fails keeps the one before it on screen; the
    // first has none, so the background shows rather than the white of the
    // size its header gave.
    if (!activated_) {
      HoofdImage.Picture.Assign(std::unique_ptr<TGraphic>());
      HoofdImage.SetSize(0, 0);  // an empty picture leaves the size as it was
    }
    throw;
  }
  if (identity && HoofdImage.Picture.Bitmap())
    held_ = THeldPicture{path, *identity, options, HoofdImage.Picture.Bitmap()->Bits()};
  // The show has moved on: a box about pictures that failed before goes.
  if (Application) Application->CloseUnattendedErrorBox();
  MirrorState = pumSpiegelen->Checked() ? !MirrorState : false;
  if (MirrorState) MirrorPicture();
}

void TForm1::MirrorPicture() {
  TRect swapped = HoofdImage.ClientRect();
  std::swap(swapped.Left, swapped.Right);
  // Within the picture itself: the copy turns each row round where it lies,
  // so a large picture needs no second one of its size.
  TCanvas& canvas = HoofdImage.Canvas();
  canvas.CopyRect(HoofdImage.ClientRect(), canvas, swapped);
}

void TForm1::PrepareAround() {
  // Once the picture is on screen: a decode beside a transition held its
  // frames back (the opening one's first by some 100 ms at 24 MP). A running
  // transition calls this again when it ends.
  if (closeDone_ || TransitionRunning) return;
  // Made anew at every change: between changes the window's surface alone
  // holds the picture on screen.
  if (FotoOverloopForm) FotoOverloopForm->ReleaseComposition();
  if (!preparer_) return;
  const auto [next, previous] = Cycle.Neighbours(PictureNumber);
  preparer_->Want(next, previous, NextLoadOptions(*this));
}
