// The show window TForm1: the full-screen black window the pictures land on,
// with its hidden picture surfaces, the two feedback panels, the cycle and
// panel timers and the popup menu whose check marks are the show's settings.
// It reads and writes the settings file, builds the picture list, steps
// through the pictures and hands each one to the transition window.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Timer.h"
#include "settings/TransitionKinds.h"
#include "show/PictureCycle.h"
#include "show/PicturePreparer.h"
#include "transition/ShowTarget.h"

class TPicturePreparer;

class TForm1 : public TForm, public TShowTarget {
 public:
  TForm1();
  ~TForm1() override;

  // Components.
  TImage HoofdImage;
  TImage SplashImage;
  TPanel pnlFotoBlijftimer;
  TEdit edtFotoBlijfTimer;
  TUpDown udnFotoBlijfTimer;
  TPanel pnlAutomatisch;
  TTimer FotoBlijfTimer;
  TTimer PanelTimer;
  // Looks, while a picture tree is listed for the first time, whether the
  // listing has finished (the list holds the folder's own files until then).
  TTimer TreeTimer;
  // Its interval in ms for windows made from now on; tests set 0 (never
  // ticks by itself) and tick it by hand.
  static inline uint32_t TreePollInterval = 100;
  TPopupMenu PopupMenu1;

  // The items of PopupMenu1, owned by the menu.
  TMenuItem* pumAutomatisch = nullptr;
  TMenuItem* pumFotocyclustijd = nullptr;
  TMenuItem* pumWillekeurigevolgorde = nullptr;
  TMenuItem* pumOverloopeffect = nullptr;
  TMenuItem* pumOERandom = nullptr;
  TMenuItem* pumOEFullscreen = nullptr;
  TMenuItem* pumOECrumble = nullptr;
  TMenuItem* pumOEDiashow = nullptr;
  TMenuItem* pumOEZooming = nullptr;
  TMenuItem* pumOEIRishCross = nullptr;
  TMenuItem* pumStretchToScreen = nullptr;
  TMenuItem* pumSpiegelen = nullptr;
  TMenuItem* pumEerstefoto = nullptr;
  TMenuItem* pumVolgendefoto = nullptr;
  TMenuItem* pumVorigefoto = nullptr;
  TMenuItem* pumGaNaarFotoNummer = nullptr;
  TMenuItem* pumFotonaam = nullptr;
  TMenuItem* pumConfiguratieScherm = nullptr;
  TMenuItem* pumAfsluiten = nullptr;

  // The picture list, the order and the show state (cycle time, automatic,
  // random order); PictureNumber, TransitionRunning and the background come
  // with TShowTarget. The menus and the cycle timer show the state.
  TPictureCycle Cycle;
  bool MirrorState = false;
  // Photos turned upright by the orientation they carry.
  bool FollowOrientation = true;
  bool FirstActivation = false;
  TPoint StartCursorPos{};
  // False until the pointer's first report when the window system could not
  // say where it was at activation: that report is then the start.
  bool StartCursorKnown = true;
  int32_t MouseX = 0;
  int32_t MouseY = 0;
  std::string WayOut;
  bool ExitAllowed = false;

  // TShowTarget.
  TCanvas& FrameCanvas() override { return Canvas(); }
  bool FileNameChecked() const override { return pumFotonaam->Checked(); }
  std::string PicturePath(uint32_t number) const override { return Cycle.PathOf(number); }
  // The random generator's next draw is known only once the frames are done.
  void TransitionEnded() override { PrepareAround(); }

  // Life of the window.
  void FormCreate();
  void ReadSettings();
  void FormActivate();
  void AppActivate();
  void FormDeactivate();
  void FormPaint();
  void ScreenSaverMessage(TMsg& Msg, bool& Handled);
  void FormCloseQuery(bool& CanClose);
  void AskPassword();
  void FormClose(TCloseAction& Action);
  void WriteSettings();
  // The session ends (a signal): dialogs are cancelled and the show closes
  // without asking for the password.
  void EndSession();
  // The process ends while the show runs (the X connection closed): the
  // settings are written as a close would.
  void SessionLost();
  // A hosted show cycles automatically whatever the settings say.
  void CycleOnItsOwn();
  // The cycle time from the settings, shown in the up-down without the panel.
  void SetCycleSeconds(int32_t seconds);

  // Picture list and loading.
  void ReadPictureList();
  void TreeTimerTimer();
  void LoadCurrentPicture();
  void MirrorPicture();

  // Navigation and cycling.
  void ChangePicture();
  void NextPicture();
  void PreviousPicture();
  void FotoBlijfTimerTimer();
  void ShowCycleTimePanel();
  void ShowAutomaticPanel();
  void PanelTimerTimer();
  void edtFotoBlijfTimerChange();
  void edtFotoBlijfTimerKeyPress(char& Key);
  void GoToPictureNumber();

  // Commands.
  void FormKeyDown(uint16_t& Key, TShiftState Shift);
  void FormMouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void FormMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void PopupMenu1Popup();
  void pumAutomatischClick(TMenuItem* Sender);
  void pumFotocyclustijdClick(TMenuItem* Sender);
  void pumWillekeurigevolgordeClick(TMenuItem* Sender);
  void pumOverloopEffectClick(TMenuItem* Sender);
  void pumStretchToScreenClick(TMenuItem* Sender);
  void pumSpiegelenClick(TMenuItem* Sender);
  void pumEerstefotoClick(TMenuItem* Sender);
  void pumVolgendefotoClick(TMenuItem* Sender);
  void pumVorigefotoClick(TMenuItem* Sender);
  void pumGaNaarFotoNummerClick(TMenuItem* Sender);
  void pumFotonaamClick(TMenuItem* Sender);
  void pumConfiguratieSchermClick(TMenuItem* Sender);
  void pumAfsluitenClick(TMenuItem* Sender);

  // The submenu item of a kind (nullptr for Sequential) and the reverse.
  TMenuItem* KindItem(TTransitionKind kind) const;
  // FormClose has run: late input and timer ticks do nothing.
  bool ShowClosed() const { return closeDone_; }
  // The worker that decodes the next pictures ahead (nullptr when off).
  TPicturePreparer* Preparer() const { return preparer_.get(); }

 private:
  void BuildMenu();
  void InstallMessageFilter();
  void RemoveMessageFilter();
  void ShowCurrent(uint16_t effect);
  // The menu items and the cycle timer take the show state.
  void ShowState();
  // A problem with the settings that the user must hear of once: shown in
  // the error box when the window is on screen, kept until then.
  void Notify(const std::string& text);
  void ShowNotices();
  // Asks the preparer for the pictures the next changes most likely need.
  void PrepareAround();

  std::array<TMenuItem*, kTransitionKinds.size()> kindItems_{};
  TTimer sessionEndTimer_;
  bool closeDone_ = false;
  bool readingSettings_ = false;
  std::vector<std::string> notices_;
  bool activated_ = false;  // the first activation has put the window on screen
  // The first activation came while that list was empty: the first picture
  // is shown when the tree has been listed.
  bool firstShowWaiting_ = false;
  std::unique_ptr<TPicturePreparer> preparer_;
  // The picture HoofdImage holds as loaded (its file, the file's identity
  // then, the options, its pixels' address), which the preparer may keep
  // for a step back; an empty path when it holds something else.
  struct THeldPicture {
    std::string Path;
    TFileIdentity Identity;
    TShowLoadOptions Options;
    const TPixel* Bits = nullptr;
  } held_;
};

extern TForm1* Form1;
