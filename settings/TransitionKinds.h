// The transition kinds: one table that the settings reader and writer, the
// popup menu and the preferences dialog all use, so they cannot drift.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class TTransitionKind : uint8_t { Random, Sequential, None, Crumbly, SlideShow, Zooming, IrishCrosses };

struct TTransitionKindInfo {
  TTransitionKind Kind;
  std::string_view Word;     // settings word
  std::string_view Caption;  // menu and dialog caption; empty: no item
  int DialogIndex;           // radio item of the dialog, -1: none
};

inline constexpr std::array<TTransitionKindInfo, 7> kTransitionKinds{{
    {TTransitionKind::Random, "random", "Random", 0},
    {TTransitionKind::Sequential, "sequential", "", -1},
    {TTransitionKind::None, "fullscreen", "None", 1},
    {TTransitionKind::Crumbly, "crumble", "Crumbly", 2},
    {TTransitionKind::SlideShow, "diashow", "Slide Show", 3},
    {TTransitionKind::Zooming, "zooming", "Zooming", 4},
    {TTransitionKind::IrishCrosses, "irishcross", "Irish Crosses", 5},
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
