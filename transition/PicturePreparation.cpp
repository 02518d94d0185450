// Picture preparation on the transition window: the background surface
// imgBackGround (built once per settings change, its Tag tells whether it is
// ready) and the surface operations under it, LoadPictureFile, TileFromFile,
// CentreFromFile, TileImage and CentreImage. The last three of these, and
// LoadPictureFile, also draw the preferences dialog's preview, so they use
// nothing of the show window.
//
// Relies on TImage: clearing its picture gives a fresh white bitmap of the
// component's size at the next canvas use, and a surface whose picture holds
// no bitmap raises "Can only modify an image if it contains a bitmap" when it
// is drawn on or copied from.
#include <memory>
#include <string>

#include "platform/os/Errors.h"
#include "platform/os/Runtime.h"
#include "platform/os/ScopeExit.h"
#include "platform/raster/ColourProfile.h"
#include "platform/raster/JpegDecoder.h"
#include "platform/raster/PictureKind.h"
#include "platform/raster/PictureLoader.h"
#include "platform/raster/SmoothScale.h"
#include "transition/TransitionWindow.h"

void TFotoOverloopForm::PrepareBackground() {
  if (imgBackGround.Tag == 1) return;
  imgBackGround.Tag = 1;
  const TRect screen{0, 0, ScreenWidth, ScreenHeight};
  // A plain colour holds no bitmap: ShowPicture fills the composed screen
  // with it. A picture starts from a fresh screen-sized surface: the one a
  // former "Fit to screen" left has the old picture's size.
  const auto plainColour = [&] {
    imgBackGround.SetAutoSize(false);
    imgBackGround.SetSize(ScreenWidth, ScreenHeight);
    imgBackGround.Picture.Clear();
    PlainBackground = TargetForm->BackgroundColor;
  };
  plainColour();

  const std::string& file = TargetForm->BackgroundImageFile;
  if (file.empty()) return;
  try {
    switch (TargetForm->BackgroundPosition) {
      case -1:
        PlainBackground.reset();
        TileFromFile(imgBackGround, file, TargetForm->ColourProfiles);
        break;
      case 0:
        PlainBackground.reset();
        CentreFromFile(imgBackGround, file, TargetForm->ColourProfiles);
        break;
      case 1:
        imgBackGround.SetAutoSize(true);
        LoadPictureFile(imgBackGround, file, TargetForm->ColourProfiles);
        // A file that is not there leaves the colour.
        if (imgBackGround.Picture.Empty()) break;
        PlainBackground.reset();
        // Found now rather than at every picture's first copy.
        if (imgBackGround.Picture.Bitmap() == nullptr) throw EKorvani(kNoBitmapMessage);
        // Filtered once here rather than at every picture's first copy.
        if (const TBitmap* own = imgBackGround.Picture.Bitmap();
            TargetForm->SmoothScaling && !own->Empty()) {
          TBitmap fitted(ScreenWidth, ScreenHeight);
          SmoothScale(fitted, screen, *own);
          imgBackGround.Picture.Assign(std::make_unique<TBitmapGraphic>(std::move(fitted)));
        }
        break;
      default:
        break;
    }
  } catch (const EKorvani& e) {
    // The background stays prepared: leave it the plain colour, so only this
    // picture's composing fails and the show goes on over the colour.
    plainColour();
    throw EUnreadablePicture(MessageAboutFile(e.what(), file));
  } catch (...) {
    plainColour();
    throw;
  }
}

void TFotoOverloopForm::LoadPictureFile(TImage& Target, const std::string& FileName,
                                        bool colourProfiles) {
  if (!FileExists(FileName)) return;
  const TPictureKind named = PictureKindOfName(FileName, TNameRule::Background);
  const TPictureKind kind = PictureKindToRead(FileName, TNameRule::Background);
  if (kind == TPictureKind::Jpeg) {
    // Decoded into a bitmap of its own first: a file that fails leaves the
    // target as it was.
    TBitmap decoded;
    {
      const auto decoder = std::make_unique<TJPEGImage>();
      JpegImage = decoder.get();
      // Gone with the decoder, also when the file fails.
      const TScopeExit forget([this] { JpegImage = nullptr; });
      JpegImage->LoadFromFile(FileName);
      JpegImage->DecodeInto(decoded);
      if (colourProfiles) ConvertToDisplayColours(decoded, JpegImage->Colours());
    }
    Target.Picture.Assign(std::make_unique<TBitmapGraphic>(std::move(decoded)));
  } else if (kind != named) {
    // Another kind under this name (a PNG saved as .jpg): decoded as the
    // show decodes it, rows as stored.
    TBitmap decoded, spare;
    TShowLoadOptions options{clBlack, false};
    options.ColourProfiles = colourProfiles;
    DecodePictureFile(FileName, options, decoded, spare);
    Target.Picture.Assign(std::make_unique<TBitmapGraphic>(std::move(decoded)));
  } else {
    Target.Picture.LoadFromFile(FileName);
    // A bitmap carries no profile: its colours are sRGB's.
    if (TBitmap* b = Target.Picture.Bitmap(); b && colourProfiles)
      ConvertToDisplayColours(*b, TColourDescription{});
  }
}

void TFotoOverloopForm::TileFromFile(TImage& Target, const std::string& FileName,
                                     bool colourProfiles) {
  TImage tile;
  tile.SetAutoSize(true);
  LoadPictureFile(tile, FileName, colourProfiles);
  TileImage(Target, tile);
}

void TFotoOverloopForm::CentreFromFile(TImage& Target, const std::string& FileName,
                                       bool colourProfiles) {
  TImage picture;
  picture.SetAutoSize(true);
  LoadPictureFile(picture, FileName, colourProfiles);
  CentreImage(Target, picture);
}

void TFotoOverloopForm::TileImage(TImage& Target, TImage& Source) {
  Target.Picture.Clear();
  const int32_t sw = Source.Width();
  const int32_t sh = Source.Height();
  const int32_t tw = Target.Width();
  const int32_t th = Target.Height();
  TCanvas& target = Target.Canvas();
  // A tile without area covers nothing; the target stays white.
  if (sw <= 0 || sh <= 0) return;
  const TTileCounts n = TileCounts(tw, th, sw, sh);
  TCanvas& source = Source.Canvas();
  const TRect whole = Source.ClientRect();
  // The top band tile by tile, then the rest in whole bands: Columns + 2
  // tiles and Rows + 2 bands always reach past the edges.
  for (int32_t i = 0; i <= n.Columns + 1; ++i) {
    target.CopyRect(TRect{i * sw, 0, (i + 1) * sw, sh}, source, whole);
  }
  const TRect band{0, 0, tw, sh};
  for (int32_t j = 0; j <= n.Rows + 1; ++j) {
    target.CopyRect(TRect{0, j * sh, tw, (j + 1) * sh}, target, band);
  }
}

void TFotoOverloopForm::CentreImage(TImage& Target, TImage& Source) {
  Target.Picture.Clear();
  const int32_t sw = Source.Width();
  const int32_t sh = Source.Height();
  const TPoint at = CentreOrigin(Target.Width(), Target.Height(), sw, sh);
  Target.Canvas().CopyRect(TRect{at.X, at.Y, at.X + sw, at.Y + sh}, Source.Canvas(),
                           Source.ClientRect());
}
