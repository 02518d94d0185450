// A file the tools write: created anew (or emptied) with the user's normal
// file mode, written in pieces, every write and the close checked, so that a
// full disk is an error and not a short file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class TOutputFile {
 public:
  TOutputFile() = default;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
  ~TOutputFile();

  // False, with Why() in the system's words, when the file cannot be made.
  bool Create(const std::string& path);
  // All n bytes, or false with Why().
  bool Write(const void* data, size_t n);
  // Closes the file; false when what was written may not all have reached it.
  bool Close();
  bool IsOpen() const { return handle_ != -1; }
  const std::string& Why() const { return why_; }

 private:
  intptr_t handle_ = -1;  // the system's descriptor or handle
  std::string why_;
};

// Puts the file `from` in the place of `to`, replacing a file there. False
// with `why` in the system's words.
bool MoveFileOver(const std::string& from, const std::string& to, std::string& why);

// Removes the file at path when it is a regular file: an output sent to a
// device or a pipe is not the program's to remove.
void RemoveRegularFile(const std::string& path);
