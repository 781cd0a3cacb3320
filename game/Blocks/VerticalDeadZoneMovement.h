#pragma once

// Moves the deadly zone that rises under the hero in a vertical run: faster with height, racing
// up when the hero is far above, easing off when close; the HUD's proximity warning and the
// creature's animation follow the gap. Killing is the job of the zone's `DeadZone`.
#include <string>

#include "engine/anim/Skeleton.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace Korvane::Blocks {

class VerticalDeadZoneMovement : public engine::Component {
public:
    enum class DistanceState { Far = 0, Mid = 1, Close = 2 };

    float m_BaseSpeed = 2.f;
    float m_SpeedIncreasePer100M = 0.5f;
    float m_SafeDistance = 6.f;
    float m_DangerDistance = 3.f;
    float m_WarningDistance = 3.f;
    float m_MaxCatchUpMultiplier = 8.f;
    float m_SlowdownMultiplier = 0.8f;
    engine::Ref<engine::SkeletonAnimation> m_SkeletonAnimation;
    engine::Ref<engine::Transform> m_FocusPoint;
    std::string m_FarAnimationName = "gongji1";
    std::string m_MidAnimationName = "gongji2";
    std::string m_CloseAnimationName = "gongji3";

    engine::Ref<engine::Transform> m_HeroTransform;
    bool m_IsActive = false;
    bool m_IsWarningActive = false;
    DistanceState m_CurrentDistanceState = DistanceState::Far;

    static VerticalDeadZoneMovement* Instance() { return s_instance.Get(); }
    engine::Transform* IntroFocusTransform() const;
    // The rising speed for a climbed height and a gap (hero above the zone, metres).
    float SpeedFor(int height, float gap) const;
    DistanceState StateFor(float gap) const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void SetWarning(bool on);
    static inline engine::Ref<VerticalDeadZoneMovement> s_instance;
};

}  // namespace Korvane::Blocks
