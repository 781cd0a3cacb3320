#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Process.h"
#include "game/Autoplay/AutoPlayer.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"

namespace {

using namespace Korvane::Autoplay;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;

std::string Play(GameSession& s, const std::string& level) {
    std::string error;
    auto solution = LoadSolution(level, &error);
    if (!solution) return error;
    for (const AutoLaunch& l : solution->launches) {
        const LaunchResult r = s.Launch(l);
        if (r.outcome == Outcome::Won) return "won";
        if (r.outcome != Outcome::Settled) return level + ": " + OutcomeName(r.outcome);
    }
    return level + ": not won after its launches";
}

// Wins the level from the session's present state: a search from here, then its launches made in
// this very game.
std::string WinFromHere(GameSession& s, const std::string& what) {
    SearchLimits limits;
    limits.workers = 4;
    auto launches = SearchFromHere(s, limits);
    if (!launches) return what + ": no winning launches found";
    for (const AutoLaunch& l : *launches) {
        const LaunchResult r = s.Launch(l);
        if (r.outcome == Outcome::Won) return "won";
        if (r.outcome != Outcome::Settled) return what + ": " + OutcomeName(r.outcome);
    }
    return what + ": the found launches did not win here";
}

// The main road played with the pointer only: home, start, real launches, victory, the victory
// panel's button, the next level; a launch into an enemy's reach, defeat, retry, and the win.
// The first level replays its stored launches; later ones start from a game with a history, so
// their launches are searched from where the game stands.
TEST(MainRoad, TwoLevelsWonInARowThenADefeatAndARetry) {
    const std::string answer = engine::RunIsolated([]() -> std::string {
        GameSession s(1);
        std::string error;
        if (!s.Start(0, error)) return "start: " + error;
        const auto names = LevelNames();
        if (names.size() < 3) return "fewer than three levels";
        if (auto r = Play(s, names[0]); r != "won") return r;
        auto* wallet = Korvane::Managers::CoinManager::Instance();
        const int coinsAtVictory = wallet->CurrentCoins();
        if (!s.ContinueAfterVictory(error)) return "after the first victory: " + error;
        if (wallet->CurrentCoins() <= coinsAtVictory) return "the victory's coins were not paid";
        if (LevelManager::Instance()->CurrentLevelIndex() != 1) return "the second level did not follow";
        if (auto r = WinFromHere(s, "second level"); r != "won") return r;
        if (!s.ContinueAfterVictory(error)) return "after the second victory: " + error;
        if (engine::Preferences::GetInt(LevelManager::UNLOCKED_MAX_LEVEL_KEY, 0) != 2)
            return "the progress was not stored";

        // A launch that gets the hero killed, found by trying each candidate in a copy of the
        // game; while none does, a harmless launch moves on.
        std::optional<float> deadly;
        for (int step = 0; step < 8 && !deadly; ++step) {
            std::optional<float> harmless;
            for (float angle : s.CandidateAngles()) {
                const std::string outcome = engine::RunIsolated([&] {
                    return std::string(OutcomeName(s.Launch({angle, 0}).outcome));
                });
                if (outcome == OutcomeName(Outcome::Died)) {
                    deadly = angle;
                    break;
                }
                if (!harmless && outcome == OutcomeName(Outcome::Settled)) harmless = angle;
            }
            if (!deadly && (!harmless || s.Launch({*harmless, 0}).outcome != Outcome::Settled))
                return "no launch leads anywhere in the third level";
        }
        if (!deadly) return "no launch in the third level gets the hero killed";
        if (s.Launch({*deadly, 0}).outcome != Outcome::Died)
            return "the deadly launch did not kill in the game itself";
        if (!s.Engine().RunUntil(
                [] {
                    return GameStateManager::Instance()->CurrentGameState() ==
                           GameStateManager::GameState::Defeat;
                },
                300))
            return "no defeat after the death";
        if (!s.RetryAfterDefeat(error)) return "retry: " + error;
        if (LevelManager::Instance()->CurrentLevelIndex() != 2) return "the retry changed the level";
        if (auto r = WinFromHere(s, "after the retry"); r != "won") return r;
        return "ok";
    });
    EXPECT_EQ(answer, "ok");
}

// The shipped game on the recording audio device: the music and the start button's click at
// the start, the web shot at the launch, the hit and the victory jingle at the kill.
TEST(MainRoad, TheGameSoundsAtStartLaunchAndKill) {
    const std::string answer = engine::RunIsolated([]() -> std::string {
        GameSession s(1);
        std::string error;
        if (!s.Start(0, error)) return "start: " + error;
        engine::NullAudioDevice* device = engine::AudioSystem::Get().Null();
        if (!device) return "no recording device";
        auto played = [&](const std::string& clip) {
            return std::any_of(device->Records().begin(), device->Records().end(),
                               [&](const engine::PlayRecord& r) { return r.clip == clip; });
        };
        std::string missing;
        for (const char* clip : {"BackgroundMusic", "ButtonClick"})
            if (!played(clip)) missing += std::string(" ") + clip;
        device->ClearRecords();
        if (auto r = Play(s, LevelNames()[0]); r != "won") return r;
        s.Engine().RunFrames(30);
        for (const char* clip : {"SkeinWebShoot", "EnemyHit", "Victory"})
            if (!played(clip)) missing += std::string(" ") + clip;
        return missing.empty() ? "ok" : "not played:" + missing;
    });
    EXPECT_EQ(answer, "ok");
}

}  // namespace
