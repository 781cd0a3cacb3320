/*
 * Decides whether ads are held back, by level number or by foreground play time, and raises an
 * event when the combined answer flips. A remote rule fills four numbers. Update adds wall-clock
 * time to the counter about once a second and stores it about every ten, while going to the
 * background and quitting count and store at once.
 */
#include "game/Managers/AdBlockManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <sstream>

#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"

using engine::Preferences;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;

namespace {
std::function<int64_t()> g_clock;

// The whole trimmed text must be one decimal number: " 12 " gives 12, while an empty field, "12x",
// "+5" or an overflowing value gives 0.
int ParseField(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return 0;
    s = s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : 0;
}
}  // namespace

void AdBlockManager::SetClockForTesting(std::function<int64_t()> clock) {
    g_clock = std::move(clock);
}

int64_t AdBlockManager::NowUnixMs() {
    if (g_clock) return g_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool AdBlockManager::IsLevelBlocked() const {
    if (levelBlockEnabled != 1) return false;
    GameStateManager* gsm = nullptr;
    GameStateManager::TryGet(gsm);
    if (gsm && gsm->IsVerticalModeContextActive()) return false;
    LevelManager* lm = nullptr;
    int levelNumber = 1;
    if (LevelManager::TryGet(lm)) {
        // With CurrentLevelIndex 4 the number is 5 in play but 4 in Victory, so a levelCount of 4
        // still blocks in Victory and no longer blocks in play. With no level manager, level 1 is
        // assumed.
        const bool victory = gsm && gsm->CurrentGameState() == GameStateManager::GameState::Victory;
        levelNumber = victory ? lm->CurrentLevelIndex() : lm->CurrentLevelIndex() + 1;
    }
    return levelCount >= levelNumber;
}

bool AdBlockManager::IsTimeBlocked() const {
    return timeBlockEnabled == 1 &&
           static_cast<double>(accumForegroundSeconds) < static_cast<double>(timeMinutes) * 60.0;
}

void AdBlockManager::ApplyConfig(const std::string& raw) {
    // Cleared first so that fields absent from a short rule end as 0: "1;3" blocks by level up to
    // 3 and leaves the time rule off.
    levelBlockEnabled = levelCount = timeBlockEnabled = timeMinutes = 0;
    if (!raw.empty()) {
        std::stringstream ss(raw);
        std::string part;
        int* fields[] = {&levelBlockEnabled, &levelCount, &timeBlockEnabled, &timeMinutes};
        for (int i = 0; i < 4 && std::getline(ss, part, ';'); ++i) *fields[i] = ParseField(part);
        timeMinutes = std::max(timeMinutes, 0);
    }
    Q_GameFramework::GameDebug::Log("[AdBlockManager] 应用屏蔽配置: '" + raw + "' -> level(" +
                                    std::to_string(levelBlockEnabled) + "," + std::to_string(levelCount) +
                                    ") time(" + std::to_string(timeBlockEnabled) + "," +
                                    std::to_string(timeMinutes) + ")");
    StateCheck();
}

void AdBlockManager::OnSingletonInit() {
    if (!Preferences::HasKey(KEY_FIRST_LAUNCH_TS)) {
        Preferences::SetString(KEY_FIRST_LAUNCH_TS, std::to_string(NowUnixMs()));
        Preferences::Save();
    }
    accumForegroundSeconds = Preferences::GetFloat(KEY_ACCUM_SECONDS, 0.f);
    lastResumeUnixMs = NowUnixMs();
    // Sets the baseline without raising the event; StateCheck reports only later differences from
    // it.
    lastBlockedState = IsAdBlocked();
}

void AdBlockManager::CountElapsed() {
    const int64_t now = NowUnixMs();
    if (!inBackground) {
        // A clock set back adds 0 and a 12-second gap adds 5.
        const double step = std::clamp((now - lastResumeUnixMs) / 1000.0, 0.0, MAX_COUNTED_STEP_SECONDS);
        accumForegroundSeconds += static_cast<float>(step);
    }
    // Moved forward in the background too, so the time spent away is not added after the return.
    lastResumeUnixMs = now;
}

void AdBlockManager::StoreCounter() {
    Preferences::SetFloat(KEY_ACCUM_SECONDS, accumForegroundSeconds);
    Preferences::Save();
}

void AdBlockManager::StateCheck() {
    const bool blocked = IsAdBlocked();
    if (blocked != lastBlockedState) {
        lastBlockedState = blocked;
        OnAdBlockStateChanged.Invoke();
    }
}

void AdBlockManager::Update() {
    const float dt = engine::Time::UnscaledDeltaTime();
    saveTimer += dt;
    if (saveTimer >= SAVE_INTERVAL) {
        saveTimer = 0.f;
        // Stores the total of the last CountElapsed, which can lag by up to about one check
        // interval.
        StoreCounter();
    }
    checkTimer += dt;
    if (checkTimer >= CHECK_INTERVAL) {
        checkTimer = 0.f;
        CountElapsed();
        StateCheck();
    }
}

void AdBlockManager::OnApplicationPause(bool paused) {
    // Pause and focus share this flag, so when both report the same switch the second call does
    // nothing.
    if (paused == inBackground) return;
    CountElapsed();  // counts up to now while still in the foreground
    inBackground = paused;
    if (paused) StoreCounter();
}

void AdBlockManager::OnApplicationFocus(bool focused) {
    OnApplicationPause(!focused);
}

void AdBlockManager::OnApplicationQuit() {
    CountElapsed();
    StoreCounter();
    MonoSingleton::OnApplicationQuit();
}
