// The show window: construction and its menu, creation and the settings
// read, activation, the panels, the steps through the cycle, and the
// commands of keys, mouse and popup menu. Its end is in
// ShowWindowLeaving.cpp, its pictures in ShowWindowPictures.cpp; the list,
// the order and the show state are the cycle's (PictureCycle.h).
#include "show/ShowWindow.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "platform/os/Cursor.h"
#include "platform/os/IniFile.h"
#include "platform/os/Runtime.h"
#include "platform/os/ScopeExit.h"
#include "platform/os/ScreenSaverFlags.h"
#include "platform/ui/KeepAwake.h"
#include "platform/ui/SessionEnd.h"
#include "settings/OwnKeys.h"
#include "settings/Password.h"
#include "settings/PreferencesDialog.h"
#include "settings/RunMode.h"
#include "settings/SettingsKeys.h"
#include "show/GoToDialog.h"
#include "show/PicturePreparer.h"
#include "transition/TransitionWindow.h"

TForm1* Form1 = nullptr;

namespace {

constexpr auto kShow = TSettingsReader::Show;

// Runs a step that must follow its predecessors whether or not they failed.
template <class Body, class Finally>
void RunThen(Body&& body, Finally&& finally) {
  const TScopeExit then(std::forward<Finally>(finally));
  body();
}

}  // namespace

// ---------------------------------------------------------------- construction

TForm1::TForm1()
    : pnlFotoBlijftimer(*this),
      edtFotoBlijfTimer(*this, &pnlFotoBlijftimer),
      udnFotoBlijfTimer(*this, &pnlFotoBlijftimer),
      pnlAutomatisch(*this) {
  BorderStyle = TBorderStyle::bsNone;
  Color = clBlack;
  KeyPreview = true;
  PopupMenu = &PopupMenu1;

  HoofdImage.SetAutoSize(true);
  HoofdImage.Visible = false;
  SplashImage.Visible = false;
  SplashImage.Picture.Assign(
      std::make_unique<TBitmapGraphic>(TBitmap(8, 8, ColorToPixel(clBlack))));
  SplashImage.SetSize(8, 8);

  // The panels' design sizes are meant at scale 1.
  pnlFotoBlijftimer.SetBounds(0, 0, ScaledPixels(35), ScaledPixels(22));
  pnlFotoBlijftimer.SetColor(Color);
  pnlFotoBlijftimer.Hide();
  edtFotoBlijfTimer.SetBounds(0, 0, ScaledPixels(20), ScaledPixels(21));
  edtFotoBlijfTimer.SetReadOnly(true);
  edtFotoBlijfTimer.SetMaxLength(2);
  edtFotoBlijfTimer.SetText("0");
  udnFotoBlijfTimer.SetBounds(ScaledPixels(20), 0, ScaledPixels(15), ScaledPixels(21));
  udnFotoBlijfTimer.Min = 0;
  udnFotoBlijfTimer.Max = kMaxCycleSeconds;
  udnFotoBlijfTimer.Wrap = false;
  udnFotoBlijfTimer.Associate = &edtFotoBlijfTimer;
  udnFotoBlijfTimer.SetPosition(0);
  edtFotoBlijfTimer.OnChange = [this] { edtFotoBlijfTimerChange(); };

  pnlAutomatisch.SetBounds(0, 0, ScaledPixels(155), ScaledPixels(17));
  pnlAutomatisch.SetColor(Color);
  pnlAutomatisch.SetCaption("Automatic ON");
  TFont font;
  font.Name = "Courier New";
  font.Bold = true;
  font.Height = 16;
  font.Color = clRed;
  pnlAutomatisch.SetFont(font);
  pnlAutomatisch.Hide();

  FotoBlijfTimer.SetEnabled(false);
  FotoBlijfTimer.SetInterval(5000);
  FotoBlijfTimer.OnTimer = [this] { FotoBlijfTimerTimer(); };
  PanelTimer.SetEnabled(false);
  PanelTimer.SetInterval(5000);
  PanelTimer.OnTimer = [this] { PanelTimerTimer(); };
  TreeTimer.SetEnabled(false);
  TreeTimer.SetInterval(TreePollInterval);
  TreeTimer.OnTimer = [this] { TreeTimerTimer(); };
  sessionEndTimer_.SetEnabled(false);
  sessionEndTimer_.SetInterval(1);
  sessionEndTimer_.OnTimer = [this] {
    sessionEndTimer_.SetEnabled(false);
    Close();
  };

  BuildMenu();
  PopupMenu1.OnPopup = [this] { PopupMenu1Popup(); };

  OnCreate = [this] { FormCreate(); };
  OnActivate = [this] { FormActivate(); };
  OnDeactivate = [this] { FormDeactivate(); };
  OnPaint = [this] { FormPaint(); };
  OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
  OnClose = [this](TCloseAction& action) { FormClose(action); };
  OnKeyDown = [this](uint16_t& key, TShiftState shift) { FormKeyDown(key, shift); };
  OnMouseMove = [this](TShiftState shift, int32_t x, int32_t y) { FormMouseMove(shift, x, y); };
  OnMouseUp = [this](TMouseButton b, TShiftState shift, int32_t x, int32_t y) {
    FormMouseUp(b, shift, x, y);
  };
}

TForm1::~TForm1() {
  preparer_.reset();  // joins the worker before anything it might be handed goes
  // A window that goes without its close (tests) leaves nothing behind that
  // could call into it at exit.
  if (!closeDone_) {
    StopWatchingSessionEnd();
    KeepAwake(false);
  }
  // The application outlives the window; its handlers must not call into it.
  if (Application) {
    Application->OnActivate = nullptr;
    Application->OnDeactivate = nullptr;
    Application->OnMessage = nullptr;
    Application->ErrorsUnattended = false;
  }
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildMenu() {
  auto add = [](TMenuItem& parent, const char* caption, void (TForm1::*handler)(TMenuItem*),
                TForm1* self) {
    TMenuItem* item = parent.Add(std::make_unique<TMenuItem>(caption));
    if (handler) item->OnClick = [self, handler](TMenuItem* sender) { (self->*handler)(sender); };
    return item;
  };
  TMenuItem& root = PopupMenu1.Items;
  pumAutomatisch = add(root, "Automatic", &TForm1::pumAutomatischClick, this);
  pumFotocyclustijd = add(root, "Picture cycle time ...", &TForm1::pumFotocyclustijdClick, this);
  root.AddSeparator();
  pumWillekeurigevolgorde = add(root, "Random order", &TForm1::pumWillekeurigevolgordeClick, this);
  root.AddSeparator();
  pumOverloopeffect = add(root, "Transformations", nullptr, this);
  // The submenu follows the kind table; Sequential has no item.
  for (size_t i = 0; i < kTransitionKinds.size(); ++i) {
    const TTransitionKindInfo& info = kTransitionKinds[i];
    if (info.Caption.empty()) continue;
    TMenuItem* item = add(*pumOverloopeffect, std::string(info.Caption).c_str(),
                          &TForm1::pumOverloopEffectClick, this);
    item->RadioItem = true;
    item->GroupIndex = 1;
    kindItems_[i] = item;
  }
  pumOERandom = KindItem(TTransitionKind::Random);
  pumOEFullscreen = KindItem(TTransitionKind::None);
  pumOECrumble = KindItem(TTransitionKind::Crumbly);
  pumOEDiashow = KindItem(TTransitionKind::SlideShow);
  pumOEZooming = KindItem(TTransitionKind::Zooming);
  pumOEIRishCross = KindItem(TTransitionKind::IrishCrosses);
  root.AddSeparator();
  pumStretchToScreen = add(root, "Fit to screen", &TForm1::pumStretchToScreenClick, this);
  pumStretchToScreen->SetChecked(true);
  pumSpiegelen = add(root, "Mirror", &TForm1::pumSpiegelenClick, this);
  root.AddSeparator();
  pumEerstefoto = add(root, "First picture", &TForm1::pumEerstefotoClick, this);
  pumVolgendefoto = add(root, "Next picture", &TForm1::pumVolgendefotoClick, this);
  pumVorigefoto = add(root, "Previous picture", &TForm1::pumVorigefotoClick, this);
  pumGaNaarFotoNummer =
      add(root, "Go to picture number ...", &TForm1::pumGaNaarFotoNummerClick, this);
  root.AddSeparator();
  pumFotonaam = add(root, "Show file name", &TForm1::pumFotonaamClick, this);
  root.AddSeparator();
  pumConfiguratieScherm = add(root, "Settings ...", &TForm1::pumConfiguratieSchermClick, this);
  pumAfsluiten = add(root, "Exit", &TForm1::pumAfsluitenClick, this);
}

TMenuItem* TForm1::KindItem(TTransitionKind kind) const {
  for (size_t i = 0; i < kTransitionKinds.size(); ++i)
    if (kTransitionKinds[i].Kind == kind) return kindItems_[i];
  return nullptr;
}

// ---------------------------------------------------------------- creation and settings

void TForm1::FormCreate() {
  SetCaption("Korvani");
  // From here on the session's end closes the show the ordinary way, and
  // the desktop under a show stays awake (a hosted show leaves that to its
  // host, which has its own idea of when the display sleeps).
  WatchSessionEnd([this] { EndSession(); }, [this] { SessionLost(); });
  if (!HostedMode) KeepAwake(true);
  Application->OnActivate = [this] { AppActivate(); };
  Application->OnDeactivate = [this] { FormDeactivate(); };
  // The primary monitor, wherever it lies on the whole screen.
  SetBounds(ScreenLeftPixels(), ScreenTopPixels(), ScreenWidthPixels(), ScreenHeightPixels());
  if (EarlyPreparer())
    preparer_ = std::move(EarlyPreparer());
  else if (TPicturePreparer::Enabled)
    preparer_ = std::make_unique<TPicturePreparer>();
  // The storage of the two screen surfaces (the composed picture and this
  // window's canvas) is made now, beside the first picture's decode or the
  // rest of the start: its first touches would otherwise come after them.
  // (The program made it before the toolkit loaded where it knew the size.)
  if (preparer_)
    preparer_->KeepStorage(static_cast<size_t>(ScreenWidthPixels()) * ScreenHeightPixels(),
                           kScreenSurfacesMadeAhead);
  Randomize();
  MirrorState = true;
  IniFileName = ChooseShowIniFileName();
  if (!HostedMode && IniFileName == UserIniFileName()) MakeUserSettingsFolder();
  ReadSettings();
  if (HostedMode) CycleOnItsOwn();
  ExitAllowed = !(ScreenSaverMode && !WayOut.empty());
  // A stored value no typed password can be checked against would make a
  // show that only a kill ends: it counts as no password, and the user hears
  // of it.
  if (!ExitAllowed && IsUncheckablePassword(WayOut)) {
    Notify(UncheckablePasswordMessage(IniFileName));
    ExitAllowed = true;
  }
  PictureNumber = Cycle.State.RandomOrder ? Cycle.RandomNumber() : 1;
  Cycle.State.SequentialEffect = 0;
  if (ScreenSaverMode || HostedMode) HideMouseCursor();
  Cycle.State.ZoomAlternate = true;
  Cycle.State.CrossAlternate = true;
  LoadCurrentPicture();
  FirstActivation = true;
}

void TForm1::ReadSettings() {
  TIniFile ini(IniFileName);
  if (const std::string problem = ini.ReadProblem(); !problem.empty()) Notify(problem);
  WayOut = ReadSetting(ini, kWayOutKey, kShow);
  Cycle.IniFileName = IniFileName;
  Cycle.ReadSource(ini);
  FollowOrientation = ReadOwnKey(ini, kFollowOrientation);
  SmoothScaling = ReadOwnKey(ini, kSmoothScaling);
  ColourProfiles = ReadOwnKey(ini, kColourProfiles);
  ReadPictureList();

  // Values the show never writes are kept within what the up-down holds.
  SetCycleSeconds(std::clamp(ReadSetting(ini, kCycleSecondsKey, kShow), 0, kMaxCycleSeconds));
  Application->ProcessMessages();

  // Automatic, mirror and random order go through the items' own handlers,
  // which flip the state back and carry out the command's side effects.
  Cycle.State.Automatic = !ReadSetting(ini, kAutomaticKey, kShow);
  pumAutomatischClick(pumAutomatisch);

  const std::string word = ReadSetting(ini, kTransitionKey, kShow);

  const bool mirror = ReadSetting(ini, kMirrorKey, kShow);
  pumSpiegelen->SetChecked(!mirror);
  pumSpiegelenClick(pumSpiegelen);

  Cycle.State.RandomOrder = !ReadSetting(ini, kRandomOrderKey, kShow);
  pumWillekeurigevolgordeClick(pumWillekeurigevolgorde);

  pumStretchToScreen->SetChecked(ReadSetting(ini, kFitToScreenKey, kShow));
  pumFotonaam->SetChecked(ReadSetting(ini, kFileNameKey, kShow));

  const TTransitionKind kind = KindFromWord(LowerCase(word)).value_or(TTransitionKind::None);
  if (TMenuItem* item = KindItem(kind))
    pumOverloopEffectClick(item);
  else
    Cycle.State.TransitionChoice = kind;  // Sequential: the ticked item stays as it was

  Cycle.State.EffectCount = LowerCase(ReadSetting(ini, kEffectSetKey, kShow)) == "alles" ? 32 : 24;

  BackgroundImageFile = BackgroundImageOf(ini);
  BackgroundPosition = ReadSetting(ini, kBackgroundPositionKey, kShow);
  BackgroundColor = static_cast<TColor>(ReadSetting(ini, kBackgroundColorKey, kShow));
}

void TForm1::CycleOnItsOwn() {
  // Nobody is there to switch automatic cycling on, so it is on; a cycle
  // time of 0 would leave it off, so the default takes its place.
  if (Cycle.State.CycleSeconds == 0) SetCycleSeconds(5);
  if (!Cycle.State.Automatic) pumAutomatischClick(pumAutomatisch);
}

void TForm1::SetCycleSeconds(int32_t seconds) {
  Cycle.State.CycleSeconds = seconds;
  // Setting the up-down's position rewrites the edit; that is not the user
  // changing the cycle time, so the panel stays hidden.
  readingSettings_ = true;
  RunThen([&] { udnFotoBlijfTimer.SetPosition(static_cast<int16_t>(seconds)); },
          [&] { readingSettings_ = false; });
  ShowState();
}

void TForm1::ShowState() {
  const TShowState& state = Cycle.State;
  pumAutomatisch->SetChecked(state.Automatic);
  pumAutomatisch->SetEnabled(state.AutomaticEnabled());
  pumWillekeurigevolgorde->SetChecked(state.RandomOrder);
  pumWillekeurigevolgorde->SetEnabled(state.Automatic);
  pumVolgendefoto->SetEnabled(!state.RandomInForce());
  pumVorigefoto->SetEnabled(!state.RandomInForce());
  FotoBlijfTimer.SetInterval(state.CycleInterval());
  // A show that changes by itself decodes again every cycle.
  if (preparer_) preparer_->HoldStorage(state.CycleInterval() != 0);
  // Nobody need be there while the pictures change by themselves.
  if (Application)
    Application->ErrorsUnattended =
        ScreenSaverMode || HostedMode || (state.Automatic && state.AutomaticEnabled());
}

// ---------------------------------------------------------------- activation

void TForm1::InstallMessageFilter() {
  Application->OnMessage = [this](TMsg& msg, bool& handled) { ScreenSaverMessage(msg, handled); };
}

void TForm1::RemoveMessageFilter() { Application->OnMessage = nullptr; }

void TForm1::ShowCurrent(uint16_t effect) {
  if (!FotoOverloopForm) return;
  FotoOverloopForm->ShowPicture(*this, HoofdImage, effect, false, pumStretchToScreen->Checked());
}

void TForm1::FormActivate() {
  if (closeDone_) return;
  StartCursorPos = CursorPos();
  StartCursorKnown = CursorPosKnown();
  if (ScreenSaverMode) {
    int32_t zero = 0;
    SystemParametersInfo(SPI_SETFASTTASKSWITCH, 1, &zero, 0);
    SystemParametersInfo(SPI_SETSCREENSAVERRUNNING, 1, &zero, 0);
    InstallMessageFilter();
  }
  if (frmGaNaarFotoNummer)
    frmGaNaarFotoNummer->OnGoToPictureNumber = [this] { GoToPictureNumber(); };
  // A first picture (or background) that fails is reported; the show goes
  // on all the same: cycling armed, the panel placed, no second first time.
  RunThen(
      [&] {
        if (!FirstActivation) return;
        // A tree whose top holds no picture is still being listed: rather
        // than bring a black stand-in in, the first picture comes once it is.
        if (Cycle.TreePending() && Cycle.Count() == 0)
          firstShowWaiting_ = true;
        else
          ShowCurrent(11);
        PrepareAround();
      },
      [&] {
        FirstActivation = false;
        FotoBlijfTimer.SetEnabled(true);
        const int32_t sw = FotoOverloopForm ? FotoOverloopForm->ScreenWidth : ScreenWidthPixels();
        const int32_t sh = FotoOverloopForm ? FotoOverloopForm->ScreenHeight : ScreenHeightPixels();
        pnlAutomatisch.SetBounds((sw - pnlAutomatisch.Width()) / 2,
                                 (sh - pnlAutomatisch.Height()) / 2, pnlAutomatisch.Width(),
                                 pnlAutomatisch.Height());
        activated_ = true;
        ShowNotices();
      });
}

namespace {
// Each notice once a process, however often the settings are read again.
std::set<std::string>& NoticesShown() {
  static std::set<std::string> shown;
  return shown;
}
}  // namespace

void TForm1::Notify(const std::string& text) {
  if (NoticesShown().count(text) != 0 ||
      std::find(notices_.begin(), notices_.end(), text) != notices_.end())
    return;
  notices_.push_back(text);
  if (activated_) ShowNotices();
}

void TForm1::ShowNotices() {
  while (!notices_.empty() && Application) {
    const std::string text = notices_.front();
    notices_.erase(notices_.begin());
    if (NoticesShown().insert(text).second) Application->ShowMessage(text);
  }
}

void TForm1::AppActivate() {
  if (closeDone_) return;
  HideMouseCursor();
  FormActivate();
}

void TForm1::FormDeactivate() {
  if (closeDone_) return;
  RemoveMessageFilter();
  ShowMouseCursor();
}

void TForm1::FormPaint() {
  if (closeDone_) return;
  ShowCurrent(0);
}

// ---------------------------------------------------------------- navigation

void TForm1::ChangePicture() {
  if (TransitionRunning) return;
  FotoBlijfTimer.SetEnabled(false);
  // The cycle goes on after a picture that fails to load; a closed show
  // stays still.
  RunThen(
      [&] {
        if (frmGaNaarFotoNummer) frmGaNaarFotoNummer->SetFotoNummerText(IntToStr(PictureNumber));
        LoadCurrentPicture();
        ShowCurrent(Cycle.State.NextEffectNumber());
      },
      [&] {
        if (closeDone_) return;
        FotoBlijfTimer.SetEnabled(true);
        PrepareAround();
      });
}

void TForm1::NextPicture() {
  if (TransitionRunning) return;
  const TPictureCycle::TStep step = Cycle.Next(PictureNumber);
  PictureNumber = step.Number;
  if (step.ReadList) ReadPictureList();
  ChangePicture();
}

void TForm1::PreviousPicture() {
  if (TransitionRunning) return;
  PictureNumber = Cycle.Previous(PictureNumber);
  ChangePicture();
}

void TForm1::FotoBlijfTimerTimer() {
  if (closeDone_) return;
  if (Cycle.State.RandomInForce()) {
    // Drawn from the count before the list is read again, which it is only
    // when a new listing could differ.
    PictureNumber = Cycle.RandomNumber();
    if (Cycle.ListMayHaveChanged()) ReadPictureList();
    ChangePicture();
  } else {
    NextPicture();
  }
}

void TForm1::pumAutomatischClick(TMenuItem* /*Sender*/) {
  Cycle.State.Automatic = !Cycle.State.Automatic;
  ShowState();
  HideMouseCursor();
}

void TForm1::pumWillekeurigevolgordeClick(TMenuItem* /*Sender*/) {
  Cycle.State.RandomOrder = !Cycle.State.RandomOrder;
  ShowState();
  HideMouseCursor();
}

void TForm1::edtFotoBlijfTimerChange() {
  if (readingSettings_) return;
  ShowCycleTimePanel();
  udnFotoBlijfTimer.SyncFromAssociate();
  Cycle.State.CycleSeconds = udnFotoBlijfTimer.Position();
  ShowState();
  Application->ProcessMessages();
}

void TForm1::edtFotoBlijfTimerKeyPress(char& /*Key*/) {}

void TForm1::pumFotocyclustijdClick(TMenuItem* /*Sender*/) {
  udnFotoBlijfTimer.SetPosition(static_cast<int16_t>(Cycle.State.CycleSeconds));
  ShowCycleTimePanel();
}

void TForm1::ShowCycleTimePanel() {
  ShowMouseCursor();
  if (!pnlFotoBlijftimer.Showing()) {
    // The arrows come under the place where the menu was opened.
    pnlFotoBlijftimer.SetBounds(MouseX - udnFotoBlijfTimer.Left(), MouseY,
                                pnlFotoBlijftimer.Width(), pnlFotoBlijftimer.Height());
  }
  PanelTimer.SetEnabled(false);
  PanelTimer.SetInterval(5000);
  pnlFotoBlijftimer.Show();
  PanelTimer.SetEnabled(true);
}

void TForm1::ShowAutomaticPanel() {
  PanelTimer.SetEnabled(false);
  PanelTimer.SetInterval(1500);
  pnlAutomatisch.Show();
  PanelTimer.SetEnabled(true);
}

void TForm1::PanelTimerTimer() {
  PanelTimer.SetEnabled(false);
  pnlAutomatisch.Hide();
  pnlFotoBlijftimer.Hide();
  if (!closeDone_) HideMouseCursor();
}

void TForm1::GoToPictureNumber() {
  if (TransitionRunning || !frmGaNaarFotoNummer) return;
  const TPictureCycle::TStep step =
      Cycle.GoTo(frmGaNaarFotoNummer->FotoNummerText(), PictureNumber);
  PictureNumber = step.Number;
  if (step.ReadList) ReadPictureList();
  frmGaNaarFotoNummer->SetFotoNummerText(IntToStr(PictureNumber));
  ChangePicture();
}

// ---------------------------------------------------------------- commands

void TForm1::FormKeyDown(uint16_t& Key, TShiftState /*Shift*/) {
  // The key commands, tried in this order for every key; some steps run for
  // every key. Once the window has closed (Escape, or the screen-saver filter
  // on this same key) nothing more happens.
  constexpr uint16_t kEveryKey = 0xFFFF;
  struct TKeyStep {
    uint16_t Keys[2];
    void (*Run)(TForm1& f, uint16_t key);
  };
  static constexpr TKeyStep kSteps[] = {
      {{VK_ESCAPE}, [](TForm1& f, uint16_t) { f.Close(); }},
      {{VK_RETURN},
       [](TForm1& f, uint16_t) {
         f.PictureNumber = f.Cycle.RandomNumber();
         f.ChangePicture();
       }},
      {{VK_INSERT}, [](TForm1& f, uint16_t) { f.pumGaNaarFotoNummerClick(f.pumGaNaarFotoNummer); }},
      {{VK_LEFT, VK_PRIOR}, [](TForm1& f, uint16_t) { f.PreviousPicture(); }},
      {{VK_RIGHT, VK_NEXT}, [](TForm1& f, uint16_t) { f.NextPicture(); }},
      {{VK_DOWN, VK_UP},
       [](TForm1& f, uint16_t key) {
         int32_t& seconds = f.Cycle.State.CycleSeconds;
         seconds = std::clamp(seconds + (key == VK_UP ? 1 : -1), 0, kMaxCycleSeconds);
         f.edtFotoBlijfTimer.SetText(IntToStr(seconds));
       }},
      {{kEveryKey}, [](TForm1&, uint16_t) { Application->ProcessMessages(); }},
      {{kEveryKey}, [](TForm1& f, uint16_t) { f.ShowState(); }},
      {{VK_SPACE},
       [](TForm1& f, uint16_t) {
         if (!f.pumAutomatisch->Enabled()) return;
         f.pumAutomatischClick(f.pumAutomatisch);
         f.pnlAutomatisch.SetCaption(f.Cycle.State.Automatic ? "Automatic ON" : "Automatic OFF");
         f.ShowAutomaticPanel();
       }},
      {{VK_HOME}, [](TForm1& f, uint16_t) { f.pumEerstefotoClick(f.pumEerstefoto); }},
  };
  // A hosted show leaves the input to its host.
  if (HostedMode) return;
  for (const TKeyStep& step : kSteps) {
    if (closeDone_) return;
    const bool matches =
        step.Keys[0] == kEveryKey || (Key != 0 && (step.Keys[0] == Key || step.Keys[1] == Key));
    if (matches) step.Run(*this, Key);
  }
}

void TForm1::FormMouseMove(TShiftState /*Shift*/, int32_t X, int32_t Y) {
  MouseX = X;
  MouseY = Y;
}

void TForm1::FormMouseUp(TMouseButton Button, TShiftState /*Shift*/, int32_t X, int32_t Y) {
  if (closeDone_ || HostedMode) return;
  if (Button == TMouseButton::mbLeft && !pnlFotoBlijftimer.Showing()) HideMouseCursor();
  if (Button == TMouseButton::mbRight) PopupMenu1.Popup(Left() + X, Top() + Y);
}

void TForm1::PopupMenu1Popup() { ShowMouseCursor(); }

void TForm1::pumOverloopEffectClick(TMenuItem* Sender) {
  for (size_t i = 0; i < kTransitionKinds.size(); ++i) {
    if (kindItems_[i] != Sender || !Sender) continue;
    Sender->SetChecked(true);
    Cycle.State.TransitionChoice = kTransitionKinds[i].Kind;
  }
  HideMouseCursor();
}

void TForm1::pumStretchToScreenClick(TMenuItem* /*Sender*/) {
  pumStretchToScreen->SetChecked(!pumStretchToScreen->Checked());
  HideMouseCursor();
  ChangePicture();
}

void TForm1::pumSpiegelenClick(TMenuItem* /*Sender*/) {
  pumSpiegelen->SetChecked(!pumSpiegelen->Checked());
  HideMouseCursor();
}

void TForm1::pumEerstefotoClick(TMenuItem* /*Sender*/) {
  // Through the item's own handler, which clears the mark again: random
  // order is off afterwards, whatever it was.
  Cycle.State.RandomOrder = true;
  pumWillekeurigevolgordeClick(pumWillekeurigevolgorde);
  PictureNumber = Cycle.BeforeFirst();
  NextPicture();
}

void TForm1::pumVolgendefotoClick(TMenuItem* /*Sender*/) {
  NextPicture();
  HideMouseCursor();
}

void TForm1::pumVorigefotoClick(TMenuItem* /*Sender*/) {
  PreviousPicture();
  HideMouseCursor();
}

void TForm1::pumGaNaarFotoNummerClick(TMenuItem* /*Sender*/) {
  TfrmGaNaarFotoNummer* dialog = GoToDialog.Get();
  if (!dialog) return;
  dialog->OnGoToPictureNumber = [this] { GoToPictureNumber(); };
  dialog->SetFotoNummerText(IntToStr(PictureNumber));
  dialog->Show();
}

void TForm1::pumFotonaamClick(TMenuItem* /*Sender*/) {
  pumFotonaam->SetChecked(!pumFotonaam->Checked());
  LoadCurrentPicture();
  ShowCurrent(0);
  HideMouseCursor();
}

void TForm1::pumConfiguratieSchermClick(TMenuItem* /*Sender*/) {
  WriteSettings();
  const bool wasEnabled = FotoBlijfTimer.Enabled();
  FotoBlijfTimer.SetEnabled(false);
  // The cycle timer gets its state back even when a step in between fails.
  RunThen(
      [&] {
        {
          auto dialog = std::make_unique<TForm2>();
          dialog->CentreOnScreen();
          ShowMouseCursor();
          dialog->ShowModal();
          HideMouseCursor();
        }
        ReadSettings();
        if (FotoOverloopForm) FotoOverloopForm->imgBackGround.Tag = 0;
      },
      [&] {
        if (!closeDone_) FotoBlijfTimer.SetEnabled(wasEnabled);
      });
  // The dialog's going uncovers the show window, and its repaint (effect 0,
  // one frame) may still hold the transition flag here; moving on is the
  // point of this step, so that frame is drawn now rather than the step dropped.
  if (TransitionRunning && !closeDone_ && FotoOverloopForm && FotoOverloopForm->EffectNumber == 0)
    FotoOverloopForm->FinishTransition();
  FotoBlijfTimerTimer();
}

void TForm1::pumAfsluitenClick(TMenuItem* /*Sender*/) { Close(); }
