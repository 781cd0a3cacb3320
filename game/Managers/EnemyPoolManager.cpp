/*
 * Keeps enemies ready by type, so that spawning seldom has to instantiate. Initialize fills a
 * queue and a set of spares for each configured type; GetEnemy takes from them, activates the
 * enemy and lists it as active under a fresh token. Returning moves it from the active list to the
 * back of its queue, inactive again. Initialize must run before GetEnemy, which without a config
 * or a pool for the type yields nullptr.
 */
#include "game/Managers/EnemyPoolManager.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Template.h"
#include "game/Characters/Enemies/EnemyBase.h"

using Korvane::Characters::Enemies::EnemyBase;
using Q_GameFramework::GameDebug;

namespace Korvane::Managers {

void EnemyPoolManager::OnSingletonInit() {
    // Keeps an existing container, so a repeated call does not leave two parents for pooled
    // enemies.
    if (m_PoolContainer) return;
    engine::GameObject* container = engine::CreateGameObject("EnemyPool", transform());
    m_PoolContainer = container->transform();
}

// Adds one inactive instance to the back of the type's queue. It reports no failure: callers see
// one by the queue not having grown.
void EnemyPoolManager::CreateInstance(EnemyType type, const EnemyConfig& config) {
    if (!config.enemyPrefab) return;
    engine::GameObject* go = engine::Instantiate(config.enemyPrefab, m_PoolContainer.Get());
    if (!go) return;
    go->SetActive(false);
    if (EnemyBase* e = go->GetComponent<EnemyBase>()) e->ReserveRagdoll();
    engine::Animator::PrepareSubtree(go);  // its first clips then play without the heap
    m_Pools[type].emplace_back(go);
}

// Tops the pools up to the config's sizes; instances already queued or spare count, so a second
// call makes only what is lacking.
void EnemyPoolManager::Initialize(std::shared_ptr<VerticalLevelConfig> config,
                                  const std::map<EnemyType, int>& mostAlive) {
    if (!config) return;
    m_Config = config;
    m_ConfigCache.clear();
    // Enemies already out keep their places in the active list, so the room reserved at the end
    // must include them.
    size_t handedOut = m_ActiveEnemies.size();
    for (const EnemyConfig& entry : config->enemyConfigs) {
        if (!entry.enemyPrefab) continue;
        m_ConfigCache[entry.type] = entry;
        auto& queue = m_Pools[entry.type];
        while (static_cast<int>(queue.size()) < entry.initialPoolSize) {
            const size_t before = queue.size();
            CreateInstance(entry.type, entry);
            // Without this exit a template that fails to instantiate would keep the loop going
            // forever.
            if (queue.size() == before) break;  // the template could not be instantiated
        }
        auto& spares = m_Spares[entry.type];
        // With initialPoolSize 5, maxPoolSize 12 and 10 most alive, wanted is min(10, 12) - 5 = 5.
        // With 6 most alive the difference is 1, so the minimum of 3 holds.
        int wanted = kSparesPerType;
        if (auto most = mostAlive.find(entry.type); most != mostAlive.end())
            wanted = std::max(wanted, std::min(most->second, entry.maxPoolSize) - entry.initialPoolSize);
        // Every instance of the type may come back to the queue, and be out at once.
        queue.reserve(static_cast<size_t>(std::max(0, entry.initialPoolSize + wanted)));
        handedOut += static_cast<size_t>(std::max(0, entry.initialPoolSize + wanted));
        while (static_cast<int>(spares.size()) < wanted) {
            const size_t before = queue.size();
            CreateInstance(entry.type, entry);
            if (queue.size() == before) break;
            // CreateInstance appends to the queue, so the new instance is at its back and moves
            // from there to the spares.
            spares.push_back(queue.back());
            queue.pop_back();
        }
    }
    m_ActiveEnemies.reserve(handedOut);
}

engine::GameObject* EnemyPoolManager::GetEnemy(EnemyType type, const engine::Vector3& position,
                                               const engine::Quaternion& rotation, uint64_t* ownerToken) {
    // Zero tells the caller that nothing was handed out; real tokens start at 1.
    if (ownerToken) *ownerToken = 0;
    auto cfg = m_ConfigCache.find(type);
    auto pool = m_Pools.find(type);
    if (pool == m_Pools.end()) {
        if (cfg == m_ConfigCache.end()) {
            GameDebug::LogWarning(std::string("[EnemyPoolManager] 未找到敌人配置: ") + EnemyTypeName(type),
                                  gameObject());
            return nullptr;
        }
        CreateInstance(type, cfg->second);
        // If CreateInstance added nothing, this makes an empty queue, so that pool is a valid
        // iterator for the code below.
        pool = m_Pools.try_emplace(type).first;
    }
    engine::GameObject* enemy = nullptr;
    // Pooled objects may have been destroyed meanwhile; such entries are dropped until a live one
    // turns up. The spares below are searched the same way.
    while (!enemy && !pool->second.empty()) {
        engine::GameObject* front = pool->second.front().Get();
        pool->second.pop_front();
        if (engine::IsAlive(front)) enemy = front;
    }
    if (auto spares = m_Spares.find(type); !enemy && spares != m_Spares.end()) {
        while (!enemy && !spares->second.empty()) {
            engine::GameObject* spare = spares->second.back().Get();
            spares->second.pop_back();
            if (engine::IsAlive(spare)) enemy = spare;
        }
    }
    // Queue and spares are both drained here, so a new instance is at once the queue's front.
    if (!enemy && cfg != m_ConfigCache.end()) {
        CreateInstance(type, cfg->second);
        if (!pool->second.empty()) {
            enemy = pool->second.front().Get();
            pool->second.pop_front();
        }
    }
    if (!enemy) return nullptr;
    // Placed before it is activated, so the enemy never appears at its old pooled position.
    enemy->transform()->SetParent(nullptr, true);
    enemy->transform()->SetPositionAndRotation(position, rotation);
    enemy->SetActive(true);
    const uint64_t token = ++nextOwnerToken_;
    m_ActiveEnemies.push_back({enemy, type, token});
    if (ownerToken) *ownerToken = token;
    if (EnemyBase* e = enemy->GetComponent<EnemyBase>()) e->ResetState();
    return enemy;
}

// Accepts only an enemy on the active list, so returning one twice gives false the second time and
// cannot queue it twice.
bool EnemyPoolManager::TryReturnEnemy(engine::GameObject* enemy) {
    if (!enemy) return false;
    auto it = std::find_if(m_ActiveEnemies.begin(), m_ActiveEnemies.end(),
                           [&](const ActiveEnemy& a) { return a.enemy.Get() == enemy; });
    if (it == m_ActiveEnemies.end()) return false;
    // Copied first, because the erase invalidates the iterator.
    const EnemyType type = it->type;
    m_ActiveEnemies.erase(it);
    enemy->SetActive(false);
    enemy->transform()->SetParent(m_PoolContainer.Get(), true);
    m_Pools[type].emplace_back(enemy);
    return true;
}

// The token guards against late returns. If an enemy went out under 4, came back and went out
// again under 5, a return with 4 changes nothing.
bool EnemyPoolManager::ReturnEnemy(engine::GameObject* enemy, uint64_t ownerToken) {
    auto it = std::find_if(m_ActiveEnemies.begin(), m_ActiveEnemies.end(), [&](const ActiveEnemy& a) {
        return a.enemy.Get() == enemy && a.ownerToken == ownerToken;
    });
    return enemy && it != m_ActiveEnemies.end() && TryReturnEnemy(enemy);
}

void EnemyPoolManager::ReturnAllEnemies() {
    // TryReturnEnemy erases from the active list, so the loop walks a copy. The clear afterwards
    // drops entries whose object is gone.
    const std::vector<ActiveEnemy> copy = m_ActiveEnemies;
    for (const ActiveEnemy& a : copy)
        if (engine::GameObject* go = a.enemy.Get()) TryReturnEnemy(go);
    m_ActiveEnemies.clear();
}

void EnemyPoolManager::NotifyAllEnemiesHeroRevived() {
    // Walks the live list, so NotifyHeroRevived must not hand out or return enemies.
    for (const ActiveEnemy& a : m_ActiveEnemies)
        if (engine::GameObject* go = a.enemy.Get(); go && go->ActiveInHierarchy())
            if (EnemyBase* e = go->GetComponent<EnemyBase>()) e->NotifyHeroRevived();
}

void EnemyPoolManager::ClearPool() {
    // Brings the active enemies into the queues first, so the loops below destroy them too.
    ReturnAllEnemies();
    for (auto& [type, queue] : m_Pools)
        for (auto& ref : queue)
            if (engine::GameObject* go = ref.Get()) engine::Destroy(go);
    for (auto& [type, spares] : m_Spares)
        for (auto& ref : spares)
            if (engine::GameObject* go = ref.Get()) engine::Destroy(go);
    m_Spares.clear();
    m_Pools.clear();
    m_ConfigCache.clear();
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::EnemyPoolManager) {}
