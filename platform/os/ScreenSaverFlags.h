// The system's screen-saver flags as the show sets them: a screen saver runs,
// and fast task switching. Both are only recorded here; the UI layer hooks
// the "running" flag to cover the other monitors in black while set.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

constexpr uint32_t SPI_SETFASTTASKSWITCH = 36;
constexpr uint32_t SPI_SETSCREENSAVERRUNNING = 97;

// Sets the flag the action names to param != 0. pv and winIni are recorded
// and never touched. True for the two actions above, false for any other.
bool SystemParametersInfo(uint32_t action, uint32_t param, void* pv, uint32_t winIni);

bool ScreenSaverRunningFlag();
bool FastTaskSwitchFlag();

struct TSystemParametersCall {
  uint32_t action;
  uint32_t param;
  uint32_t winIni;
};
// Every call in order, for tests.
const std::vector<TSystemParametersCall>& SystemParametersLog();
void ClearSystemParametersLog();

// Called with the new value each time the "running" flag changes.
void SetScreenSaverRunningHook(std::function<void(bool running)> hook);
