// The error box's messages: kept in the order they came, each once.
#include "platform/ui/ErrorMessages.h"

#include <algorithm>

// Keeps the first few distinct error texts whole and reduces later ones to two counts, pictures
// and others. Lines renders both as display text, and the box functions hand over or drop what is
// held while pending is set. Clearing also forgets the seen texts, so a repeated error then counts
// as new.
bool TErrorMessages::Add(const std::string& text, bool aboutPicture) {
  if (!seen_.insert(text).second) return false;
  if (first_.size() < kShown)
    first_.push_back({text, aboutPicture});
  else
    ++(aboutPicture ? morePictures_ : moreOthers_);
  return true;
}

bool TErrorMessages::OnlyPictures() const {
  for (const Message& m : first_)
    if (!m.aboutPicture) return false;
  // Messages past kShown survive only as counts; an empty list gives true.
  return moreOthers_ == 0;
}

void TErrorMessages::Clear() {
  first_.clear();
  seen_.clear();
  morePictures_ = moreOthers_ = 0;
}

std::vector<std::string> TErrorMessages::Lines(size_t shown) const {
  shown = std::min(shown, first_.size());
  std::vector<std::string> lines;
  // Copies, since kept messages past shown join the counts: five kept pictures, two counted and
  // shown 3 end in "and 4 more pictures could not be read".
  size_t pictures = morePictures_, others = moreOthers_;
  for (size_t i = 0; i < first_.size(); ++i) {
    if (i < shown)
      lines.push_back(first_[i].text);
    else
      ++(first_[i].aboutPicture ? pictures : others);
  }
  std::string more;
  if (pictures > 0)
    more = "and " + std::to_string(pictures) + " more " + (pictures == 1 ? "picture" : "pictures") +
           " could not be read";
  if (others > 0)
    more += (more.empty() ? "and " : ", and ") + std::to_string(others) + " more " +
            (others == 1 ? "message" : "messages");
  if (!more.empty()) lines.push_back(more);
  return lines;
}

std::vector<std::string> TErrorBox::TakeHeld() {
  if (!pending) return {};
  std::vector<std::string> lines = messages.Lines();
  messages.Clear();
  pending = false;
  return lines;
}

bool TErrorBox::DropUnattended(bool errorsUnattended, bool boxUp) {
  if (!messages.OnlyPictures()) return false;
  if (pending && errorsUnattended) {
    pending = false;
    messages.Clear();
  }
  // Also reached when no messages are held.
  return boxUp && unattended;
}
