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
