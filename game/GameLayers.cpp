/*
 * Gives the six game layers their names during static initialization, through a lambda whose
 * returned value serves just to initialize a constant and so make it run.
 */
#include "game/GameLayers.h"

#include "engine/physics/Physics.h"

namespace {
[[maybe_unused]] const bool kLayersNamed = [] {
    engine::LayerMask::SetLayerName(Korvane::kLayerWall, "Wall");
    engine::LayerMask::SetLayerName(Korvane::kLayerHero, "Hero");
    engine::LayerMask::SetLayerName(Korvane::kLayerDeadZone, "DeadZone");
    engine::LayerMask::SetLayerName(Korvane::kLayerBreakable, "Breakable");
    engine::LayerMask::SetLayerName(Korvane::kLayerEnemy, "Enemy");
    engine::LayerMask::SetLayerName(Korvane::kLayerPlayer, "Player");
    return true;
}();
}  // namespace
