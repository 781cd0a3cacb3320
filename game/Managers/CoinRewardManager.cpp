/*
 * Counts the coins picked up during a level and pays them out when the level is won.
 * StartCoinSession opens the count and each pickup adds to it. The pickup that completes the total
 * triggers the victory, and the resulting state event leads back into CommitPendingCoins, which
 * pays and closes the session.
 */
#include "game/Managers/CoinRewardManager.h"

#include <algorithm>
#include <string>

#include "engine/core/TypeRegistry.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Panels/HomePanel.h"

namespace Korvane::Managers {

void CoinRewardManager::Awake() {
    MonoSingleton::Awake();
    // Removing first keeps a single subscription if this handler was already added.
    GameStateManager::OnGameStateChanged.Remove(this, &CoinRewardManager::OnGameStateChanged);
    GameStateManager::OnGameStateChanged.Add(this, &CoinRewardManager::OnGameStateChanged);
}

void CoinRewardManager::OnDestroy() {
    MonoSingleton::OnDestroy();
    GameStateManager::OnGameStateChanged.Remove(this, &CoinRewardManager::OnGameStateChanged);
}

void CoinRewardManager::ShowCount() {
    if (!cachedHomePanel) cachedHomePanel = HomePanel::Instance();
    if (HomePanel* home = cachedHomePanel.Get()) home->SetLevelName("Coin:" + std::to_string(pendingCoins));
}

void CoinRewardManager::StartCoinSession(int totalCoins) {
    sessionActive = true;
    // With each pickup worth 1, totalCoins is also the number of pickups needed. A total of 0
    // never counts as complete.
    coinValuePerPickup = 1;
    pendingCoins = 0;
    totalCoinsInLevel = std::max(totalCoins, 0);
    ShowCount();
    OnCoinSessionUpdated.Invoke(0);
}

void CoinRewardManager::CollectOneCoinPickup() {
    const int value = std::max(coinValuePerPickup, 0);
    if (!sessionActive) {
        CoinManager* wallet = nullptr;
        if (value > 0 && CoinManager::TryGet(wallet)) wallet->AddCoins(value, COLLECT_COIN_REASON);
        return;
    }
    pendingCoins += value;
    if (autoTriggerVictoryOnComplete && IsAllCoinsCollected()) {
        OnAllCoinsCollected.Invoke();
        GameStateManager* gsm = nullptr;
        if (GameStateManager::TryGet(gsm)) {
            gsm->ReportSpecialLevelProgress(100);
            // The victory commits the session at once.
            gsm->TriggerVictory();
        }
    } else {
        ShowCount();
    }
    // After a victory has committed the session this sends 0, because the commit cleared the
    // count.
    OnCoinSessionUpdated.Invoke(pendingCoins);
}

void CoinRewardManager::OnGameStateChanged(GameState state) {
    if (state == GameState::Victory && sessionActive) CommitPendingCoins();
}

void CoinRewardManager::CommitPendingCoins() {
    // The closed session makes a second call do nothing, so the same coins are not paid twice.
    if (!sessionActive) return;
    if (pendingCoins > 0) {
        CoinManager* wallet = nullptr;
        if (autoCommitToTotal && CoinManager::TryGet(wallet))
            wallet->AddCoins(pendingCoins, LEVEL_COMPLETE_REASON);
        // Listeners get the amount before it is cleared, even if autoCommitToTotal is off and the
        // wallet received nothing.
        OnCoinSessionCommitted.Invoke(pendingCoins);
    }
    sessionActive = false;
    pendingCoins = 0;
}

void CoinRewardManager::ResetCoinSession() {
    sessionActive = false;
    pendingCoins = 0;
    totalCoinsInLevel = 0;
    ShowCount();
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::CoinRewardManager) {
    using Korvane::Managers::CoinRewardManager;
    // StartCoinSession overwrites this value with 1, and ResetCoinSession does not restore it.
    t.Field("coinValuePerPickup", &CoinRewardManager::coinValuePerPickup);
    t.Field("autoCommitToTotal", &CoinRewardManager::autoCommitToTotal);
    t.Field("autoTriggerVictoryOnComplete", &CoinRewardManager::autoTriggerVictoryOnComplete);
}
