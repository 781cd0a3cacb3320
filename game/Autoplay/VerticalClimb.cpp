#include "game/Autoplay/VerticalClimb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/math/Mathf.h"
#include "engine/platform/Process.h"
#include "game/Autoplay/AutoPlayer.h"
#include "game/Blocks/VerticalDeadZoneMovement.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Hero.h"
#include "game/Managers/VerticalLevelManager.h"

namespace Korvane::Autoplay {

namespace {

using Korvane::Characters::Hero;
using Korvane::Characters::Enemies::EnemyBase;
using Korvane::Managers::VerticalLevelManager;

constexpr float kEnemyReach = 9.f;    // enemies this close are aimed at as well as the circle
constexpr float kRevisit = 0.35f;     // resting places closer than this count as the same
constexpr float kRevisitCost = 1.5f;  // metres of height a resting place already used is worth less
constexpr float kSecondCost = 0.2f;   // metres a second of flight costs
constexpr size_t kDeepen = 8;         // the best launches looked at two deep

struct Tried {
    float angle = 0.f;
    Outcome outcome = Outcome::Failed;
    engine::Vector3 rest;  // where the hero came to rest
    double seconds = 0.0;  // game time the launch took
};

std::vector<float> ClimbAngles() {
    std::vector<float> angles;
    auto add = [&](float deg) { AddDistinctAngle(angles, deg); };
    Hero* hero = Hero::Instance();
    if (hero) {
        const engine::Vector3 c = hero->Center();
        for (EnemyBase* e : engine::FindObjectsOfType<EnemyBase>()) {
            if (e->isHit || !e->gameObject()->ActiveInHierarchy()) continue;
            const engine::Vector3 p = e->chestTransform
                                          ? e->chestTransform->Position()
                                          : e->transform()->Position() + engine::Vector3(0, 0.4f, 0);
            const engine::Vector3 d = p - c;
            if (d.Magnitude() < kEnemyReach) add(std::atan2(d.y, d.x) * engine::Mathf::Rad2Deg);
        }
    }
    for (int i = 0; i < 24; ++i) add(static_cast<float>(i) * 15.f);
    return angles;
}

std::string Encode(const Tried& t) {
    std::ostringstream o;
    o << std::setprecision(9) << static_cast<int>(t.outcome) << ' ' << t.rest.x << ' ' << t.rest.y << ' '
      << t.rest.z << ' ' << t.seconds;
    return o.str();
}

bool Decode(const std::string& s, Tried& t) {
    std::istringstream in(s);
    int outcome = 0;
    if (!(in >> outcome >> t.rest.x >> t.rest.y >> t.rest.z >> t.seconds)) return false;
    t.outcome = static_cast<Outcome>(outcome);
    return true;
}

// Every candidate played ahead by its own copy of this process, a batch of workers at a time.
std::vector<Tried> LookAhead(GameSession& session, const std::vector<float>& angles, int workers) {
    std::vector<Tried> tried(angles.size());
    for (size_t first = 0; first < angles.size(); first += static_cast<size_t>(workers)) {
        const size_t last = std::min(angles.size(), first + static_cast<size_t>(workers));
        std::vector<engine::ChildProcess> running;
        for (size_t i = first; i < last; ++i) {
            const float angle = angles[i];
            running.push_back(engine::ChildProcess::Start([&session, angle] {
                const double t0 = session.GameSecondsSinceStart();
                const LaunchResult r = session.Launch({angle, 0});
                return Encode({angle, r.outcome, r.heroPosition, session.GameSecondsSinceStart() - t0});
            }));
        }
        for (size_t i = first; i < last; ++i) {
            tried[i].angle = angles[i];
            tried[i].outcome = Outcome::Failed;
            engine::ChildProcess& child = running[i - first];
            if (child.Started()) Decode(child.Collect(), tried[i]);
        }
    }
    return tried;
}

ClimbResult ClimbHere(const ClimbOptions& options) {
    ClimbResult result;
    GameSession session(options.seed);
    if (!session.StartVertical(result.error)) return result;
    result.started = true;
    // The height shown and a death, as they stand at the time asked: the launch under way then
    // is played to its end, but what follows does not count.
    int shown = 0;
    double deathTime = -1.0;
    const engine::EventToken heightToken = VerticalLevelManager::OnVerticalHeightChanged.Add([&](int h) {
        if (session.GameSecondsSinceStart() <= options.seconds && deathTime < 0.0) shown = h;
    });
    const engine::EventToken deathToken = Hero::OnHeroDeath.Add([&] {
        if (deathTime < 0.0) deathTime = session.GameSecondsSinceStart();
    });
    Climber climber(session, options.workers);
    while (session.GameSecondsSinceStart() < options.seconds &&
           session.Observe().outcome == Outcome::Settled) {
        if (!climber.Step()) {
            result.stuck = true;
            break;
        }
    }
    // Out of moves: the run goes on where the hero stands until the time is up or it is caught.
    while (session.GameSecondsSinceStart() < options.seconds && session.Observe().outcome == Outcome::Settled)
        session.Engine().RunFrames(1);
    VerticalLevelManager::OnVerticalHeightChanged.Remove(heightToken);
    Hero::OnHeroDeath.Remove(deathToken);
    result.launches = climber.Launches();
    result.died = deathTime >= 0.0 && deathTime <= options.seconds;
    result.gameSeconds = result.died ? deathTime : options.seconds;
    result.height = shown;
    result.best = std::max(VerticalLevelManager::GetBestHeightRecord(), result.height);
    return result;
}

std::string EncodeClimb(const ClimbResult& r) {
    std::ostringstream o;
    o << std::setprecision(9) << r.started << ' ' << r.height << ' ' << r.best << ' ' << r.gameSeconds << ' '
      << r.launches << ' ' << r.died << ' ' << r.stuck << ' ' << r.error;
    return o.str();
}

ClimbResult DecodeClimb(const std::string& s) {
    ClimbResult r;
    std::istringstream in(s);
    if (!(in >> r.started >> r.height >> r.best >> r.gameSeconds >> r.launches >> r.died >> r.stuck)) {
        r.started = false;
        r.error = "the climb's process ended without an answer";
        return r;
    }
    std::getline(in >> std::ws, r.error);
    return r;
}

}  // namespace

Climber::Climber(GameSession& session, int workers)
    : session_(session),
      workers_(workers > 0 ? workers : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))) {
    visited_.push_back(session.Observe().heroPosition);
}

namespace {
// How good a resting place is: its height; a place already used counts less, so a dead end is
// left sideways instead of being landed on again and again, and the time a launch takes counts
// against it (the zone keeps rising meanwhile).
float Score(const Tried& t, const std::vector<engine::Vector3>& visited, double seconds) {
    const bool seen = std::any_of(visited.begin(), visited.end(), [&](const engine::Vector3& v) {
        return engine::Vector3::Distance(v, t.rest) < kRevisit;
    });
    return t.rest.y - (seen ? kRevisitCost : 0.f) - kSecondCost * static_cast<float>(seconds);
}

// The best score of the launches that keep the hero alive, or none.
std::optional<float> BestScore(const std::vector<Tried>& tried, const std::vector<engine::Vector3>& visited,
                               double secondsBefore) {
    std::optional<float> best;
    for (const Tried& t : tried)
        if (t.outcome == Outcome::Settled) {
            const float s = Score(t, visited, secondsBefore + t.seconds);
            if (!best || s > *best) best = s;
        }
    return best;
}
}  // namespace

bool Climber::Step() {
    const std::vector<Tried> tried = LookAhead(session_, ClimbAngles(), workers_);
    std::vector<std::pair<float, const Tried*>> alive;
    for (const Tried& t : tried)
        if (t.outcome == Outcome::Settled) alive.emplace_back(Score(t, visited_, t.seconds), &t);
    std::stable_sort(alive.begin(), alive.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Two launches deep for the best few: each is made in a copy, which plays every launch from
    // where it rests; the one whose best follow-up scores highest is made. A place with no
    // follow-up that survives is a trap.
    const Tried* best = alive.empty() ? nullptr : alive.front().second;
    std::optional<float> bestValue;
    for (size_t i = 0; i < alive.size() && i < kDeepen; ++i) {
        const Tried& t = *alive[i].second;
        const std::string answer = engine::RunIsolated([&]() -> std::string {
            const LaunchResult r = session_.Launch({t.angle, 0});
            if (r.outcome != Outcome::Settled) return "none";
            std::vector<engine::Vector3> visited = visited_;
            visited.push_back(r.heroPosition);
            const auto v = BestScore(LookAhead(session_, ClimbAngles(), workers_), visited, t.seconds);
            if (!v) return "none";
            std::ostringstream o;
            o << std::setprecision(9) << *v;
            return o.str();
        });
        std::istringstream in(answer);
        float v = 0.f;
        if (!(in >> v)) continue;
        if (!bestValue || v > *bestValue) {
            bestValue = v;
            best = &t;
        }
    }
    if (std::getenv("KORVANE_AUTOPLAY_TRACE")) {
        std::fprintf(stderr, "[climb] %.1f s at y %.1f: %zu of %zu candidates alive",
                     session_.GameSecondsSinceStart(), session_.Observe().heroPosition.y, alive.size(),
                     tried.size());
        if (best)
            std::fprintf(stderr, ", %.0f deg to y %.1f in %.2f s%s", best->angle, best->rest.y, best->seconds,
                         bestValue ? "" : " (no follow-up survives)");
        std::fprintf(stderr, "\n");
    }
    if (!best) return false;
    const LaunchResult r = session_.Launch({best->angle, 0});
    ++launches_;
    visited_.push_back(r.heroPosition);
    return true;
}

ClimbResult Climb(const ClimbOptions& options) {
    return DecodeClimb(engine::RunIsolated([&] { return EncodeClimb(ClimbHere(options)); }));
}

int RunVerticalAutoplay(const ClimbOptions& options, std::ostream& out, std::ostream& err) {
    const ClimbResult r = Climb(options);
    if (!r.started) {
        err << "korvane: --vertical: " << r.error << '\n';
        return 1;
    }
    out << "Vertical: reached " << r.height << " m in " << std::fixed << std::setprecision(0) << r.gameSeconds
        << " s (best " << r.best << " m)";
    if (r.died) out << "; the hero died after " << r.launches << " launches";
    out << std::endl;
    return 0;
}

}  // namespace Korvane::Autoplay
