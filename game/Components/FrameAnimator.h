#pragma once

// Plays a list of sprites as a flip-book on the object's sprite renderer, looping or
// ping-ponging, with a rate and a start delay that can be drawn per instance so that many
// copies of one effect do not run in step.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace Korvane::Components {

enum class PlaybackMode { Loop = 0, PingPong = 1 };

class FrameAnimator : public engine::Component {
public:
    std::vector<std::shared_ptr<engine::Sprite>> spriteFrames;
    float framesPerSecond = 12.f;
    bool loop = true;
    PlaybackMode playbackMode = PlaybackMode::Loop;
    bool playOnEnable = true;
    bool randomStartFrame = false;
    bool randomizeFpsPerInstance = true;
    float randomFpsMin = 10.f;
    float randomFpsMax = 16.f;
    bool randomStartDelay = false;
    float startDelayMin = 0.f;
    float startDelayMax = 0.25f;

    void Play(bool resetToFirstFrame = true);
    void Stop(bool resetToFirstFrame = false);

    int CurrentFrameIndex() const { return currentFrameIndex; }
    bool IsPlaying() const { return isPlaying; }
    float EffectiveFps() const { return effectiveFps; }
    bool IsDelayPending() const { return pendingDelayedPlay; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void ShowFrame(int index);
    void Advance();

    engine::Ref<engine::SpriteRenderer> cachedSpriteRenderer;
    int currentFrameIndex = 0;
    float accumulatedTime = 0.f;
    bool isPlaying = false;
    float effectiveFps = 0.f;
    int frameDirection = 1;
    bool pendingDelayedPlay = false;
    float startDelayTimer = 0.f;
};

}  // namespace Korvane::Components
