/*
 * Numbers the sound effects and turns a number back into its name through a table indexed by the
 * enumerator's value. The values run from 0 without gaps and the table follows the same order, so
 * a new enumerator goes at the end of both.
 */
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

// The enumerator's name ("PortalEnter"); "Unknown" for other values.
inline const char* SoundTypeName(SoundType t) {
    static constexpr const char* kNames[] = {
        "ButtonClick", "HeroKick",    "HeroDeath",   "EnemyHit",           "Victory",       "Defeat",
        "GlassBreak",  "WoodBreak",   "GateRetract", "SkeinWebShoot",      "BombExplosion", "BombThrow",
        "CoinCollect", "KillStreak1", "KillStreak2", "KillStreak3",        "KillStreak4",   "KillStreak5",
        "KillStreak6", "PortalEnter", "PortalExit",  "LightningChainLoop",
    };
    const int i = static_cast<int>(t);
    // The range test comes before the lookup: 21 gives "LightningChainLoop", while -1 and 22 give
    // "Unknown".
    return i >= 0 && i < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[i] : "Unknown";
}

}  // namespace Korvane::Audio
