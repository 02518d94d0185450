// The small controls placed on a form: a panel with a caption, a label, an
// edit box, an up-down number and buttons. On a form holding controls the
// focus moves through them in the order they were made. A parent, where a
// control takes one, is the panel or tab page (DialogControls.h) it sits on;
// none is the form itself. Places and sizes count from the parent's corner.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/Graphics.h"

class TForm;
// The window system's own object behind a form or control: only the
// backend knows what it is.
struct TNativeWidget;

class TControl {
 public:
  virtual ~TControl();
  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h);
  void SetLeft(int32_t l) { SetBounds(l, top_, width_, height_); }
  void SetTop(int32_t t) { SetBounds(left_, t, width_, height_); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible and its form is showing.
  bool Showing() const;
  TNativeWidget* Widget() const { return widget_; }

 protected:
  TControl(TForm& owner, TNativeWidget* widget);
  TForm& owner_;
  TNativeWidget* widget_;
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
};

// The panel's font and the edit's text box are made when the control is
// first on screen: a face name turned into a font, or text laid out in an
// edit box, reads the whole font database, which a show whose panels stay
// hidden never needs.
class TPanel : public TControl {
 public:
  explicit TPanel(TForm& owner);
  void SetCaption(const std::string& c);
  const std::string& Caption() const { return caption_; }
  void SetColor(TColor c);
  void SetFont(const TFont& f);

 private:
  void ApplyFont();
  std::string caption_;
  TFont font_;
};

class TEdit : public TControl {
 public:
  TEdit(TForm& owner, TControl* parent = nullptr);
  const std::string& Text() const { return text_; }
  // Runs OnChange when the text differs.
  void SetText(const std::string& t);
  void SetReadOnly(bool r);
  void SetMaxLength(int n);
  // Shows this character for each one typed; 0 shows the text.
  void SetPasswordChar(char c);
  // Where the text cursor stands, in characters from the start.
  int SelStart() const;
  void SetSelStart(int position);
  // The tip shown while the pointer rests on the edit; empty for none.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& h);
  // The whole text is in view in the box.
  bool TextFits() const;
  std::function<void()> OnChange;
  // The text box, once the edit has been on screen; nullptr before.
  TNativeWidget* Box() const { return box_; }

 private:
  void MakeBox();
  std::string text_;
  bool readOnly_ = false;
  int maxLength_ = 32767;
  char passwordChar_ = 0;
  std::string hint_;
  TNativeWidget* box_ = nullptr;
};

// The number rule of both up-down controls (this one and the dialogs'
// TUpDownButtons): positions within Min..Max, and a step past an end stays
// there or, with Wrap, goes round to the other end.
struct TUpDownRange {
  int16_t Min = 0, Max = 100;
  bool Wrap = false;
  int16_t Clamped(int32_t p) const {
    return static_cast<int16_t>(std::clamp<int32_t>(p, Min, Max));
  }
  int16_t Stepped(int16_t position, int delta) const {
    int32_t next = position + delta;
    if (next > Max) next = Wrap ? Min : Max;
    if (next < Min) next = Wrap ? Max : Min;
    return static_cast<int16_t>(next);
  }
};

class TUpDown : public TControl, public TUpDownRange {
 public:
  TUpDown(TForm& owner, TControl* parent = nullptr);
  TEdit* Associate = nullptr;
  int16_t Position() const { return position_; }
  // Clamps, then shows the number in the associated edit.
  void SetPosition(int32_t p);
  // Up and Down pressed in the associated edit step the number too; set
  // once Associate is.
  void SetArrowKeys(bool on);
  // An arrow button held down repeats its step (a system whose up-down
  // always does so may leave this alone).
  void SetAutoRepeat(bool on);
  // One arrow click: +1 or -1 within Min..Max.
  void Step(int delta);
  // Reads the number the associated edit shows.
  void SyncFromAssociate();

 private:
  int16_t position_ = 0;
};

// A line of text, as wide and high as its caption. Without AutoSize the
// label keeps the bounds it is given and fits its caption into them:
// wrapped at word ends, centred top to bottom, and in a smaller size of its
// font when even wrapped it would not fit.
class TLabel : public TControl {
 public:
  explicit TLabel(TForm& owner, TControl* parent = nullptr);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool a);

 private:
  std::string caption_;
  bool autoSize_ = true;
};

// What the buttons share: a caption, and OnClick when the button is pressed
// (by the user, by the key the form gives it, or by Click()).
class TButtonControl : public TControl {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  void Click();
  std::function<void()> OnClick;

 protected:
  TButtonControl(TForm& owner, TNativeWidget* widget);

 private:
  std::string caption_;
};

// A dialog's push button. Enter in the form presses the button with the
// focus, else the default button; Escape presses the cancel button.
class TButton : public TButtonControl {
 public:
  explicit TButton(TForm& owner, TControl* parent = nullptr);
  void SetDefault(bool d);
  void SetCancel(bool c);
};

// A flat button that never takes the focus, so typing goes on where it was.
class TSpeedButton : public TButtonControl {
 public:
  explicit TSpeedButton(TForm& owner);
};
