#pragma once

namespace Korvane::Audio {

// The game's sound effects.
enum class SoundType : int {
    ButtonClick = 0,
    HeroKick = 1,
    HeroDeath = 2,
    EnemyHit = 3,
    Victory = 4,
    Defeat = 5,
    GlassBreak = 6,
    WoodBreak = 7,
    GateRetract = 8,
    SkeinWebShoot = 9,
    BombExplosion = 10,
    BombThrow = 11,
    CoinCollect = 12,
    KillStreak1 = 13,
    KillStreak2 = 14,
    KillStreak3 = 15,
    KillStreak4 = 16,
    KillStreak5 = 17,
    KillStreak6 = 18,
    PortalEnter = 19,
    PortalExit = 20,
    LightningChainLoop = 21,
};

}  // namespace Korvane::Audio
