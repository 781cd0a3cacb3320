#pragma once

// The coin count of a coin-collection level: pickups are held as pending coins shown in the
// level-name text, paid into the wallet at the victory; a pickup outside a session is paid at once.
#include <utility>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Managers/GameState.h"

class HomePanel;

namespace Korvane::Managers {

class CoinRewardManager : public Korvane::Framework::MonoSingleton<CoinRewardManager> {
public:
    static constexpr const char* LEVEL_COMPLETE_REASON = "InGame_LevelComplete_reward";
    static constexpr const char* COLLECT_COIN_REASON = "InGame_CollectCoin_reward";

    int coinValuePerPickup = 1;
    bool autoCommitToTotal = true;
    bool autoTriggerVictoryOnComplete = true;
    bool sessionActive = false;
    int pendingCoins = 0;
    int totalCoinsInLevel = 0;
    engine::Ref<HomePanel> cachedHomePanel;

    static inline engine::Event<int> OnCoinSessionUpdated;
    static inline engine::Event<int> OnCoinSessionCommitted;
    static inline engine::Event<> OnAllCoinsCollected;

    void StartCoinSession(int totalCoins);
    void CollectOneCoinPickup();
    void CommitPendingCoins();
    void ResetCoinSession();
    int GetPendingCoins() const { return pendingCoins; }
    std::pair<int, int> GetCollectionProgress() const { return {pendingCoins, totalCoinsInLevel}; }
    bool IsAllCoinsCollected() const { return totalCoinsInLevel > 0 && pendingCoins >= totalCoinsInLevel; }
    bool IsSessionActive() const { return sessionActive; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ShowCount();
    void OnGameStateChanged(GameState state);
};

}  // namespace Korvane::Managers
