#pragma once

#include <string>
#include <string_view>

#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/tween/Ease.h"
#include "game/Framework/MonoSingleton.h"

namespace engine {
class Text;
}

namespace Korvane::Managers {

// The coin wallet: balance in memory, stored under "PlayerCoins" on demand, pause and quit;
// every grant and spend is reported as "res" with its reason.
class CoinManager : public Korvane::Framework::MonoSingleton<CoinManager> {
public:
    static constexpr const char* COIN_SAVE_KEY = "PlayerCoins";
    static constexpr int DEFAULT_COIN_VALUE = 0;

    engine::Ref<engine::Text> coinDisplayText;
    float animationDuration = 0.4f;
    engine::Ease animationCurve = engine::Ease::InOutSine;

    // Raised with the new balance after every change and after the load.
    static inline engine::Event<int> OnCoinsChanged;

    int CurrentCoins() const { return currentCoins; }
    // Writes the balance only: no event, no save, no display.
    void SetCurrentCoins(int value) { currentCoins = value; }
    int LastDisplayedCoins() const { return lastDisplayedCoins; }

    int AddCoins(int amount, std::string_view reason);
    bool ReduceCoins(int amount, std::string_view reason);
    bool HasEnoughCoins(int amount) const { return currentCoins >= amount; }
    void ForceSave() { SaveCoinsToStorage(); }
    void SaveCoinsToStorage();
    void ResetCoins();
    void InitializeCoinManager();
    void PlayCoinIncrementAnimation();

    // "99999", "123.5K", "1.5M", "1.2B".
    static std::string FormatCoins(int value);

protected:
    void OnSingletonInit() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void TrackRes(const char* change, int amount, std::string_view reason);
    void ShowValue(int value);
    void StopCountUp();
    void PunchCounter();
    engine::Routine CountUp();

    int currentCoins = 0;
    int lastDisplayedCoins = 0;
    engine::Coroutine countUpRoutine;
};

}  // namespace Korvane::Managers
