/*
 * Finds a segment's connect points and resettable objects in Awake and serves them afterwards, so
 * ResetState reaches nothing added to the subtree later, and nothing at all before Awake has run.
 */
#include "game/Managers/LevelSegment.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Korvane::Managers {

namespace {
engine::Transform* DirectChild(engine::Transform* root, std::string_view name) {
    for (engine::Transform* c : root->Children())
        if (c->gameObject()->name == name) return c;
    return nullptr;
}
}  // namespace

void LevelSegment::Awake() {
    // A point assigned beforehand wins; otherwise only direct children are searched, so an object
    // of that name deeper in the subtree is not picked up.
    if (!m_BottomPoint) m_BottomPoint = DirectChild(transform(), "BottomPoint");
    if (!m_TopPoint) m_TopPoint = DirectChild(transform(), "TopPoint");
    // Emptied first, so that a second Awake does not list the same objects twice.
    m_Resettables.clear();
    for (engine::Component* c : gameObject()->GetComponentsInChildren<engine::Component>(true))
        if (auto* r = dynamic_cast<IResettable*>(c)) m_Resettables.push_back({c, r});
}

engine::Vector3 LevelSegment::BottomPosition() const {
    if (engine::Transform* b = m_BottomPoint.Get()) return b->Position();
    return transform()->Position();
}

engine::Vector3 LevelSegment::TopPosition() const {
    if (engine::Transform* t = m_TopPoint.Get()) return t->Position();
    // With neither point set, a root at y = 40 gives a top at 60 and a SegmentHeight of 20.
    return transform()->Position() + engine::Vector3(0.f, 20.f, 0.f);
}

engine::Vector3 LevelSegment::BottomLocalOffset() const {
    if (engine::Transform* b = m_BottomPoint.Get()) return b->LocalPosition();
    return engine::Vector3::Zero();
}

void LevelSegment::ResetState() {
    for (Entry& e : m_Resettables)
        if (e.component) e.resettable->ResetState();
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::LevelSegment) {
    using S = Korvane::Managers::LevelSegment;
    t.Base<engine::Component>();
    t.Field("m_Difficulty", &S::m_Difficulty);
    t.Field("m_BottomPoint", &S::m_BottomPoint);
    t.Field("m_TopPoint", &S::m_TopPoint);
}
