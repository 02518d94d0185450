// What the one error box holds: the first few distinct messages and a count
// of the rest, so that a show over a folder of broken pictures keeps one box
// of a bounded size however long it runs. Plain C++, no Qt.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

class TErrorMessages {
 public:
  static constexpr size_t kShown = 5;

  // Adds a message; false when the box holds it already (each one counts once).
  bool Add(const std::string& text, bool aboutPicture);
  bool Empty() const { return seen_.empty(); }
  // Every message is about a picture that could not be read.
  bool OnlyPictures() const;
  void Clear();

  // The first `shown` messages (at most kShown), then, when more came, one
  // line that counts them: "and 583 more pictures could not be read".
  std::vector<std::string> Lines(size_t shown = kShown) const;

 private:
  struct Message {
    std::string text;
    bool aboutPicture;
  };
  std::vector<Message> first_;
  std::unordered_set<std::string> seen_;
  size_t morePictures_ = 0, moreOthers_ = 0;
};

// The one error box's messages and the rules both window systems keep for
// them; the box itself is the backend's.
struct TErrorBox {
  TErrorMessages messages;
  bool pending = false;     // held until the main window is on screen
  bool unattended = false;  // opened without waiting for OK

  // The messages held for a box not yet open, given up (the session ends
  // before it could come); none when nothing is held.
  std::vector<std::string> TakeHeld();
  // Only picture errors: those held for a box nobody would answer are
  // dropped. True when the box that is up is unattended and is to close.
  bool DropUnattended(bool errorsUnattended, bool boxUp);
};
