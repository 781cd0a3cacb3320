#pragma once

// The automatic player in the endless vertical mode: enters a run through the home screen's
// card and climbs, choosing each launch by playing the candidates ahead in forked copies.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/core/math/Vector3.h"

namespace Korvane::Autoplay {

class GameSession;

// Chooses and makes the launches of a climb in a session that StartVertical has started.
class Climber {
public:
    // `workers`: parallel look-ahead copies; 0: one per processor.
    Climber(GameSession& session, int workers = 0);
    // Plays every candidate launch ahead in a forked copy and makes the one that leaves the
    // hero alive at the highest resting place (places already used count less). False, with
    // nothing done, when no candidate leaves the hero alive.
    bool Step();
    int Launches() const { return launches_; }

private:
    GameSession& session_;
    int workers_;
    int launches_ = 0;
    std::vector<engine::Vector3> visited_;
};

struct ClimbOptions {
    double seconds = 180.0;  // game time from the card's press
    uint32_t seed = 1;
    int workers = 0;  // parallel look-ahead copies; 0: one per processor
};

struct ClimbResult {
    bool started = false;
    std::string error;       // why the run did not start
    int height = 0;          // the run's height as the game shows it, at the time asked (or the death)
    int best = 0;            // the stored best height after the run (or this run's when higher)
    double gameSeconds = 0;  // from the card's press to the end (the time asked, or the death)
    int launches = 0;
    bool died = false;
    bool stuck = false;  // no launch left the hero alive: it was caught where it stood
};

// Plays one run in a forked copy of this process (a session leaves the game's singletons behind).
ClimbResult Climb(const ClimbOptions& options);

// `--autoplay --vertical`: one line such as "Vertical: reached 214 m in 180 s (best 214 m)";
// 0 when the run started.
int RunVerticalAutoplay(const ClimbOptions& options, std::ostream& out, std::ostream& err);

}  // namespace Korvane::Autoplay
