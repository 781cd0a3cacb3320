/*
 * Plays the game without a player, by pressing its real buttons and dragging through the input
 * module, to find or replay a list of launches that wins a level. GameSession runs one game: Start
 * brings it to a controllable hero, Launch makes one gesture and runs frames until the result is
 * known, and Observe describes the state. Searcher explores launch lists depth first in forked
 * copies of a session, which send their results back as text. RunAutoplay takes a found or stored
 * list for a level and reports a win when a replay from a fresh start wins.
 */
#include "game/Autoplay/AutoPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "engine/core/BlockPool.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/math/Mathf.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Process.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "game/Blocks/Button.h"
#include "game/Blocks/DartLauncher.h"
#include "game/Blocks/Laser.h"
#include "game/Blocks/Portal.h"
#include "game/Blocks/RotatableBlock.h"
#include "game/Characters/Enemies/Brundar.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Enemies/Girl.h"
#include "game/Characters/Enemies/Gorlax.h"
#include "game/Characters/Enemies/NinjaBoss1.h"
#include "game/Characters/Enemies/TuskarRunner.h"
#include "game/Characters/Enemies/Voltane.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/GameLayers.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/CoinTrigger.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/LevelOrderConfig.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/TutorialManager.h"
#include "game/Managers/VerticalLevelManager.h"
#include "game/Panels/CollectPanel.h"
#include "game/Panels/DefeatPanel.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/VerticalUnlockPanel.h"
#include "game/Panels/VictoryPanel.h"

namespace Korvane::Autoplay {

using Korvane::Characters::Hero;
using Korvane::Characters::Enemies::EnemyBase;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::Level;
using Korvane::Managers::LevelManager;
using Korvane::Managers::PlayerControlAggregator;

namespace {

constexpr int kBootFrames = 900;                  // scene start-up, level load and the start button's fade
constexpr int kSettleFrames = 2400;               // one launch: flight, landing, kills, victory
constexpr int kHoldFrames = 8;                    // the press is held past the aiming slow motion's threshold
constexpr float kDragPixels = 120.f;              // longer than the drag blend's range: the drag alone aims
const engine::Vector2 kPressPoint{270.f, 420.f};  // below the HUD, clear of every in-level button
// Frames waited before a launch tried again after it died, where lasers, darts, turning
// blocks or a boss's attack phases change the way with time.
constexpr int kHazardWaits[] = {30, 60, 90, 120, 180, 240};

// Distances, sight lines and launch angles towards enemies and girls are measured to this point.
// Without a chest transform it lies 0.4 units above the object's origin.
engine::Vector3 EnemyAimPoint(EnemyBase* e) {
    if (e->chestTransform) return e->chestTransform->Position();
    return e->transform()->Position() + engine::Vector3(0.f, 0.4f, 0.f);
}

}  // namespace

// The current level's girls and coins in the order of a walk of its tree, found by one walk and
// kept while the level stays, no girl or coin is made and none of the listed ones is destroyed.
struct TargetList {
    // 0 stands for no level, the id TargetsOf computes when it is given none.
    uint64_t levelId = 0;
    // The classes' MadeCount() values at the time of the walk. A later difference tells that an
    // object was made since, possibly inside this level.
    uint64_t girlsMade = 0, coinsMade = 0;
    std::vector<engine::Ref<Korvane::Characters::Enemies::Girl>> girls;
    std::vector<engine::Ref<Korvane::Managers::CoinTrigger>> coins;
};

// What the session hears from the game's events, and the level's targets it keeps.
struct SessionState {
    // Set by the death event and cleared when a level is entered, so a death is seen even while
    // the game state has not turned to Defeat.
    bool heroDied = false;
    // On the block pool: an enemy's death in play takes nothing from the C library.
    std::set<const engine::GameObject*, std::less<>, engine::pool::Allocator<const engine::GameObject*>>
        deadEnemies;
    engine::EventToken deathToken = 0, enemyToken = 0;
    TargetList targets;
};

const char* OutcomeName(Outcome o) {
    switch (o) {
        case Outcome::Won:
            return "won";
        case Outcome::Died:
            return "the hero died";
        case Outcome::Settled:
            return "settled";
        case Outcome::NoLaunch:
            return "the gesture did not launch the hero";
        case Outcome::TimedOut:
            return "the hero did not settle";
        case Outcome::Failed:
            return "the level did not start";
        case Outcome::TimeUp:
            return "the countdown ran out with coins left";
    }
    // Answers for a value outside the cases, which an integer cast to Outcome can hold.
    return "?";
}

// ---------------------------------------------------------------- the session

GameSession::GameSession(uint32_t seed) : seed_(seed), state_(std::make_shared<SessionState>()) {
    ::setenv("KORVANE_AUDIO", "null", 0);
    // Preferences are kept in memory, so the progress keys that Start writes do not reach stored
    // preferences. This comes before the engine is built, as does the audio variable, so that both
    // are in place when its modules come up.
    engine::Preferences::OpenInMemory();
    engine::Application::SetIsPlaying(true);
    engine_ = std::make_unique<engine::Engine>();
    if (std::getenv("KORVANE_AUTOPLAY_GAMELOG")) {
        Q_GameFramework::GameDebug::needDebugLogShow = true;
        engine::Log::SetStderrLevel(*engine::Log::ParseLevel("info"));
    }
    // A fixed seed makes equal launches give equal flights. The search relies on it when it
    // replays a path, and so does a stored solution, which carries its seed.
    engine::Random::InitState(seed_);
    // kPressPoint is given in pixels of this screen size, so the two belong together.
    engine::Screen::SetSize(540, 960);
    engine::Input::Reset();
    engine_->GetModule<engine::InputModule>();
    // The handlers capture a weak pointer and not the session: an event that fires once the state
    // is gone then does nothing.
    std::weak_ptr<SessionState> weak = state_;
    state_->deathToken = Hero::OnHeroDeath.Add([weak] {
        if (auto s = weak.lock()) s->heroDied = true;
    });
    state_->enemyToken = EnemyBase::OnEnemyDeath.Add([weak](engine::GameObject* go) {
        // The address serves as a lookup key and is not dereferenced through this set.
        if (auto s = weak.lock()) s->deadEnemies.insert(go);
    });
}

GameSession::~GameSession() {
    // The handlers go first, so deaths reported during shutdown do not reach the state.
    // Preferences close last, after the engine, because code run by Quit may still use them.
    Hero::OnHeroDeath.Remove(state_->deathToken);
    EnemyBase::OnEnemyDeath.Remove(state_->enemyToken);
    engine_->Quit();
    engine_.reset();
    engine::Input::Reset();
    engine::Application::SetIsPlaying(false);
    engine::Preferences::Close();
}

bool GameSession::Start(int levelIndex, std::string& error) {
    const std::vector<std::string> names = LevelNames(&error);
    // An empty list means that LevelNames has already filled in the error.
    if (names.empty()) return false;
    if (levelIndex < 0 || levelIndex >= static_cast<int>(names.size())) {
        error = "no level number " + std::to_string(levelIndex + 1);
        return false;
    }
    // The preferences carry the choice of level into the scene, so they are written before it is
    // instantiated. Index and prefab name must describe the same level, and the unlocked maximum
    // is raised to match. The index counts from 0, while the message above shows it from 1.
    engine::Preferences::SetString(LevelManager::CURRENT_LEVEL_PREFAB_KEY, names[levelIndex]);
    engine::Preferences::SetInt(LevelManager::CURRENT_LEVEL_KEY, levelIndex);
    engine::Preferences::SetInt(LevelManager::UNLOCKED_MAX_LEVEL_KEY, levelIndex);
    auto scene = engine::Resources::Load<engine::Template>("scenes/Main", &error);
    if (!scene) return false;
    if (!engine::Instantiate(scene)) {
        error = "cannot instantiate the main scene";
        return false;
    }
    // No level is being left here, so the empty reference makes the wait for an old level's
    // removal pass at once.
    return EnterLevelFromHome({}, error);
}

bool GameSession::StartVertical(std::string& error) {
    const std::vector<std::string> names = LevelNames(&error);
    // The climb is entered with names[1] behind the home screen, hence at least two levels. The
    // error is filled in only if LevelNames left it empty.
    if (names.size() < 2) {
        if (error.empty()) error = "the level order has fewer than two levels";
        return false;
    }
    // Level2 behind the home screen (the first level starts its tutorial by itself), the mode
    // unlocked and its one-time notice already seen.
    engine::Preferences::SetString(LevelManager::CURRENT_LEVEL_PREFAB_KEY, names[1]);
    engine::Preferences::SetInt(LevelManager::CURRENT_LEVEL_KEY, 1);
    engine::Preferences::SetInt(LevelManager::UNLOCKED_MAX_LEVEL_KEY, 1);
    engine::Preferences::SetInt(LevelManager::VERTICAL_MODE_UNLOCKED_KEY, 1);
    engine::Preferences::SetInt(Korvane::Panels::VerticalUnlockPanel::VERTICAL_UNLOCK_PANEL_SHOWN_KEY, 1);
    auto scene = engine::Resources::Load<engine::Template>("scenes/Main", &error);
    if (!scene) return false;
    if (!engine::Instantiate(scene)) {
        error = "cannot instantiate the main scene";
        return false;
    }
    const bool home = engine_->RunUntil(
        [] {
            LevelManager* lm = LevelManager::Instance();
            HomePanel* h = HomePanel::Instance();
            return lm && lm->CurrentLevel() && h && h->verticalModeButton &&
                   h->verticalModeButton->gameObject()->ActiveInHierarchy() &&
                   h->verticalModeButton->IsInteractable();
        },
        kBootFrames);
    // The result of the wait is tested first: it proves that HomePanel and its button existed,
    // which the dereference in the second half needs.
    if (!home || !Press(HomePanel::Instance()->verticalModeButton.Get(), 60)) {
        error = "the vertical-mode card could not be pressed";
        return false;
    }
    // The clock and the death flag start after the press, so time spent on the home screen does
    // not count as play.
    startTime_ = engine::Time::CurrentTimeAsDouble();
    state_->heroDied = false;
    using Korvane::Managers::VerticalLevelManager;
    const bool climbing = engine_->RunUntil(
        [] {
            // Waits for the mode, its hero and the end of both the intro and the camera glide. A
            // missing camera manager does not hold the wait up.
            VerticalLevelManager* vlm = VerticalLevelManager::Instance();
            auto* cm = Korvane::Managers::CameraManager::Instance();
            return vlm && vlm->IsVerticalModeActive() && vlm->ActiveHero() &&
                   !vlm->IsIntroSequencePlaying() && (!cm || !cm->isInSmoothTransition);
        },
        kBootFrames);
    if (!climbing || !WaitReady(kBootFrames)) {
        error = "the climb's intro did not hand the hero over";
        return false;
    }
    return true;
}

bool GameSession::Press(engine::Button* button, int maxFrames) {
    // Waits until the button can be pressed and is what the pointer would hit at its centre (a
    // panel fading in takes pointers only once it is shown), then clicks there.
    engine::Vector2 centre;
    auto pressable = [&] {
        // A null button fails this test on every frame, so callers may pass one: Press then
        // returns false after maxFrames.
        if (!button || !button->gameObject()->ActiveInHierarchy() || !button->IsInteractable()) return false;
        const auto* rt = button->gameObject()->GetComponent<engine::RectTransform>();
        const engine::Rect r = engine::RectTransformUtility::ScreenRect(rt);
        centre = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        engine::UISystem* ui = engine::UISystem::Current();
        // A hit on a child, such as the button's label, counts as a hit on the button. Anything
        // else drawn on top makes the test fail, and the wait goes on until it is out of the way.
        engine::GameObject* top = ui ? ui->Raycast(centre) : nullptr;
        return top && (top == button->gameObject() || top->transform()->IsChildOf(button->transform()));
    };
    if (!engine_->RunUntil(pressable, maxFrames)) return false;
    engine::Input::PointerDown(0, centre);
    // A frame runs between down and up so that they are seen as two events. The frame after the
    // release lets the click be handled before Press returns.
    engine_->RunFrames(1);
    engine::Input::PointerUp(0, centre);
    engine_->RunFrames(1);
    return true;
}

bool GameSession::EnterLevelFromHome(engine::Ref<Level> previous, std::string& error) {
    // The home screen with a (new) level loaded behind it, or the level already started.
    const bool loaded = engine_->RunUntil(
        [&] {
            LevelManager* lm = LevelManager::Instance();
            HomePanel* home = HomePanel::Instance();
            // `previous` turns null once the old level is destroyed. Until then CurrentLevel()
            // could still be the level being left, and its state would be taken for the new one's.
            if (!lm || !lm->CurrentLevel() || previous || !Hero::Instance() || !home) return false;
            // Control already allowed means that the level started itself, so there is no start
            // button to wait for.
            if (PlayerControlAggregator::Instance()->IsAllowedFromUI()) return true;
            return home->startGameButton && home->startGameButton->gameObject()->ActiveInHierarchy() &&
                   home->startGameButton->IsInteractable();
        },
        kBootFrames);
    if (!loaded) {
        error = "the home screen did not show the level";
        return false;
    }
    engine_->RunFrames(2);
    // Asked again because the level may have started itself since the wait ended; pressing the
    // start button would then fail.
    if (!PlayerControlAggregator::Instance()->IsAllowedFromUI() &&
        !Press(HomePanel::Instance()->startGameButton.Get(), 60)) {
        error = "the start button could not be pressed";
        return false;
    }
    startTime_ = engine::Time::CurrentTimeAsDouble();
    state_->heroDied = false;
    // The first level starts its tutorial a moment after it started itself.
    if (LevelManager* lm = LevelManager::Instance(); lm && lm->CurrentLevelIndex() == 0) {
        // Without this wait the hero could look ready before the tutorial takes over, and the
        // first launch would be made as a normal drag. The result of the wait is not used:
        // WaitReady below decides.
        Korvane::Managers::TutorialManager* tm = nullptr;
        if (Korvane::Managers::TutorialManager::TryGet(tm))
            engine_->RunUntil([tm] { return tm->HasShownTutorialThisLevel(); }, kBootFrames);
    }
    // The camera finds the hero and glides to it before the player aims.
    engine_->RunUntil(
        [] {
            // Without a camera manager there is no glide to wait for. Running out of frames here
            // is not an error by itself either.
            auto* cm = Korvane::Managers::CameraManager::Instance();
            return !cm || (cm->playerTransform && !cm->isInSmoothTransition);
        },
        kBootFrames);
    if (!WaitReady(kBootFrames)) {
        error = "the hero never became controllable after the start button";
        return false;
    }
    return true;
}

bool GameSession::LeaveLevelBy(engine::Button* button, const char* what, std::string& error) {
    LevelManager* lm = LevelManager::Instance();
    // Taken before the press, which may lead to the level's destruction. EnterLevelFromHome then
    // waits for this reference to turn null.
    const engine::Ref<Level> current(lm ? lm->CurrentLevel() : nullptr);
    if (!Press(button, kBootFrames)) {
        error = std::string(what) + " could not be pressed";
        return false;
    }
    return EnterLevelFromHome(current, error);
}

bool GameSession::ContinueAfterVictory(std::string& error) {
    GameStateManager* gsm = GameStateManager::Instance();
    VictoryPanel* panel = gsm ? gsm->victoryPanel.Get() : nullptr;
    LevelManager* lm = LevelManager::Instance();
    const engine::Ref<Level> current(lm ? lm->CurrentLevel() : nullptr);
    if (!Press(panel ? panel->confirmButton.Get() : nullptr, kBootFrames)) {
        error = "the victory panel's button could not be pressed";
        return false;
    }
    // A level that rewards a skin shows its popup first: take the skin where it is free, else close.
    CollectPanel* popup = engine::FindObjectOfType<CollectPanel>(true);
    // The wait ends at whichever comes first, the old level's removal, which means no popup is
    // due, or the popup itself. IsShown() is asked once more to tell the two apart.
    if (popup && engine_->RunUntil([&] { return !current || popup->IsShown(); }, kBootFrames) &&
        popup->IsShown()) {
        engine::Button* apply = popup->applyButton.Get();
        // An inactive apply button means that the skin cannot be taken here, so the popup is
        // closed instead.
        engine::Button* take =
            apply && apply->gameObject()->ActiveInHierarchy() ? apply : popup->closeButton.Get();
        if (!Press(take, kBootFrames)) {
            error = "the skin-reward popup could not be closed";
            return false;
        }
    }
    return EnterLevelFromHome(current, error);
}

bool GameSession::RetryAfterDefeat(std::string& error) {
    GameStateManager* gsm = GameStateManager::Instance();
    DefeatPanel* panel = gsm ? gsm->defeatPanel.Get() : nullptr;
    // A missing manager or panel gives a null button, which ends in the "could not be pressed"
    // error after kBootFrames.
    return LeaveLevelBy(panel ? panel->adButton.Get() : nullptr, "the defeat panel's retry button", error);
}

namespace {
// The first level's tutorial waits for a press: the hero launches along its preset direction
// whatever the gesture, so a launch of the player is a plain press and release then.
bool TutorialAwaitsPress() {
    Korvane::Managers::TutorialManager* tm = nullptr;
    return Korvane::Managers::TutorialManager::TryGet(tm) && tm->IsTutorialPlaying() &&
           tm->IsWaitingForPress();
}
}  // namespace

namespace {
// The level's girls and coins, walked again only when the list may have gone stale.
const TargetList& TargetsOf(TargetList& t, const Level* level) {
    using Korvane::Characters::Enemies::Girl;
    using Korvane::Managers::CoinTrigger;
    // A level without an object is treated like no level, so the walk below has an object to start
    // from.
    const uint64_t id = level && level->gameObject() ? level->GetInstanceID() : 0;
    bool fresh =
        id == t.levelId && t.girlsMade == Girl::MadeCount() && t.coinsMade == CoinTrigger::MadeCount();
    // Counts that agree rule out additions but not removals: when a coin is destroyed and none is
    // made, its reference turns null and this loop notices. A stale list is rebuilt in full, not
    // patched.
    for (size_t i = 0; fresh && i < t.girls.size(); ++i) fresh = t.girls[i].Get() != nullptr;
    for (size_t i = 0; fresh && i < t.coins.size(); ++i) fresh = t.coins[i].Get() != nullptr;
    if (fresh) return t;
    t.levelId = id;
    t.girlsMade = Girl::MadeCount();
    t.coinsMade = CoinTrigger::MadeCount();
    t.girls.clear();
    t.coins.clear();
    // The empty lists are now stored under id 0, so further calls without a level take the fresh
    // path.
    if (!id) return t;
    // Whether an object is active is not tested during the walk, because that can change while the
    // list is kept. The users of the list test it when they read it.
    level->gameObject()->VisitSubtree(true, [&t](engine::GameObject* g) {
        for (const auto& owned : g->Components()) {
            engine::Component* c = owned.get();
            if (auto* girl = dynamic_cast<Girl*>(c))
                t.girls.emplace_back(girl);
            else if (auto* coin = dynamic_cast<CoinTrigger*>(c))
                t.coins.emplace_back(coin);
        }
        return true;
    });
    return t;
}

// The level's victory is on its way: the last enemy died, or the girl was reached.
bool AwaitsVictory(TargetList& cache, Level* level) {
    // The references can be followed without a null check because TargetsOf has just verified or
    // rebuilt them.
    for (const auto& girl : TargetsOf(cache, level).girls)
        if (girl->gameObject()->ActiveInHierarchy() && girl->RescueSequenceStarted()) return true;
    // The count must be above zero, or a level without enemies could pass for one whose enemies
    // are all defeated and a launch there would wait for a victory that is not coming.
    return level->TotalEnemyCount() > 0 && level->AllEnemiesDefeated();
}
}  // namespace

bool GameSession::Ready() const {
    Hero* hero = Hero::Instance();
    PlayerControlAggregator* gate = PlayerControlAggregator::Instance();
    GameStateManager* gsm = GameStateManager::Instance();
    // A tutorial that waits for a press counts as ready although control is off, since Launch has
    // a gesture for it. The motion flags keep a hero in flight, thrown back or hit from being
    // launched.
    return hero && gate && gsm && (gate->IsControlEnabled() || TutorialAwaitsPress()) && !hero->isMoving &&
           !hero->isBeingRepelled && !hero->isHit &&
           gsm->CurrentGameState() == GameStateManager::GameState::Playing;
}

bool GameSession::WaitReady(int maxFrames) {
    int stable = 0;
    for (int i = 0; i < maxFrames; ++i) {
        // Two ready checks in a row are needed, so a single frame between two phases of motion
        // does not count. Ready, busy, ready, ready succeeds at the fourth check. The first check
        // is made before any frame runs.
        stable = Ready() ? stable + 1 : 0;
        if (stable >= 2) return true;
        engine_->RunFrames(1);
    }
    return false;
}

double GameSession::GameSecondsSinceStart() const {
    return engine::Time::CurrentTimeAsDouble() - startTime_;
}

std::pair<int, int> GameSession::Coins() const {
    Level* level = LevelManager::Instance() ? LevelManager::Instance()->CurrentLevel() : nullptr;
    if (!level) return {0, 0};
    int taken = 0, total = 0;
    // Coins on inactive objects count too, so the total does not shrink when a collected coin is
    // hidden.
    for (const auto& coin : TargetsOf(state_->targets, level).coins) {
        ++total;
        taken += coin->IsCollected() ? 1 : 0;
    }
    return {taken, total};
}

namespace {
// The level's girls on active objects, and every coin with whether its object is active (the
// order of GetComponentsInChildren).
struct LevelTargets {
    std::vector<Korvane::Characters::Enemies::Girl*> girls;
    std::vector<std::pair<Korvane::Managers::CoinTrigger*, bool>> coins;
};
LevelTargets ScanTargets(TargetList& cache, const Level* level) {
    LevelTargets t;
    const TargetList& list = TargetsOf(cache, level);
    // Girls on inactive objects are dropped, but coins are kept with a flag: Observe gives a coin
    // its bit by its position in this list, so positions must not shift when one is switched off.
    for (const auto& girl : list.girls)
        if (girl->gameObject()->ActiveInHierarchy()) t.girls.push_back(girl.Get());
    for (const auto& coin : list.coins)
        t.coins.emplace_back(coin.Get(), coin->gameObject()->ActiveInHierarchy());
    return t;
}
std::vector<engine::Vector3> ExtraTargetsOf(const LevelTargets& t) {
    std::vector<engine::Vector3> out;
    // What is still to be reached: girls neither in their rescue nor hit, and active coins not yet
    // taken. Both share one list because the search aims at them in the same way.
    for (auto* girl : t.girls)
        if (!girl->RescueSequenceStarted() && !girl->isHit) out.push_back(EnemyAimPoint(girl));
    for (const auto& [coin, active] : t.coins)
        if (active && !coin->IsCollected()) out.push_back(coin->transform()->Position());
    return out;
}
}  // namespace

std::vector<engine::Vector3> GameSession::ExtraTargets() const {
    return ExtraTargetsOf(ScanTargets(
        state_->targets, LevelManager::Instance() ? LevelManager::Instance()->CurrentLevel() : nullptr));
}

Outcome GameSession::CurrentOutcome() const {
    GameStateManager* gsm = GameStateManager::Instance();
    // Victory is tested before death, so a won level stays won even if the hero's death was also
    // reported.
    if (gsm && gsm->CurrentGameState() == GameStateManager::GameState::Victory) {
        // A coin level also ends in victory when its time runs out: only all the coins count here.
        const auto [taken, total] = Coins();
        // With 3 of 5 coins the result is TimeUp. A level without coins compares 0 with 0 and is
        // Won.
        return taken < total ? Outcome::TimeUp : Outcome::Won;
    }
    if (state_->heroDied || (gsm && gsm->CurrentGameState() == GameStateManager::GameState::Defeat))
        return Outcome::Died;
    // Settled here means that nothing is decided yet. It is also the answer while the hero is in
    // flight, so callers use Ready() to learn whether he has landed.
    return Outcome::Settled;
}

LaunchResult GameSession::Observe() const {
    LaunchResult r;
    Hero* hero = Hero::Instance();
    Level* level = LevelManager::Instance() ? LevelManager::Instance()->CurrentLevel() : nullptr;
    r.outcome = CurrentOutcome();
    if (level) {
        r.kills = level->DefeatedEnemyCount();
        // Girls and coins still to be reached are added further down: 5 enemies with 2 defeated
        // and 1 coin left make 4. The clamp keeps a defeated count above the total from turning
        // the number negative.
        r.enemiesLeft = std::max(0, level->TotalEnemyCount() - level->DefeatedEnemyCount());
    }
    if (hero) r.heroPosition = hero->Center();
    // A large value stands for "no target", so a state without any sorts behind the others in the
    // search.
    r.nearestEnemy = 1e9f;
    if (level && hero) {
        for (size_t i = 0; i < level->allEnemies.size(); ++i) {
            engine::GameObject* go = level->allEnemies[i].Get();
            if (!go || state_->deadEnemies.count(go)) {
                // Bit i stands for entry i of allEnemies, and an entry already destroyed counts as
                // dead. Entries from 64 on have no bit, since shifting a 64-bit value that far is
                // undefined.
                if (i < 64) r.deadMask |= uint64_t{1} << i;
                continue;
            }
            auto* e = go->GetComponent<EnemyBase>();
            if (!e) continue;
            const engine::Vector3 to = EnemyAimPoint(e) - r.heroPosition;
            r.nearestEnemy = std::min(r.nearestEnemy, to.Magnitude());
            // The ray tests the wall layer alone and ends at the target, so no hit means a free
            // straight line from the hero's centre.
            if (!engine::Physics::Raycast(r.heroPosition, to.Normalized(), to.Magnitude(), 1 << kLayerWall,
                                          engine::QueryTriggerInteraction::Ignore))
                ++r.enemiesInSight;
        }
        const LevelTargets targets = ScanTargets(state_->targets, level);
        for (const engine::Vector3& p : ExtraTargetsOf(targets)) {
            const engine::Vector3 to = p - r.heroPosition;
            ++r.enemiesLeft;
            r.nearestEnemy = std::min(r.nearestEnemy, to.Magnitude());
            if (!engine::Physics::Raycast(r.heroPosition, to.Normalized(), to.Magnitude(), 1 << kLayerWall,
                                          engine::QueryTriggerInteraction::Ignore))
                ++r.enemiesInSight;
        }
        // Coins taken count as kills and mark the state after the enemies' bits.
        int bit = static_cast<int>(level->allEnemies.size());
        // Coin bits follow the enemy bits: with 3 enemies, the second coin is bit 4. The bit moves
        // on for coins not taken as well, so a coin keeps its bit whatever happens to the others.
        for (const auto& [coin, active] : targets.coins) {
            if (coin->IsCollected()) {
                ++r.kills;
                if (bit < 64) r.deadMask |= uint64_t{1} << bit;
            }
            ++bit;
        }
    }
    return r;
}

LaunchResult GameSession::Launch(const AutoLaunch& launch) {
    // The game runs on during the wait, so the hero may die or the level may end before the
    // gesture. The observation that follows returns such an outcome without a launch.
    if (launch.wait > 0) engine_->RunFrames(launch.wait);
    LaunchResult now = Observe();
    if (now.outcome != Outcome::Settled) return now;
    // Not being ready within kSettleFrames ends the launch as TimedOut, with the observation made
    // before that wait.
    if (!Ready() && !WaitReady(kSettleFrames)) {
        now.outcome = Outcome::TimedOut;
        return now;
    }
    Hero* hero = Hero::Instance();
    if (TutorialAwaitsPress()) {
        // No drag is made here because the tutorial sets the direction. `launch.angle` has no
        // effect on this branch.
        engine::Input::PointerDown(0, kPressPoint);
        engine_->RunFrames(kHoldFrames);
        engine::Input::PointerUp(0, kPressPoint);
        bool launched = false;
        // The hero may need a few frames to react to the release. If he has not moved after four,
        // the gesture counts as failed unless the outcome has been decided meanwhile.
        for (int i = 0; i < 4 && !launched; ++i) {
            engine_->RunFrames(1);
            launched = hero->isMoving;
        }
        if (!launched) {
            now = Observe();
            if (now.outcome == Outcome::Settled) now.outcome = Outcome::NoLaunch;
            return now;
        }
        // Until the tutorial asks for its next press or hands control over.
        for (int i = 0; i < kSettleFrames && CurrentOutcome() == Outcome::Settled; ++i) {
            // One ready frame is enough here, unlike the two asked for after a normal launch.
            if (Ready()) break;
            engine_->RunFrames(1);
        }
        return Observe();
    }
    // The angle is in degrees, counter-clockwise from the positive x axis. At 0 the drag runs from
    // (270, 420) to (390, 420), and at 90 it runs along the positive y axis.
    const float a = launch.angle * engine::Mathf::Deg2Rad;
    const engine::Vector2 dir{std::cos(a), std::sin(a)};
    engine::Input::PointerDown(0, kPressPoint);
    engine_->RunFrames(1);
    // The press did not start aiming. With tracing on, the UI objects under the point are listed,
    // as one of them may have taken it.
    if (!hero->isSelectingDirection) {
        if (std::getenv("KORVANE_AUTOPLAY_TRACE"))
            if (engine::UISystem* ui = engine::UISystem::Current())
                for (engine::GameObject* g : ui->RaycastAll(kPressPoint))
                    std::fprintf(stderr, "[autoplay] the press lands on UI '%s'\n", g->name.c_str());
        // The pointer is released even on this failure, so the next gesture does not begin with a
        // finger still down.
        engine::Input::PointerUp(0, kPressPoint);
        engine_->RunFrames(1);
        now = Observe();
        if (now.outcome == Outcome::Settled) now.outcome = Outcome::NoLaunch;
        return now;
    }
    engine_->RunFrames(kHoldFrames);
    // Several moves along the drag: each one blends the aim further toward the drag direction.
    for (int k = 0; k < 4; ++k) {
        // The distances are 120, 121, 122 and 123 pixels, so the pointer really moves in each of
        // the four frames while the direction stays the same. The release below happens at the
        // last of these points.
        engine::Input::PointerMove(0, kPressPoint + dir * (kDragPixels + static_cast<float>(k)));
        engine_->RunFrames(1);
    }
    engine::Input::PointerUp(0, kPressPoint + dir * (kDragPixels + 3.f));
    bool launched = false;
    for (int i = 0; i < 4 && !launched; ++i) {
        engine_->RunFrames(1);
        // A decided outcome also counts as launched: the hero can die within these first frames
        // and be at rest again when checked.
        launched = hero->isMoving || CurrentOutcome() != Outcome::Settled;
    }
    if (!launched) {
        now = Observe();
        if (now.outcome == Outcome::Settled) now.outcome = Outcome::NoLaunch;
        return now;
    }
    // Only the outcome is watched frame by frame; the full observation is taken at the end.
    Level* level = LevelManager::Instance() ? LevelManager::Instance()->CurrentLevel() : nullptr;
    int stable = 0;
    for (int i = 0; i < kSettleFrames; ++i) {
        // The outcome is tested before readiness, so a death or a victory ends the loop in the
        // frame it appears.
        if (CurrentOutcome() != Outcome::Settled) return Observe();
        // Two ready frames end the launch, except when a victory is on its way. The loop then runs
        // on until the state changes, or the winning launch would be reported as merely Settled.
        stable = Ready() ? stable + 1 : 0;
        // A climb has no level: settling is the end of the launch there.
        if (stable >= 2 && (!level || !AwaitsVictory(state_->targets, level))) return Observe();
        engine_->RunFrames(1);
    }
    // A kill's victory is declared a moment after the landing.
    now = Observe();
    // The frames ran out. An outcome decided in the last frame is kept; everything else becomes
    // TimedOut.
    if (now.outcome == Outcome::Settled) now.outcome = Outcome::TimedOut;
    return now;
}

void AddDistinctAngle(std::vector<float>& angles, float deg) {
    // Brings the angle into 0 to 360, so -4 becomes 356. Adding one turn is enough for inputs down
    // to -360.
    deg = std::fmod(deg + 360.f, 360.f);
    for (float a : angles) {
        const float d = std::fabs(a - deg);
        // The distance is taken around the circle: 359.5 and 0.2 differ by 359.3, or by 0.7 the
        // other way, and count as the same. The angle listed first stays, so callers add the more
        // promising ones first.
        if (std::min(d, 360.f - d) < 1.f) return;
    }
    angles.push_back(deg);
}

std::vector<float> GameSession::CandidateAngles() const {
    std::vector<float> angles;
    auto add = [&](float deg) { AddDistinctAngle(angles, deg); };
    // Any gesture makes the tutorial's launch: one candidate is enough.
    if (TutorialAwaitsPress()) return {45.f};
    Hero* hero = Hero::Instance();
    Level* level = LevelManager::Instance() ? LevelManager::Instance()->CurrentLevel() : nullptr;
    if (hero && level) {
        const engine::Vector3 c = hero->Center();
        for (const auto& ref : level->allEnemies) {
            engine::GameObject* go = ref.Get();
            if (!go || state_->deadEnemies.count(go)) continue;
            auto* e = go->GetComponent<EnemyBase>();
            if (!e) continue;
            const engine::Vector3 d = EnemyAimPoint(e) - c;
            const float deg = std::atan2(d.y, d.x) * engine::Mathf::Rad2Deg;
            // The direct line comes first, then 4 degrees to either side, which may pass an edge
            // that blocks it.
            for (float off : {0.f, -4.f, 4.f}) add(deg + off);
        }
        // Level mechanisms worth reaching: portals, and buttons not pressed yet.
        auto aimAt = [&](const engine::Vector3& p) {
            const engine::Vector3 d = p - c;
            // A target within 0.1 units of the hero (0.01 squared) gives no useful direction.
            if (d.SqrMagnitude() > 0.01f) add(std::atan2(d.y, d.x) * engine::Mathf::Rad2Deg);
        };
        for (Korvane::Blocks::Portal* p : level->GetComponentsInChildren<Korvane::Blocks::Portal>())
            aimAt(p->transform()->Position());
        // The girl and the coins left, and a little to either side.
        for (const engine::Vector3& p : ExtraTargets()) {
            const engine::Vector3 d = p - c;
            if (d.SqrMagnitude() <= 0.01f) continue;
            const float deg = std::atan2(d.y, d.x) * engine::Mathf::Rad2Deg;
            for (float off : {0.f, -4.f, 4.f}) add(deg + off);
        }
        for (Korvane::Blocks::Button* b : level->GetComponentsInChildren<Korvane::Blocks::Button>())
            if (!b->HasBeenActivated()) aimAt(b->transform()->Position());
    }
    // A coarse fan around the full circle, for ways that do not lead straight at a target. In a
    // climb, which has no level, these 24 angles are the whole list. Those within 1 degree of an
    // earlier angle are dropped.
    for (int i = 0; i < 24; ++i) add(static_cast<float>(i) * 15.f);
    return angles;
}

bool GameSession::HasTimedHazards() const {
    Level* level = LevelManager::Instance() ? LevelManager::Instance()->CurrentLevel() : nullptr;
    // A climb has no level, so the search does not try waits there.
    if (!level) return false;
    // Bosses attack in timed phases: waiting one out is a move too.
    return level->GetComponentInChildren<Korvane::Blocks::Laser>() ||
           level->GetComponentInChildren<Korvane::Blocks::DartLauncher>() ||
           level->GetComponentInChildren<Korvane::Blocks::RotatableBlock>() ||
           level->GetComponentInChildren<Korvane::Characters::Enemies::Gorlax>() ||
           level->GetComponentInChildren<Korvane::Characters::Enemies::Brundar>() ||
           level->GetComponentInChildren<Korvane::Characters::Enemies::NinjaBoss1>() ||
           level->GetComponentInChildren<Korvane::Characters::Enemies::Voltane>() ||
           level->GetComponentInChildren<Korvane::Characters::Enemies::TuskarRunner>();
}

// ---------------------------------------------------------------- replays

namespace {

PlayResult PlayHere(int levelIndex, const LevelSolution& solution) {
    PlayResult result;
    GameSession session(static_cast<uint32_t>(solution.seed));
    if (!session.Start(levelIndex, result.reason)) return result;
    for (const AutoLaunch& l : solution.launches) {
        const LaunchResult r = session.Launch(l);
        // Launch count, outcome and coins are stored before any of the returns below, so a failed
        // play also tells how far it came. A win ends the replay even if launches are left in the
        // list.
        ++result.launches;
        result.outcome = r.outcome;
        std::tie(result.coinsTaken, result.coinsTotal) = session.Coins();
        if (r.outcome == Outcome::Won) {
            result.gameSeconds = session.GameSecondsSinceStart();
            return result;
        }
        if (r.outcome != Outcome::Settled) {
            result.reason =
                std::string(OutcomeName(r.outcome)) + " at launch " + std::to_string(result.launches);
            return result;
        }
    }
    // The list ran out with the last launch settled, so the reason names the enemies left, a
    // number that includes girls and coins still to be reached.
    result.reason = "all " + std::to_string(result.launches) + " launches made, " +
                    std::to_string(session.Observe().enemiesLeft) + " enemies left";
    return result;
}

}  // namespace

namespace {

// Counters shared by every process of one search.
struct SearchShared {
    // Steps begun so far. Searcher compares it with maxNodes before it starts another.
    std::atomic<int> nodes{0};
    std::atomic<int> bestKills{0};
    // States already searched: the enemies dead and where the hero rests (to a quarter unit).
    // Another path to the same state is not searched again.
    static constexpr size_t kSeenSlots = 1 << 16;
    // 0 marks a free slot. A state whose key comes out as 0 is therefore stored as 1.
    std::atomic<uint64_t> seen[kSeenSlots];

    // True when the state was new (and is now recorded).
    bool MarkSeen(uint64_t deadMask, const engine::Vector3& hero) {
        // Rounds to quarter units and keeps 20 bits: 2.6 becomes 10 and 2.7 becomes 11. The mask
        // turns a negative number into a plain bit pattern, so -0.5 (-2) becomes 1048574 and x
        // does not spill outside its field.
        const auto q = [](float v) {
            return static_cast<uint64_t>(static_cast<int64_t>(std::lround(v * 4.f)) & 0xFFFFF);
        };
        // The multiplication binds tighter than the xor: the mask is scattered over 64 bits first,
        // then x and y are mixed in. The z coordinate is not part of the key.
        uint64_t key = deadMask * 0x9E3779B97F4A7C15ull ^ (q(hero.x) << 20 | q(hero.y));
        key = key ? key : 1;
        for (size_t i = 0; i < 64; ++i) {
            std::atomic<uint64_t>& slot = seen[(key + i * 0x9E37u) % kSeenSlots];
            // Set anew in each round because a failed exchange writes the slot's content into it.
            // The comparison with `key` below reads that content, so an equal state recorded by
            // another process at the same moment is recognised too.
            uint64_t expected = 0;
            if (slot.compare_exchange_strong(expected, key)) return true;
            if (expected == key) return false;
        }
        return true;  // a full neighbourhood: search it anyway
    }
};

struct Candidate {
    AutoLaunch launch;
    LaunchResult result;
};

std::string EncodeResult(const LaunchResult& r) {
    // A single line of numbers, in the order DecodeResult reads them. The stream's default
    // precision rounds positions and distances to six significant digits.
    std::ostringstream o;
    o << static_cast<int>(r.outcome) << ' ' << r.kills << ' ' << r.enemiesLeft << ' ' << r.heroPosition.x
      << ' ' << r.heroPosition.y << ' ' << r.heroPosition.z << ' ' << r.nearestEnemy << ' '
      << r.enemiesInSight << ' ' << r.deadMask;
    return o.str();
}

std::optional<LaunchResult> DecodeResult(const std::string& s) {
    std::istringstream in(s);
    int outcome = 0;
    LaunchResult r;
    // Empty or cut-off text gives nullopt, which is how a copy that ended without an answer shows
    // up.
    if (!(in >> outcome >> r.kills >> r.enemiesLeft >> r.heroPosition.x >> r.heroPosition.y >>
          r.heroPosition.z >> r.nearestEnemy >> r.enemiesInSight >> r.deadMask))
        return std::nullopt;
    r.outcome = static_cast<Outcome>(outcome);
    return r;
}

std::string EncodeLaunches(const std::optional<std::vector<AutoLaunch>>& launches) {
    if (!launches) return "none";
    std::ostringstream o;
    // Nine significant digits bring a float back exactly, so the replay uses the same angle as the
    // search. Two launches read like "found 2 45 0 130.5 60".
    o << std::setprecision(9) << "found " << launches->size();
    for (const AutoLaunch& l : *launches) o << ' ' << l.angle << ' ' << l.wait;
    return o.str();
}

std::optional<std::vector<AutoLaunch>> DecodeLaunches(const std::string& s) {
    std::istringstream in(s);
    std::string word;
    size_t n = 0;
    // "none" and damaged text both give nullopt. SearchLevel uses this to tell a solution from its
    // other answers.
    if (!(in >> word) || word != "found" || !(in >> n)) return std::nullopt;
    std::vector<AutoLaunch> out(n);
    for (AutoLaunch& l : out)
        if (!(in >> l.angle >> l.wait)) return std::nullopt;
    return out;
}

std::string EncodeCandidates(const std::vector<Candidate>& candidates) {
    std::ostringstream o;
    // One candidate per line after the header, since DecodeCandidates hands the rest of a line to
    // DecodeResult.
    o << std::setprecision(9) << "candidates " << candidates.size();
    for (const Candidate& c : candidates)
        o << '\n' << c.launch.angle << ' ' << c.launch.wait << ' ' << EncodeResult(c.result);
    return o.str();
}

std::optional<std::vector<Candidate>> DecodeCandidates(const std::string& s) {
    std::istringstream in(s);
    std::string word;
    size_t n = 0;
    if (!(in >> word) || word != "candidates" || !(in >> n)) return std::nullopt;
    std::vector<Candidate> out(n);
    for (Candidate& c : out) {
        std::string line;
        in >> c.launch.angle >> c.launch.wait;
        // One damaged line rejects the whole list, so the search does not decide on half a set of
        // candidates.
        if (!in || !std::getline(in, line)) return std::nullopt;
        auto r = DecodeResult(line);
        if (!r) return std::nullopt;
        c.result = *r;
    }
    return out;
}

// The search's tree lives in the process that holds the session at the search's start, which
// never plays. Each step runs in a copy of it that replays the step's launches (the game is
// deterministic) and plays every candidate in a copy of its own, so no process is more than
// two copies away from the start: a fork copies a shallow process, never a chain of copies.
class Searcher {
public:
    Searcher(const SearchLimits& limits, SearchShared* shared)
        : limits_(limits),
          shared_(shared),
          deadline_(std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(limits.wallSeconds))) {
        // hardware_concurrency() may return 0 when the number is unknown; at least one worker is
        // needed, or Evaluate would have no slot to play in.
        workers_ = limits.workers > 0 ? limits.workers
                                      : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }

    // From the ready state that `path` leads to from the session's present state.
    std::optional<std::vector<AutoLaunch>> SearchFrom(GameSession& session, std::vector<AutoLaunch>& path,
                                                      std::vector<engine::Vector3>& visited, int kills) {
        // The launch limit and the budget end a branch before it costs a replay. The deadline was
        // fixed in the constructor, so the whole recursion shares one time budget.
        if (static_cast<int>(path.size()) >= limits_.maxLaunches || OutOfBudget()) return std::nullopt;
        shared_->nodes.fetch_add(1);

        std::optional<std::vector<Candidate>> expanded =
            DecodeCandidates(engine::RunIsolated([&]() -> std::string {
                // The replay advances the copy's game, while the session in this process stays at
                // the start. That is why the full path is replayed at each depth. Anything but
                // Settled on the way means that the path no longer leads where it did.
                for (const AutoLaunch& l : path)
                    if (session.Launch(l).outcome != Outcome::Settled) return "diverged";
                // This copy forks one copy per candidate: large pages make each fork cheaper.
                engine::PreferLargePages();
                return EncodeCandidates(Candidates(session));
            }));
        // "diverged" does not decode as a candidate list, and neither does the text of a copy that
        // died. Both make this branch a dead end.
        if (!expanded) {
            if (Trace())
                std::fprintf(stderr, "[autoplay] depth %zu: the replay of the path diverged\n", path.size());
            return std::nullopt;
        }
        const std::vector<Candidate>& candidates = *expanded;

        // A win is looked for before any sorting or filtering, so a winning launch is taken
        // whatever its rank.
        for (const Candidate& c : candidates)
            if (c.result.outcome == Outcome::Won) {
                path.push_back(c.launch);
                return path;
            }
        // Progress only: a kill, or a resting place not seen since the last kill.
        std::vector<Candidate> next;
        for (const Candidate& c : candidates) {
            if (c.result.outcome != Outcome::Settled) continue;
            // Without a new kill, a rest within 0.35 units of an earlier one on this path would go
            // round in circles. A launch with more kills passes even if it lands on an old spot.
            if (c.result.kills <= kills && Near(visited, c.result.heroPosition, 0.35f)) continue;
            bool duplicate = false;
            // Launches that end with the same kills less than 0.2 units apart lead on alike, so
            // the first of them stands for the others.
            for (const Candidate& n : next)
                duplicate = duplicate ||
                            (n.result.kills == c.result.kills &&
                             engine::Vector3::Distance(n.result.heroPosition, c.result.heroPosition) < 0.2f);
            if (!duplicate) next.push_back(c);
        }
        // More kills come first, then a target in sight, then the shorter distance: 2 kills with
        // nothing in sight beat 1 kill with a clear line. Being stable, the sort leaves ties in
        // candidate order, which keeps the search repeatable.
        std::stable_sort(next.begin(), next.end(), [](const Candidate& a, const Candidate& b) {
            if (a.result.kills != b.result.kills) return a.result.kills > b.result.kills;
            if ((a.result.enemiesInSight > 0) != (b.result.enemiesInSight > 0))
                return a.result.enemiesInSight > 0;
            return a.result.nearestEnemy < b.result.nearestEnemy;
        });
        if (!next.empty()) {
            int best = shared_->bestKills.load();
            // Raises the shared maximum without a lock. A failed exchange reloads `best`, so the
            // loop ends when the value is written or a higher one is already there.
            while (next.front().result.kills > best &&
                   !shared_->bestKills.compare_exchange_weak(best, next.front().result.kills)) {
            }
        }
        if (Trace()) {
            std::fprintf(stderr, "[autoplay] depth %zu: %zu candidates, %zu with progress:", path.size(),
                         candidates.size(), next.size());
            for (const Candidate& c : next)
                std::fprintf(stderr, " %.0f(k%d s%d d%.1f)", c.launch.angle, c.result.kills,
                             c.result.enemiesInSight, c.result.nearestEnemy);
            std::fprintf(stderr, "\n");
        }
        int tried = 0;
        for (size_t i = 0; i < next.size() && tried < limits_.branching && !OutOfBudget(); ++i) {
            const Candidate& c = next[i];
            // A state already searched does not use up a place in the branching limit, because
            // `tried` counts after this test. With a limit of 3 and two known states at the front,
            // entries 3 to 5 can still be searched.
            if (!shared_->MarkSeen(c.result.deadMask, c.result.heroPosition)) continue;
            ++tried;
            // Path and visited list grow and shrink together, so the next sibling starts from the
            // same state. After a success they are left as they are, since the result has already
            // been copied out.
            path.push_back(c.launch);
            visited.push_back(c.result.heroPosition);
            if (auto found = SearchFrom(session, path, visited, c.result.kills)) return found;
            path.pop_back();
            visited.pop_back();
        }
        return std::nullopt;
    }

private:
    static bool Trace() {
        // The environment is read on first use and the answer kept.
        static const bool on = std::getenv("KORVANE_AUTOPLAY_TRACE") != nullptr;
        return on;
    }

    static bool Near(const std::vector<engine::Vector3>& points, const engine::Vector3& p, float d) {
        return std::any_of(points.begin(), points.end(),
                           [&](const engine::Vector3& q) { return engine::Vector3::Distance(p, q) < d; });
    }

    bool OutOfBudget() const {
        // Asked between steps, so a step already begun plays all its candidates and may run past
        // the deadline.
        return shared_->nodes.load() >= limits_.maxNodes || std::chrono::steady_clock::now() > deadline_;
    }

    // Every candidate from the session's ready state, played.
    std::vector<Candidate> Candidates(GameSession& session) {
        std::vector<Candidate> candidates;
        for (float angle : session.CandidateAngles()) candidates.push_back({{angle, 0}, {}});
        // All launches without a wait are played first. The costlier ones with waits follow only
        // if none of these won.
        Evaluate(session, candidates);
        // A way closed now may open later: deadly launches are tried again after waits.
        const bool won = std::any_of(candidates.begin(), candidates.end(),
                                     [](const Candidate& c) { return c.result.outcome == Outcome::Won; });
        if (!won && session.HasTimedHazards()) {
            std::vector<Candidate> waited;
            // Each deadly angle is tried with the six waits: 5 deaths add 30 candidates. Launches
            // that settled are not repeated, as they already give a state to search from.
            for (const Candidate& c : candidates)
                if (c.result.outcome == Outcome::Died)
                    for (int w : kHazardWaits) waited.push_back({{c.launch.angle, w}, {}});
            Evaluate(session, waited);
            candidates.insert(candidates.end(), waited.begin(), waited.end());
        }
        return candidates;
    }

    // Each candidate played by its own copy of this process, up to `workers_` at a time; a new
    // one starts as soon as any running copy is done.
    void Evaluate(GameSession& session, std::vector<Candidate>& candidates) {
        std::vector<engine::ChildProcess> running(static_cast<size_t>(workers_));
        // The candidate index each slot is playing. Copies finish in any order, so the result has
        // to find its way back through this.
        std::vector<size_t> playing(running.size());
        size_t next = 0;
        for (;;) {
            for (size_t slot = 0; slot < running.size() && next < candidates.size(); ++slot) {
                if (running[slot].Started()) continue;
                const AutoLaunch launch = candidates[next].launch;
                // Set before the copy starts, so a copy that cannot be started or gives no
                // readable answer leaves a failed candidate, which the search then drops.
                candidates[next].result.outcome = Outcome::Failed;
                // The launch is captured by value, and it is played in the copy. This process's
                // session does not move, so the next copy starts from the same state.
                running[slot] = engine::ChildProcess::Start(
                    [&session, launch] { return EncodeResult(session.Launch(launch)); });
                playing[slot] = next++;
            }
            // The size of `running` as the answer means that no copy is running. The work is done
            // if no candidate is left; otherwise the loop goes on with the remaining ones.
            const size_t slot = engine::ChildProcess::WaitAny(running);
            if (slot == running.size()) {
                if (next >= candidates.size()) return;
                continue;  // a copy could not be started: it counts as failed
            }
            // The slot is filled again in the next round, which relies on Collect() leaving it no
            // longer started.
            if (auto r = DecodeResult(running[slot].Collect())) candidates[playing[slot]].result = *r;
        }
    }

    SearchLimits limits_;
    SearchShared* shared_;
    std::chrono::steady_clock::time_point deadline_;
    int workers_ = 1;
};

std::string EncodePlay(const PlayResult& r) {
    std::ostringstream o;
    // The reason goes last because it contains spaces: DecodePlay reads the numbers first and
    // takes the rest of the line as text.
    o << std::setprecision(9) << static_cast<int>(r.outcome) << ' ' << r.launches << ' ' << r.gameSeconds
      << ' ' << r.coinsTaken << ' ' << r.coinsTotal << ' ' << r.reason;
    return o.str();
}

PlayResult DecodePlay(const std::string& s) {
    PlayResult r;
    std::istringstream in(s);
    int outcome = 0;
    if (!(in >> outcome >> r.launches >> r.gameSeconds >> r.coinsTaken >> r.coinsTotal)) {
        r.reason = "the replay process ended without an answer";
        return r;
    }
    r.outcome = static_cast<Outcome>(outcome);
    // Skipping white space removes the separator. After a win the reason is empty and stays so.
    std::getline(in >> std::ws, r.reason);
    return r;
}

}  // namespace

PlayResult PlaySolution(int levelIndex, const LevelSolution& solution) {
    // The replay runs in a process of its own, so the engine, the singletons and the preferences
    // of one play do not carry over into this process or the next level.
    return DecodePlay(engine::RunIsolated([&] { return EncodePlay(PlayHere(levelIndex, solution)); }));
}

std::optional<std::vector<AutoLaunch>> SearchFromHere(GameSession& session, const SearchLimits& limits,
                                                      SearchStats* stats) {
    engine::SharedObject<SearchShared> shared;
    if (!shared) return std::nullopt;
    Searcher searcher(limits, shared.Get());
    engine::PreferLargePages();  // every step's copy is forked from here
    std::vector<AutoLaunch> path;
    const LaunchResult start = session.Observe();
    // The start counts as seen and visited, so a launch that brings the hero back there without a
    // kill is not searched.
    shared->MarkSeen(start.deadMask, start.heroPosition);
    std::vector<engine::Vector3> visited{start.heroPosition};
    auto found = searcher.SearchFrom(session, path, visited, session.Observe().kills);
    // Filled in after a success as well as a failure; callers that do not need the numbers pass
    // null.
    if (stats) {
        stats->steps = shared->nodes.load();
        stats->bestKills = shared->bestKills.load();
    }
    return found;
}

std::optional<LevelSolution> SearchLevel(int levelIndex, const std::string& levelName, uint32_t seed,
                                         const SearchLimits& limits, std::string& reason) {
    // The answer takes one of three forms, told apart by the first word: "error" with a message,
    // "found" with the launches, or "stats" with steps and best kills. A process that died gives
    // none of them.
    const std::string answer = engine::RunIsolated([&]() -> std::string {
        GameSession session(seed);
        std::string error;
        if (!session.Start(levelIndex, error)) return "error " + error;
        SearchStats stats;
        auto found = SearchFromHere(session, limits, &stats);
        if (found) return EncodeLaunches(found);
        return "stats " + std::to_string(stats.steps) + " " + std::to_string(stats.bestKills);
    });
    // rfind with position 0 tests for a prefix, and 6 is the length of "error " including the
    // space.
    if (answer.rfind("error ", 0) == 0) {
        reason = answer.substr(6);
        return std::nullopt;
    }
    // The seed is stored with the launches, because the list is played back in a session started
    // with that seed.
    if (auto launches = DecodeLaunches(answer)) {
        LevelSolution s;
        s.level = levelName;
        s.seed = static_cast<int>(seed);
        s.launches = std::move(*launches);
        return s;
    }
    std::istringstream in(answer);
    std::string word;
    SearchStats stats;
    if (!(in >> word >> stats.steps >> stats.bestKills) || word != "stats") {
        reason = "the search process died";
        return std::nullopt;
    }
    reason = "no winning launches found (" + std::to_string(stats.steps) + " steps searched, at best " +
             std::to_string(stats.bestKills) + " enemies killed)";
    return std::nullopt;
}

// ---------------------------------------------------------------- solutions and the command

std::vector<std::string> LevelNames(std::string* error) {
    std::string err;
    auto config =
        engine::Resources::LoadConfig<Korvane::Managers::LevelOrderConfig>("config/LevelOrderConfig", &err);
    std::vector<std::string> names;
    // An empty result is the sign of failure for callers. `error` may be null, so it is tested
    // before being written, here and for an empty order.
    if (!config) {
        if (error) *error = err;
        return names;
    }
    for (const auto& info : config->levelSequence) names.push_back(info.prefabName);
    if (names.empty() && error) *error = "the level order is empty";
    return names;
}

std::optional<LevelSolution> LoadSolution(const std::string& levelName, std::string* error) {
    auto s = engine::Resources::LoadConfig<LevelSolution>("solutions/" + levelName, error);
    if (!s) return std::nullopt;
    return *s;
}

bool SaveSolution(const LevelSolution& solution, const std::string& dir, std::string& error) {
    // The ordered type keeps the keys in the sequence written here, so saving the same solution
    // again gives the same text.
    nlohmann::ordered_json launches = nlohmann::ordered_json::array();
    for (const AutoLaunch& l : solution.launches) launches.push_back({{"angle", l.angle}, {"wait", l.wait}});
    nlohmann::ordered_json doc = {
        {"config", "LevelSolution"},
        {"fields", {{"level", solution.level}, {"seed", solution.seed}, {"launches", launches}}}};
    std::error_code ec;
    // A failure here is not tested on its own: without the directory the file cannot be opened,
    // and the flush below reports it.
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = std::filesystem::path(dir) / (solution.level + ".json");
    // Written beside the target and renamed at the end, so a failed write leaves an earlier
    // solution intact and no half-written file under the final name.
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << doc.dump(1) << '\n';
        // The flush brings out errors still held back in the buffer. The inner block closes the
        // file before it is renamed.
        if (!out.flush()) {
            error = "cannot write " + temp.string();
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        error = "cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

int RunAutoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err) {
    std::string error;
    const std::vector<std::string> names = LevelNames(&error);
    if (names.empty()) {
        err << "korvane: --autoplay: " << error << '\n';
        return 2;
    }
    const int count = static_cast<int>(names.size());
    // Level numbers count from 1 here and become indices in the loop. A lastLevel of 0 or less
    // means up to the last level.
    const int first = options.firstLevel, last = options.lastLevel > 0 ? options.lastLevel : count;
    // A bad range or a missing level order returns 2. From here on the result is 0, or 1 if at
    // least one level failed.
    if (first < 1 || last > count || first > last) {
        err << "korvane: --levels: the levels are 1-" << count << ", got " << first << "-" << last << '\n';
        return 2;
    }
    int failures = 0;
    for (int number = first; number <= last; ++number) {
        const int index = number - 1;
        const std::string& name = names[static_cast<size_t>(index)];
        std::optional<LevelSolution> solution;
        std::string reason;
        if (options.replay) {
            solution = LoadSolution(name, &reason);
            // LoadSolution put its message into `reason`; the prefix makes it readable in the NOT
            // WON line.
            if (!solution) reason = "no stored solution: " + reason;
        } else {
            solution = SearchLevel(index, name, options.seed, options.limits, reason);
        }
        PlayResult played;
        if (solution) {
            // The proof: the launch list replayed from a fresh start.
            const LevelSolution s = *solution;
            played = PlaySolution(index, s);
            // A list that won in the search but not in this replay counts as not won and is not
            // saved.
            if (played.outcome != Outcome::Won) reason = "replay: " + played.reason;
        }
        std::ostringstream line;
        if (solution && played.outcome == Outcome::Won) {
            line << name << ": won in " << played.launches << (played.launches == 1 ? " launch" : " launches")
                 << " (" << std::fixed << std::setprecision(1) << played.gameSeconds << " s game time)";
            if (played.coinsTotal > 0)
                line << ", " << played.coinsTaken << " of " << played.coinsTotal << " coins taken";
            // Saving waits for the winning replay, and a list that was loaded is not written back.
            if (!options.saveSolutionsDir.empty() && !options.replay) {
                std::string saveError;
                if (!SaveSolution(*solution, options.saveSolutionsDir, saveError)) {
                    err << "korvane: " << saveError << '\n';
                    // A failed save counts as a failure and affects the return value, although the
                    // level's line still says won.
                    ++failures;
                }
            }
        } else {
            line << name << ": NOT WON (" << reason << ")";
            ++failures;
        }
        // std::endl flushes the line at once, so progress shows during a long run.
        out << line.str() << std::endl;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace Korvane::Autoplay

REGISTER_RECORD(Korvane::Autoplay::AutoLaunch) {
    t.Field("angle", &Korvane::Autoplay::AutoLaunch::angle);
    t.Field("wait", &Korvane::Autoplay::AutoLaunch::wait);
}

// The names here are the keys SaveSolution writes under "fields", with "angle" and "wait" above
// for the launches. A name changed in one place must change in the other, or saved files no longer
// match.
REGISTER_RECORD(Korvane::Autoplay::LevelSolution) {
    t.Field("level", &Korvane::Autoplay::LevelSolution::level);
    t.Field("seed", &Korvane::Autoplay::LevelSolution::seed);
    t.Field("launches", &Korvane::Autoplay::LevelSolution::launches);
}

REGISTER_CONFIG(Korvane::Autoplay::LevelSolution);
