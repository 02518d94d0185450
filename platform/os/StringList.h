// An ordered list of text lines, most of them "name=value". Name lookup
// ignores letter case (ASCII), as the picture list and the settings reader need.
#pragma once
#include <string>
#include <utility>
#include <vector>

class TStringList {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int i) const { return lines_[static_cast<size_t>(i)]; }
  void Add(const std::string& line) { lines_.push_back(line); }
  void Add(std::string&& line) { lines_.push_back(std::move(line)); }
  // Room for n lines in all, for a caller that knows how many are coming.
  void Reserve(int n) { lines_.reserve(static_cast<size_t>(n < 0 ? 0 : n)); }
  void Clear() { lines_.clear(); }
  void Delete(int i) { lines_.erase(lines_.begin() + i); }

  // Name of line i: the text before the first "=" (the whole line without one).
  std::string Names(int i) const;
  std::string ValueFromIndex(int i) const;
  // Index of the first line whose name equals name ignoring case, or -1.
  int IndexOfName(const std::string& name) const;
  // The value of the first line with that name, empty when there is none.
  std::string Values(const std::string& name) const;
  // Sets the value: replaces the line of that name, adds one when absent;
  // an empty value removes the line.
  void SetValue(const std::string& name, const std::string& value);

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};
