// What the controls do the same on every window system: the up-down's
// number and its edit, and whether a control is on screen.
#include "platform/ui/Controls.h"

#include <string>

#include "platform/os/AsciiText.h"
#include "platform/ui/Forms.h"

bool TControl::Showing() const { return visible_ && owner_.Visible(); }

void TUpDown::SetPosition(int32_t p) {
  position_ = Clamped(p);
  if (Associate) Associate->SetText(std::to_string(position_));
}

void TUpDown::Step(int delta) {
  const int16_t next = Stepped(position_, delta);
  if (next != position_) SetPosition(next);
}

// Takes over a number typed into the edit without writing the clamped value back, so the text
// stays as typed. Text that is no number leaves the position alone.
void TUpDown::SyncFromAssociate() {
  if (!Associate) return;
  const TIntegerText shown = ParseIntegerText(Associate->Text());
  if (shown.kind == TIntegerText::Number) position_ = Clamped(shown.value);
}
