#pragma once

// The automatic player: plays levels through the real game flow (home screen, start button,
// touch gestures), searches for launches that win a level, and replays stored solutions.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class Button;
class Engine;
}  // namespace engine

namespace Korvane::Managers {
class Level;
}

namespace Korvane::Autoplay {

// Adds `deg`, wrapped into [0, 360), unless an angle within 1 degree of it is there already.
void AddDistinctAngle(std::vector<float>& angles, float deg);

// One launch: the aim angle in degrees (counter-clockwise from +x on the screen) and the frames
// waited after the hero is ready before the touch goes down.
struct AutoLaunch {
    float angle = 0.f;
    int wait = 0;
};

// A stored winning launch list (configuration asset "solutions/<level>").
struct LevelSolution {
    std::string level;
    int seed = 1;
    std::vector<AutoLaunch> launches;
};

enum class Outcome {
    Won,       // the game declared the victory
    Died,      // the hero died
    Settled,   // the hero is ready for the next launch
    NoLaunch,  // the gesture did not launch the hero
    TimedOut,  // nothing settled within the time limit
    Failed,    // the level could not be started
    TimeUp,    // a coin level's countdown ended with coins left (the game's victory, not the player's)
};
const char* OutcomeName(Outcome o);

// What one launch (or a whole replay) came to.
// On rescue levels the girl and on coin levels every coin count as targets beside the enemies:
// a coin taken counts as a kill.
struct LaunchResult {
    Outcome outcome = Outcome::Failed;
    int kills = 0;        // enemies dead (and coins taken) so far in the level
    int enemiesLeft = 0;  // enemies still alive (and coins left, the girl not reached)
    engine::Vector3 heroPosition;
    float nearestEnemy = 0.f;  // distance from the hero to the nearest live enemy
    int enemiesInSight = 0;    // live enemies on a straight line from the hero with no wall between
    uint64_t deadMask = 0;     // which of the level's enemies (by order, first 64) are dead
};

struct PlayResult {
    Outcome outcome = Outcome::Failed;
    int launches = 0;          // launches made
    double gameSeconds = 0.0;  // game time from the start button to the victory
    std::string reason;        // why it was not won
    int coinsTaken = 0;        // on a coin level
    int coinsTotal = 0;
};

// A game in this process: an engine, an in-memory preference store with the progress set to
// one level, and the game's scene, played through its own input. One per process at a time:
// it leaves the game's singletons behind, so it belongs in a forked copy (engine::RunIsolated).
class GameSession {
public:
    explicit GameSession(uint32_t seed);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Builds the scene on the level at `levelIndex`, presses the home screen's start button and
    // waits until the hero can be aimed. False with `error` set when that does not happen.
    bool Start(int levelIndex, std::string& error);
    // Builds the scene with the endless mode unlocked, presses the home screen's vertical-mode
    // card and waits through the run's intro until the hero can be aimed.
    bool StartVertical(std::string& error);
    // After a victory: the victory panel's button, then the next level from the home screen.
    bool ContinueAfterVictory(std::string& error);
    // After a defeat: the defeat panel's retry button, then the same level again.
    bool RetryAfterDefeat(std::string& error);
    // Clicks the button's centre with the pointer once it can be pressed (within maxFrames).
    bool Press(engine::Button* button, int maxFrames);
    // Waits, aims by a press-and-drag at `launch.angle`, releases, and runs until the hero is
    // ready again, dead, or the level is won.
    LaunchResult Launch(const AutoLaunch& launch);
    // Directions worth trying next: at every live enemy, portal and unpressed button, and
    // around the circle.
    std::vector<float> CandidateAngles() const;
    // The level has lasers, dart launchers or turning blocks: a launch may win after a wait.
    bool HasTimedHazards() const;
    LaunchResult Observe() const;
    // The coins of a coin level: taken and in all (0 and 0 elsewhere).
    std::pair<int, int> Coins() const;
    double GameSecondsSinceStart() const;
    engine::Engine& Engine() { return *engine_; }

private:
    bool Ready() const;
    Outcome CurrentOutcome() const;
    // `previous`: the level instance that must be gone first (a reload makes a new one).
    // Presses a panel's button, then enters the level that follows from the home screen.
    bool LeaveLevelBy(engine::Button* button, const char* what, std::string& error);
    bool EnterLevelFromHome(engine::Ref<Korvane::Managers::Level> previous, std::string& error);
    bool WaitReady(int maxFrames);
    // Aim points of what is left to reach beside the enemies: the girl, the coins not taken.
    std::vector<engine::Vector3> ExtraTargets() const;
    std::unique_ptr<engine::Engine> engine_;
    uint32_t seed_;
    double startTime_ = 0.0;
    std::shared_ptr<struct SessionState> state_;
};

// Replays `solution` on the level at `levelIndex` in a fresh copy of this process (a session
// leaves the game's singletons behind it, so every play starts from a clean process).
PlayResult PlaySolution(int levelIndex, const LevelSolution& solution);

struct SearchLimits {
    int maxLaunches = 20;  // depth of the search
    int branching = 4;     // children tried per step, best first
    int maxNodes = 1500;   // steps expanded in all
    double wallSeconds = 300.0;
    int workers = 0;  // parallel evaluations; 0: one per processor
};

struct SearchStats {
    int steps = 0;      // steps expanded
    int bestKills = 0;  // most enemies killed on any tried path
};

// Searches launches that win the level from the session's present state (worker processes
// evaluate candidates from copies of this one; the session itself is left as it is).
std::optional<std::vector<AutoLaunch>> SearchFromHere(GameSession& session, const SearchLimits& limits,
                                                      SearchStats* stats = nullptr);

// Searches launches that win the level (worker processes evaluate candidates from a shared
// start). The found list, or nullopt with `reason` set.
std::optional<LevelSolution> SearchLevel(int levelIndex, const std::string& levelName, uint32_t seed,
                                         const SearchLimits& limits, std::string& reason);

struct AutoplayOptions {
    int firstLevel = 1;  // level numbers (index + 1), inclusive
    int lastLevel = 0;   // 0: the last level
    uint32_t seed = 1;
    bool replay = false;           // replay the stored solutions instead of searching
    std::string saveSolutionsDir;  // where to write found solutions; empty: nowhere
    SearchLimits limits;
};

// The `--autoplay` command: one line per level on `out`; 0 when every level was won.
int RunAutoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err);

// The level order's template names.
std::vector<std::string> LevelNames(std::string* error = nullptr);
std::optional<LevelSolution> LoadSolution(const std::string& levelName, std::string* error = nullptr);
bool SaveSolution(const LevelSolution& solution, const std::string& dir, std::string& error);

}  // namespace Korvane::Autoplay
