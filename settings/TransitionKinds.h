// The transition kinds: one table that the settings reader and writer, the
// popup menu, the preferences dialog and the show's choice of effect number
// all use, so they cannot drift.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class TTransitionKind : uint8_t {
  Random,
  Sequential,
  None,
  Crumbly,
  SlideShow,
  Zooming,
  IrishCrosses
};

struct TTransitionKindInfo {
  TTransitionKind Kind;
  std::string_view Word;     // settings word
  std::string_view Caption;  // menu and dialog caption; empty: no item
  int DialogIndex;           // radio item of the dialog, -1: none
  // The effect number each picture gets, or for an alternating kind the first
  // and then the second in turn. Random and Sequential draw from every effect
  // instead (these fields are 0 there).
  uint16_t Effect;
  uint16_t AlternateEffect;  // the same as Effect: no alternation
};

inline constexpr std::array<TTransitionKindInfo, 7> kTransitionKinds{{
    {TTransitionKind::Random, "random", "Random", 0, 0, 0},
    {TTransitionKind::Sequential, "sequential", "", -1, 0, 0},
    {TTransitionKind::None, "fullscreen", "None", 1, 0, 0},
    {TTransitionKind::Crumbly, "crumble", "Crumbly", 2, 24, 24},
    {TTransitionKind::SlideShow, "diashow", "Slide Show", 3, 29, 29},
    {TTransitionKind::Zooming, "zooming", "Zooming", 4, 34, 33},
    {TTransitionKind::IrishCrosses, "irishcross", "Irish Crosses", 5, 5, 6},
}};

constexpr const TTransitionKindInfo& KindInfo(TTransitionKind k) {
  for (const auto& i : kTransitionKinds)
    if (i.Kind == k) return i;
  return kTransitionKinds[2];
}

// Exact comparison: the caller lower-cases first where letter case is ignored.
constexpr std::optional<TTransitionKind> KindFromWord(std::string_view word) {
  for (const auto& i : kTransitionKinds)
    if (i.Word == word) return i.Kind;
  return std::nullopt;
}

constexpr std::optional<TTransitionKind> KindFromDialogIndex(int index) {
  for (const auto& i : kTransitionKinds)
    if (i.DialogIndex >= 0 && i.DialogIndex == index) return i.Kind;
  return std::nullopt;
}
