/*
 * Hands out inactive level segments by difficulty and takes them back for reuse. Initialize fills
 * the queues and then makes one spare per template; GetSegment drains the queue before it turns to
 * CreateNewSegment, which prefers the chosen template's spare to a new instance. ReturnSegment
 * tries the queue, then an empty spare slot, and destroys what fits neither. Maps keyed by object
 * address tie an instance to its template and component. Initialize has to run before GetSegment,
 * and again after ClearPool.
 */
#include "game/Managers/LevelSegmentPool.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Template.h"
#include "game/Blocks/EnemySpawnPoint.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/LevelSegment.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Managers {

void LevelSegmentPool::Initialize(std::shared_ptr<VerticalLevelConfig> config) {
    if (!config) {
        GameDebug::LogError("[LevelSegmentPool] 配置为空，无法初始化对象池", gameObject());
        return;
    }
    m_Config = std::move(config);
    for (DifficultyLevel d : {DifficultyLevel::Easy, DifficultyLevel::Medium, DifficultyLevel::Hard})
        InitializeDifficulty(d);
    for (DifficultyLevel d : {DifficultyLevel::Easy, DifficultyLevel::Medium, DifficultyLevel::Hard})
        for (const LevelSegmentInfo& info : m_Config->SegmentsOf(d)) {
            // A template listed more than once, even under several difficulties, gets a single
            // spare.
            if (!info.segmentPrefab || m_Spares.count(info.segmentPrefab.get())) continue;
            if (engine::GameObject* go = CreateInstance(info.segmentPrefab))
                m_Spares[info.segmentPrefab.get()] = go;
        }
}

void LevelSegmentPool::InitializeDifficulty(DifficultyLevel d) {
    // The queue is created even when the difficulty has no templates, because GetSegment treats a
    // missing queue as an uninitialised difficulty. The start value -1 equals no index, so the
    // first pick is unrestricted.
    if (!m_Pool.count(d)) {
        m_Pool[d];
        m_LastSelectedIndex[d] = -1;
    }
    const auto& list = m_Config->SegmentsOf(d);
    if (list.empty()) return;
    // These picks are independent and may repeat; the rule against repeats holds only in
    // CreateNewSegment. An entry without a template still uses up its turn, so fewer instances
    // than the preload count can result.
    for (int i = 0; i < m_PreloadCountPerDifficulty; ++i) {
        const LevelSegmentInfo& info =
            list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
        if (!info.segmentPrefab) continue;
        if (engine::GameObject* go = CreateInstance(info.segmentPrefab)) m_Pool[d].emplace_back(go);
    }
}

engine::GameObject* LevelSegmentPool::CreateInstance(const std::shared_ptr<engine::Template>& prefab) {
    engine::GameObject* go = engine::Instantiate(prefab);
    if (!go) return nullptr;
    go->SetActive(false);
    go->transform()->SetParent(transform(), true);
    // ReturnSegment needs this component to choose a queue, so a template without one gets it
    // here, with the default difficulty Easy.
    LevelSegment* seg = go->GetComponent<LevelSegment>();
    if (!seg) seg = go->AddComponent<LevelSegment>();
    m_TemplateOf[go] = prefab.get();
    m_SegmentCache[go] = seg;  // made here, so its first return takes no map node
    engine::Animator::PrepareSubtree(go);
    return go;
}

engine::GameObject* LevelSegmentPool::CreateNewSegment(DifficultyLevel d) {
    if (!m_Config) return nullptr;
    const auto& list = m_Config->SegmentsOf(d);
    if (list.empty()) return nullptr;
    int index = 0;
    // Redraws until the index differs from the last one: with 3 entries and last = 1, only 0 or 2
    // can come out. A single entry has to skip the loop, which would never end once last is 0.
    if (list.size() >= 2) {
        int& last = m_LastSelectedIndex[d];
        do index = engine::Random::Range(0, static_cast<int>(list.size()));
        while (index == last);
        last = index;
    }
    const LevelSegmentInfo& info = list[static_cast<size_t>(index)];
    if (!info.segmentPrefab) {
        GameDebug::LogError(std::string("[LevelSegmentPool] 选中的关卡段预制体为空（难度：") +
                                DifficultyLevelName(d) + "，索引：" + std::to_string(index) + "）",
                            gameObject());
        return nullptr;
    }
    // A slot whose object has been destroyed counts as empty and leads to a new instance.
    if (auto spare = m_Spares.find(info.segmentPrefab.get()); spare != m_Spares.end() && spare->second) {
        engine::GameObject* go = spare->second.Get();
        spare->second.Reset();  // the entry stays for the next spare
        if (engine::IsAlive(go)) return go;
    }
    return CreateInstance(info.segmentPrefab);
}

engine::GameObject* LevelSegmentPool::GetSegment(DifficultyLevel difficulty) {
    auto it = m_Pool.find(difficulty);
    if (it == m_Pool.end()) {
        GameDebug::LogError(
            std::string("[LevelSegmentPool] 未初始化的难度等级: ") + DifficultyLevelName(difficulty),
            gameObject());
        return nullptr;
    }
    // Queued objects may have been destroyed elsewhere; their entries are dropped until a live one
    // turns up.
    while (!it->second.empty()) {
        engine::GameObject* go = it->second.front().Get();
        it->second.pop_front();
        if (engine::IsAlive(go)) return go;
    }
    engine::GameObject* made = CreateNewSegment(difficulty);
    if (!made)
        GameDebug::LogError(std::string("[LevelSegmentPool] 无法创建新的关卡段（难度：") +
                                DifficultyLevelName(difficulty) + "）",
                            gameObject());
    return made;
}

void LevelSegmentPool::ReturnSegment(engine::GameObject* segment) {
    if (!engine::IsAlive(segment)) return;
    LevelSegment* seg = nullptr;
    // A segment that CreateInstance did not make is accepted too, but has no template entry and so
    // can never fill a spare slot.
    if (auto c = m_SegmentCache.find(segment); c != m_SegmentCache.end()) seg = c->second.Get();
    if (!seg) {
        seg = segment->GetComponent<LevelSegment>();
        if (seg) m_SegmentCache[segment] = seg;
    }
    if (seg) {
        auto& queue = m_Pool[seg->Difficulty()];
        // With the cap at 10, a queue of 9 takes the segment. At 10 it goes to its template's
        // spare slot if that is empty, and is destroyed otherwise.
        const bool queued = static_cast<int>(queue.size()) < m_MaxPoolSizePerDifficulty;
        auto made = m_TemplateOf.find(segment);
        auto spare = made == m_TemplateOf.end() ? m_Spares.end() : m_Spares.find(made->second);
        if (queued || (spare != m_Spares.end() && !spare->second)) {
            segment->SetActive(false);
            segment->transform()->SetParent(transform(), true);
            if (queued)
                queue.emplace_back(segment);
            else
                spare->second = segment;
            return;
        }
    }
    // The maps are keyed by address, so a stale entry could be mistaken for that of a later object
    // allocated at the same place.
    m_SegmentCache.erase(segment);
    m_TemplateOf.erase(segment);
    engine::Destroy(segment);
}

// Segments handed out at this moment are not destroyed, only forgotten.
void LevelSegmentPool::ClearPool() {
    for (auto& [d, queue] : m_Pool)
        for (auto& ref : queue)
            if (engine::GameObject* go = ref.Get()) engine::Destroy(go);
    for (auto& [prefab, ref] : m_Spares)
        if (engine::GameObject* go = ref.Get()) engine::Destroy(go);
    m_Spares.clear();
    m_TemplateOf.clear();
    m_Pool.clear();
    m_SegmentCache.clear();
    m_LastSelectedIndex.clear();
}

std::map<EnemyType, int> LevelSegmentPool::MostEnemiesAlive(float span) const {
    std::map<EnemyType, int> most;
    // Zero means that no height has been found yet.
    float lowest = 0.f;
    // A template whose spare is out is left out of the count, so the bound covers all templates
    // only while their spares are in place.
    for (const auto& [prefab, ref] : m_Spares) {
        const engine::GameObject* go = ref.Get();
        if (!go) continue;
        if (const LevelSegment* seg = go->GetComponent<LevelSegment>()) {
            const float h = seg->SegmentHeight();
            if (h > 0.f && (lowest == 0.f || h < lowest)) lowest = h;
        }
        std::map<EnemyType, int> here;
        for (const Korvane::Blocks::EnemySpawnPoint* point :
             go->GetComponentsInChildren<Korvane::Blocks::EnemySpawnPoint>(true))
            if (point->enemyType != EnemyType::None) ++here[point->enemyType];
        // Keeps the largest count found in one template, not the sum over templates.
        for (const auto& [type, n] : here) most[type] = std::max(most[type], n);
    }
    if (lowest <= 0.f || span <= 0.f) return {};
    // A window of `span` metres overlaps at most this many segments of the lowest height.
    const int segments = static_cast<int>(std::ceil(span / lowest)) + 1;
    // With a lowest height of 20 and a span of 50, segments is ceil(2.5) + 1 = 4. If two templates
    // hold 2 and 3 spawn points of one kind, the bound for it is 3 * 4 = 12.
    for (auto& [type, n] : most) n *= segments;
    return most;
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::LevelSegmentPool) {
    using P = Korvane::Managers::LevelSegmentPool;
    t.Base<engine::Component>();
    t.Field("m_PreloadCountPerDifficulty", &P::m_PreloadCountPerDifficulty);
    t.Field("m_MaxPoolSizePerDifficulty", &P::m_MaxPoolSizePerDifficulty);
}
