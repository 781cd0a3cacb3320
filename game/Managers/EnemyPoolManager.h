#pragma once

// Queues of inactive enemy instances per type for the endless vertical mode.
#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Managers/VerticalLevelConfig.h"

namespace Korvane::Managers {

// A first-in first-out queue on one ring that keeps its room (a deque takes and frees a block
// every few dozen entries as the queue moves along).
template <typename T>
class RingQueue {
public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    T& front() { return items_[head_]; }
    T& back() { return At(count_ - 1); }
    void pop_front() {
        items_[head_] = T();
        head_ = (head_ + 1) % items_.size();
        --count_;
    }
    void pop_back() {
        back() = T();
        --count_;
    }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (count_ == items_.size()) reserve(std::max<size_t>(8, 2 * count_));
        T& slot = At(count_);
        slot = T(std::forward<Args>(args)...);
        ++count_;
        return slot;
    }
    void reserve(size_t n) {
        if (n <= items_.size()) return;
        std::vector<T> grown(n);
        for (size_t i = 0; i < count_; ++i) grown[i] = std::move(At(i));
        items_ = std::move(grown);
        head_ = 0;
    }
    // Front to back.
    class iterator {
    public:
        iterator(RingQueue* q, size_t i) : q_(q), i_(i) {}
        T& operator*() const { return q_->At(i_); }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        RingQueue* q_;
        size_t i_;
    };
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, count_}; }

private:
    T& At(size_t i) { return items_[(head_ + i) % items_.size()]; }
    std::vector<T> items_;
    size_t head_ = 0, count_ = 0;
};

class EnemyPoolManager : public Korvane::Framework::MonoSingleton<EnemyPoolManager> {
public:
    std::map<EnemyType, RingQueue<engine::Ref<engine::GameObject>>> m_Pools;
    // Inactive instances per type beyond the initial pool, made with it and taken by the misses
    // of a drained pool, so that misses instantiate nothing: at least this many, or as many as
    // the most enemies of the type alive at once needs (Initialize's `mostAlive`), within the
    // type's maxPoolSize.
    static constexpr int kSparesPerType = 3;
    std::map<EnemyType, std::vector<engine::Ref<engine::GameObject>>> m_Spares;
    struct ActiveEnemy {
        engine::Ref<engine::GameObject> enemy;
        EnemyType type = EnemyType::None;
        uint64_t ownerToken = 0;  // unique per hand-out
    };
    std::vector<ActiveEnemy> m_ActiveEnemies;
    engine::Ref<engine::Transform> m_PoolContainer;
    std::shared_ptr<VerticalLevelConfig> m_Config;
    std::map<EnemyType, EnemyConfig> m_ConfigCache;

    void Initialize(std::shared_ptr<VerticalLevelConfig> config,
                    const std::map<EnemyType, int>& mostAlive = {});
    // `ownerToken`, when given, receives the hand-out's token.
    engine::GameObject* GetEnemy(EnemyType type, const engine::Vector3& position,
                                 const engine::Quaternion& rotation, uint64_t* ownerToken = nullptr);
    void ReturnEnemy(engine::GameObject* enemy) { TryReturnEnemy(enemy); }
    // Returns the enemy only while it is still out under the hand-out of that token.
    bool ReturnEnemy(engine::GameObject* enemy, uint64_t ownerToken);
    bool TryReturnEnemy(engine::GameObject* enemy);
    void ReturnAllEnemies();
    void NotifyAllEnemiesHeroRevived();
    void ClearPool();

protected:
    void OnSingletonInit() override;

private:
    void CreateInstance(EnemyType type, const EnemyConfig& config);
    uint64_t nextOwnerToken_ = 0;
};

}  // namespace Korvane::Managers
