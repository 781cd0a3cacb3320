/*
 * Raises the zone each frame at a speed worked out from the climbed height and the gap to the
 * hero, and lets the same gap drive the HUD warning and the creature's animation. It waits until
 * the level manager supplies a hero, and holds still during the intro or when a game state manager
 * reports a state other than Playing. A static reference marks the one accepted instance, and
 * Start turns the component off outside vertical mode.
 */
#include "game/Blocks/VerticalDeadZoneMovement.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/Characters/Hero.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/VerticalLevelManager.h"
#include "game/Panels/InGamePanel.h"

using Korvane::Framework::FindInstance;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::VerticalLevelManager;

namespace Korvane::Blocks {

void VerticalDeadZoneMovement::Awake() {
    if (VerticalDeadZoneMovement* other = s_instance.Get(); other && other != this) {
        // A second instance removes its whole game object, not just this component.
        engine::Destroy(gameObject());
        return;
    }
    s_instance = this;
}

void VerticalDeadZoneMovement::OnDestroy() {
    // The check keeps a destroyed duplicate from clearing the surviving instance's reference.
    if (s_instance.Get() == this) s_instance = nullptr;
}

void VerticalDeadZoneMovement::Start() {
    VerticalLevelManager* vlm = FindInstance<VerticalLevelManager>();
    if (!vlm || !vlm->IsVerticalModeActive()) SetEnabled(false);
}

// Prefers the explicit focus point, then the skeleton, then the zone itself, so it does not depend
// on either reference being set.
engine::Transform* VerticalDeadZoneMovement::IntroFocusTransform() const {
    if (engine::Transform* f = m_FocusPoint.Get()) return f;
    if (engine::SkeletonAnimation* s = m_SkeletonAnimation.Get()) return s->transform();
    return transform();
}

float VerticalDeadZoneMovement::SpeedFor(int height, float gap) const {
    // Negative heights count as 0. With the defaults, height 200 gives 2 + 2 * 0.5 = 3.
    float speed = m_BaseSpeed + static_cast<float>(std::max(height, 0)) / 100.f * m_SpeedIncreasePer100M;
    if (gap > m_SafeDistance) {
        // The boost grows from 1 at the safe distance to its maximum at twice that distance. With
        // the defaults, a gap of 9 gives t = 0.5 and a factor of 4.5. A safe distance of 0 gives
        // no boost and avoids a division by zero.
        const float t =
            m_SafeDistance > 0.f ? std::clamp((gap - m_SafeDistance) / m_SafeDistance, 0.f, 1.f) : 0.f;
        speed *= 1.f + (m_MaxCatchUpMultiplier - 1.f) * t;
    } else if (gap < m_DangerDistance) {
        // The factor falls smoothly from 1 at the danger distance to m_SlowdownMultiplier at a gap
        // of 0 or less. With the defaults, a gap of 1.5 gives 0.9.
        const float t = m_DangerDistance > 0.f ? std::clamp(gap / m_DangerDistance, 0.f, 1.f) : 0.f;
        speed *= m_SlowdownMultiplier + (1.f - m_SlowdownMultiplier) * t;
    }
    return speed;
}

VerticalDeadZoneMovement::DistanceState VerticalDeadZoneMovement::StateFor(float gap) const {
    // Both limits are inclusive: with the defaults, a gap of 6 is Far and a gap of 3 is Close.
    if (gap >= m_SafeDistance) return DistanceState::Far;
    if (gap > m_DangerDistance) return DistanceState::Mid;
    return DistanceState::Close;
}

void VerticalDeadZoneMovement::Update() {
    VerticalLevelManager* vlm = FindInstance<VerticalLevelManager>();
    // The hero is looked up until one is found; its transform is then kept for later frames.
    if (!m_IsActive) {
        if (!vlm || !vlm->ActiveHero()) return;
        m_HeroTransform = vlm->ActiveHero()->transform();
        m_IsActive = true;
    }
    engine::Transform* hero = m_HeroTransform.Get();
    if (!hero || (vlm && vlm->IsIntroSequencePlaying())) return;
    if (GameStateManager* gsm = FindInstance<GameStateManager>();
        gsm && gsm->CurrentGameState() != Korvane::Managers::GameState::Playing)
        return;
    // Measured before the move, so the speed, warning and animation of this frame share one value.
    const float gap = hero->Position().y - transform()->Position().y;
    const float speed = SpeedFor(vlm ? vlm->CurrentHeight() : 0, gap);
    transform()->SetPosition(transform()->Position() +
                             transform()->Up() * (speed * engine::Time::DeltaTime()));

    // Acts only when the limit is crossed, so the HUD is not called every frame. A gap equal to
    // the limit counts as a warning.
    if (gap <= m_WarningDistance && !m_IsWarningActive)
        SetWarning(true);
    else if (gap > m_WarningDistance && m_IsWarningActive)
        SetWarning(false);

    if (engine::SkeletonAnimation* skel = m_SkeletonAnimation.Get()) {
        const DistanceState s = StateFor(gap);
        // Setting the animation on a change only lets the loop run on instead of restarting each
        // frame.
        if (s != m_CurrentDistanceState) {
            m_CurrentDistanceState = s;
            const std::string& name = s == DistanceState::Far   ? m_FarAnimationName
                                      : s == DistanceState::Mid ? m_MidAnimationName
                                                                : m_CloseAnimationName;
            // An empty name leaves the current animation playing, though the new state is already
            // recorded.
            if (!name.empty()) skel->state().SetAnimation(0, name, true);
        }
    }
}

void VerticalDeadZoneMovement::SetWarning(bool on) {
    m_IsWarningActive = on;
    if (InGamePanel* hud = FindInstance<InGamePanel>()) hud->SetProximityDangerWarning(on, 0.5f);
}

void VerticalDeadZoneMovement::OnDisable() {
    // Update no longer runs once disabled, so a warning still showing has to be cleared here.
    if (m_IsWarningActive) SetWarning(false);
}

}  // namespace Korvane::Blocks

REGISTER_ENUM(Korvane::Blocks::VerticalDeadZoneMovement::DistanceState,
              {"Far", Korvane::Blocks::VerticalDeadZoneMovement::DistanceState::Far},
              {"Mid", Korvane::Blocks::VerticalDeadZoneMovement::DistanceState::Mid},
              {"Close", Korvane::Blocks::VerticalDeadZoneMovement::DistanceState::Close});

// Lists the tuning values, references and animation names; progress such as m_IsActive is left
// out.
REGISTER_COMPONENT(Korvane::Blocks::VerticalDeadZoneMovement) {
    using V = Korvane::Blocks::VerticalDeadZoneMovement;
    t.Base<engine::Component>();
    t.Field("m_BaseSpeed", &V::m_BaseSpeed);
    t.Field("m_SpeedIncreasePer100M", &V::m_SpeedIncreasePer100M);
    t.Field("m_SafeDistance", &V::m_SafeDistance);
    t.Field("m_DangerDistance", &V::m_DangerDistance);
    t.Field("m_WarningDistance", &V::m_WarningDistance);
    t.Field("m_MaxCatchUpMultiplier", &V::m_MaxCatchUpMultiplier);
    t.Field("m_SlowdownMultiplier", &V::m_SlowdownMultiplier);
    t.Field("m_SkeletonAnimation", &V::m_SkeletonAnimation);
    t.Field("m_FocusPoint", &V::m_FocusPoint);
    t.Field("m_FarAnimationName", &V::m_FarAnimationName);
    t.Field("m_MidAnimationName", &V::m_MidAnimationName);
    t.Field("m_CloseAnimationName", &V::m_CloseAnimationName);
}
