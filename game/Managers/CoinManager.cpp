/*
 * Holds the coin balance and drives the counter that displays it. A change updates currentCoins,
 * is reported, reaches the listeners and only then the text. Gains count up with a punch of the
 * text's scale, while spends and resets show at once. lastDisplayedCoins records the number last
 * put on the counter, so a gain during a running count continues from there instead of jumping.
 */
#include "game/Managers/CoinManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Preferences.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/MySDKManager.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Managers {

namespace {
// "{0:0.#}" of a single-precision number: its first seven significant digits, rounded to one
// decimal with a half going away from zero, no trailing zero (1.25 gives "1.3", 2.05f "2.1").
// Only called with values of at least 0.1.
std::string OneDecimal(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(v));  // "d.dddddde+XX"
    long long mantissa = buf[0] - '0';
    for (int i = 2; i < 8; ++i) mantissa = mantissa * 10 + (buf[i] - '0');
    const int exponent = std::atoi(buf + 9);  // v = mantissa * 10^(exponent - 6)
    long long tenths = mantissa;
    if (exponent >= 5) {
        for (int i = 0; i < exponent - 5; ++i) tenths *= 10;
    } else {
        long long p = 1;
        for (int i = 0; i < 5 - exponent; ++i) p *= 10;
        // Worked through for 123.456: the mantissa is 1234560 and the exponent 2, so p is 1000.
        // The quotient 1234 has remainder 560, which rounds it up to 1235 tenths, printed as
        // "123.5".
        tenths = mantissa / p + (mantissa % p * 2 >= p ? 1 : 0);
    }
    std::string s = std::to_string(tenths / 10);
    if (tenths % 10 != 0) s += "." + std::to_string(tenths % 10);
    return s;
}
}  // namespace

std::string CoinManager::FormatCoins(int value) {
    // Five digits still show in full, so the short form starts with 100000 as "100K".
    if (value <= 99999) return std::to_string(value);
    if (value <= 999999) return OneDecimal(static_cast<float>(value) / 1000.f) + "K";
    if (value <= 999999999) return OneDecimal(static_cast<float>(value) / 1000000.f) + "M";
    return OneDecimal(static_cast<float>(value) / 1000000000.f) + "B";
}

void CoinManager::OnSingletonInit() {
    MonoSingleton::OnSingletonInit();
    InitializeCoinManager();
}

void CoinManager::InitializeCoinManager() {
    currentCoins = engine::Preferences::GetInt(COIN_SAVE_KEY, DEFAULT_COIN_VALUE);
    // Both numbers start equal, so the loaded balance appears without a count-up.
    lastDisplayedCoins = currentCoins;
    OnCoinsChanged.Invoke(currentCoins);
    ShowValue(currentCoins);
}

void CoinManager::TrackRes(const char* change, int amount, std::string_view reason) {
    MySDKManager::Track("res", {{"res_type", "coin"},
                                {"res_change", change},
                                {"res_num", amount},
                                {"res_reason", reason.empty() ? std::string_view("unknown") : reason}});
}

int CoinManager::AddCoins(int amount, std::string_view reason) {
    // Zero or a negative amount returns the balance with no report, event or animation.
    if (amount <= 0) return currentCoins;
    currentCoins += amount;
    TrackRes("add", amount, reason);
    OnCoinsChanged.Invoke(currentCoins);
    PlayCoinIncrementAnimation();
    PunchCounter();
    return currentCoins;
}

bool CoinManager::ReduceCoins(int amount, std::string_view reason) {
    // A negative amount is refused because subtracting it would add coins. Zero passes and is
    // still reported.
    if (amount < 0 || currentCoins < amount) return false;
    currentCoins -= amount;
    // The count must stop before the new balance is shown, or its next frame would overwrite the
    // text with a step towards the old target.
    StopCountUp();
    lastDisplayedCoins = currentCoins;
    TrackRes("reduce", amount, reason);
    OnCoinsChanged.Invoke(currentCoins);
    ShowValue(currentCoins);
    return true;
}

void CoinManager::SaveCoinsToStorage() {
    engine::Preferences::SetInt(COIN_SAVE_KEY, currentCoins);
    engine::Preferences::Save();
}

void CoinManager::ResetCoins() {
    StopCountUp();
    currentCoins = 0;
    lastDisplayedCoins = 0;
    SaveCoinsToStorage();
    OnCoinsChanged.Invoke(0);
    ShowValue(0);
}

void CoinManager::ShowValue(int value) {
    engine::Text* text = coinDisplayText.Get();
    if (!text) {
        GameDebug::LogWarning("[CoinManager] coinDisplayText 未设置，无法显示金币数量", this);
        return;
    }
    text->text = FormatCoins(value);
}

void CoinManager::StopCountUp() {
    if (countUpRoutine.IsRunning()) StopCoroutine(countUpRoutine);
    countUpRoutine = {};
}

void CoinManager::PlayCoinIncrementAnimation() {
    // The count-up starts from lastDisplayedCoins, so stopping a running one loses no progress.
    if (lastDisplayedCoins == currentCoins) return;
    StopCountUp();
    if (!gameObject()->ActiveInHierarchy()) {
        // No frames to count on: show the end value.
        lastDisplayedCoins = currentCoins;
        ShowValue(currentCoins);
        return;
    }
    countUpRoutine = StartCoroutine(CountUp());
}

engine::Routine CoinManager::CountUp() {
    const int start = lastDisplayedCoins;
    const int end = currentCoins;
    float elapsed = 0.f;
    // A duration of 0 or less skips the loop and shows the end value directly.
    while (elapsed < animationDuration) {
        elapsed += engine::Time::DeltaTime();
        const float t = std::clamp(elapsed / animationDuration, 0.f, 1.f);
        const float k = std::clamp(engine::EaseValue(animationCurve, t), 0.f, 1.f);
        // For a gain from 100 to 200, half of the 0.4 seconds gives k = 0.5 under InOutSine, so
        // 150 is shown.
        const int v =
            static_cast<int>(std::nearbyint(static_cast<float>(start) + k * static_cast<float>(end - start)));
        ShowValue(v);
        lastDisplayedCoins = v;
        co_await engine::NextFrame{};
    }
    // A float cannot hold every integer above 16777216, so the exact end value is written after
    // the loop.
    ShowValue(end);
    lastDisplayedCoins = end;
    countUpRoutine = {};
}

void CoinManager::PunchCounter() {
    engine::Text* text = coinDisplayText.Get();
    if (!text) return;
    engine::Transform* tr = text->transform();
    // Each punch sets the scale outright, so an older one still running would fight with the new
    // one; it is killed and the scale put back to 1.
    engine::Tween::KillAll(tr, false);
    tr->SetLocalScale(engine::Vector3(1.f, 1.f, 1.f));
    // Punch: a decaying oscillation around the rest scale (0.2 punch, 10 vibrato, elasticity 1).
    constexpr float kPunch = 0.2f, kDuration = 0.2f, kVibrato = 10.f;
    engine::Ref<engine::Transform> ref(tr);
    // Both lambdas outlive this call, so they share the progress through a shared_ptr. The Ref
    // covers a text destroyed during the punch.
    auto progress = std::make_shared<float>(0.f);
    engine::Tween::To<float>([progress] { return *progress; },
                             [ref, progress](const float& p) {
                                 *progress = p;
                                 engine::Transform* t = ref.Get();
                                 if (!t) return;
                                 // This makes five full waves that fade out linearly. At p = 0.05
                                 // the sine is 1 and the fade 0.95, so the scale is 1.19; at p = 1
                                 // the fade is 0 and the scale is back at 1.
                                 const float wave = std::sin(p * kVibrato * 3.1415927f) * (1.f - p);
                                 const float s = 1.f + kPunch * wave;
                                 t->SetLocalScale(engine::Vector3(s, s, s));
                             },
                             1.f, kDuration)
        .SetEase(engine::Ease::Linear)
        .SetTarget(tr);
}

void CoinManager::OnApplicationPause(bool paused) {
    if (paused) SaveCoinsToStorage();
}

void CoinManager::OnApplicationQuit() {
    MonoSingleton::OnApplicationQuit();
    SaveCoinsToStorage();
}

void CoinManager::OnDestroy() {
    MonoSingleton::OnDestroy();
    // The event is static and outlives this object, so clearing it drops every subscription;
    // listeners must subscribe again for a later wallet.
    OnCoinsChanged.Clear();
}

}  // namespace Korvane::Managers

// The balance is not registered as a field, since InitializeCoinManager reads it from Preferences.
REGISTER_COMPONENT(Korvane::Managers::CoinManager) {
    using C = Korvane::Managers::CoinManager;
    t.Field("coinDisplayText", &C::coinDisplayText);
    t.Field("animationDuration", &C::animationDuration);
}
