// What the show window's tests share: a fixture that builds the show's
// windows the way the program entry does, on a settings file and picture
// folders of the test's own, plus the recorded error boxes and a modal
// dialog stand-in that each test sets.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"

// Error boxes shown since the last fixture set-up.
extern std::vector<std::string> g_messages;
// Answers every modal dialog; mrCancel when empty.
extern std::function<int(TForm&)> g_modal;

// A small 24-bit bitmap file: 3 x 2 pixels whose columns are the colours
// (id, 1, 0), (id, 2, 0), (id, 3, 0) as red, green, blue; id names the
// picture, the green value tells a mirrored picture from the plain one.
void WritePictureFile(const std::string& path, uint8_t id);
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);

// Closing the main window asks the event loop to end; the request stays
// standing between tests and makes every later Qt loop (a real message box
// or menu) return at once. One round of the application loop clears it.
void ClearPendingQuit();

class ShowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The folder the program file lives in; "images" beside it is the default
  // picture folder.
  std::string dir_;
  // The settings file the normal run is given on its command line.
  std::string ini_;

  void WriteIni(const std::string& text) { WriteTextFile(ini_, text); }
  // Pictures 1..n named p01.bmp, p02.bmp, ... in folder (made as needed).
  void MakePictures(const std::string& folder, int n);

  // Creates the four show windows as the program does. In screen-saver mode
  // the program file is korvani.SCR and the settings file korvani.ini beside
  // it; otherwise the program is korvani and ini_ its only argument.
  void StartShow(bool screenSaver = false);
  // The first activation: the first picture goes on screen; then settles.
  void Activate();
  // Plays whatever transition is running to its end by ticking its timer.
  void Settle();
  void FreeWindows();

  // The id of the picture in HoofdImage (0 for the black placeholder) and
  // whether it is mirrored.
  int PictureId() const;
  bool PictureMirrored() const;
  // A key press as the form receives it; settles afterwards.
  void Key(uint16_t key, TShiftState shift = 0);
  // The effect number of the last ShowPicture call.
  uint16_t LastEffect() const;
};
