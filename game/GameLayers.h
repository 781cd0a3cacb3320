#pragma once

// The game's named physics layers; set when the game library loads.
namespace Korvane {

inline constexpr int kLayerWall = 8;  // surfaces the hero lands on; they stop tentacles
inline constexpr int kLayerHero = 9;
inline constexpr int kLayerDeadZone = 10;
inline constexpr int kLayerBreakable = 11;
inline constexpr int kLayerEnemy = 12;
inline constexpr int kLayerPlayer = 13;

}  // namespace Korvane
