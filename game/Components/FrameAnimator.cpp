/*
 * Plays a list of sprites as a flip-book on the object's own sprite renderer, looping, once or
 * back and forth. Enabling fixes the frame rate and either starts playback or sets a delay that
 * the updates count down first. After that each update turns the elapsed time into whole frame
 * steps, and every change of picture goes through one method that clamps the index. The renderer
 * is looked up once on waking; without it the index still advances but nothing is drawn.
 */
#include "game/Components/FrameAnimator.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Korvane::Components {

void FrameAnimator::Awake() {
    cachedSpriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void FrameAnimator::OnEnable() {
    // An unusable random range falls back to framesPerSecond. The floor of 0.01 keeps the time per
    // frame finite.
    if (randomizeFpsPerInstance && randomFpsMax > 0.f && randomFpsMax >= randomFpsMin)
        effectiveFps = engine::Random::Range(std::max(randomFpsMin, 0.01f), std::max(randomFpsMax, 0.01f));
    else
        effectiveFps = std::max(framesPerSecond, 0.01f);
    if (!playOnEnable) return;
    if (randomStartDelay && startDelayMax > 0.f && startDelayMax >= startDelayMin) {
        const float delay = engine::Random::Range(std::max(startDelayMin, 0.f), startDelayMax);
        startDelayTimer = delay;
        pendingDelayedPlay = delay > 0.f;
        if (delay > 0.f) return;
    }
    Play(!randomStartFrame);
}

void FrameAnimator::OnDisable() {
    isPlaying = false;
}

void FrameAnimator::Play(bool resetToFirstFrame) {
    if (resetToFirstFrame) {
        const int n = static_cast<int>(spriteFrames.size());
        ShowFrame(randomStartFrame && n >= 2 ? engine::Random::Range(0, n) : 0);
    }
    frameDirection = 1;
    isPlaying = true;
}

void FrameAnimator::Stop(bool resetToFirstFrame) {
    isPlaying = false;
    if (resetToFirstFrame) ShowFrame(0);
}

void FrameAnimator::ShowFrame(int index) {
    const int n = static_cast<int>(spriteFrames.size());
    // With an empty list the index becomes 0, and the check below then fails, so no sprite is
    // read.
    currentFrameIndex = std::max(0, std::min(index, n - 1));
    engine::SpriteRenderer* r = cachedSpriteRenderer.Get();
    if (r && currentFrameIndex < n) r->sprite = spriteFrames[currentFrameIndex];
}

void FrameAnimator::Update() {
    const float dt = engine::Time::DeltaTime();
    if (pendingDelayedPlay) {
        startDelayTimer -= dt;
        if (startDelayTimer <= 0.f) {
            pendingDelayedPlay = false;
            Play(!randomStartFrame);
        }
        // Nothing advances while the delay runs, nor in the update that ends it.
        return;
    }
    if (!isPlaying || spriteFrames.size() < 2 || effectiveFps <= 0.f) return;
    accumulatedTime += dt;
    const float step = 1.f / effectiveFps;
    // A long update can cover several frames, and the rest is carried over. At 10 frames per
    // second a frame lasts 0.1, so 0.25 seconds advance two frames and keep 0.05.
    while (accumulatedTime >= step) {
        accumulatedTime -= step;
        Advance();
        if (!isPlaying) break;
    }
}

void FrameAnimator::Advance() {
    const int last = static_cast<int>(spriteFrames.size()) - 1;
    const int next = currentFrameIndex + frameDirection;
    if (next >= 0 && next <= last) {
        ShowFrame(next);
        return;
    }
    if (playbackMode == PlaybackMode::PingPong) {
        const int old = frameDirection;
        frameDirection = -frameDirection;
        // Turning back goes straight to the neighbour, so the end frame isn't shown twice: with
        // four frames, index 3 is followed by 2.
        const int back = currentFrameIndex - old;
        if (back < 0) {
            ShowFrame(0);
            if (!loop) isPlaying = false;
            return;
        }
        const int shown = std::min(back, last);
        ShowFrame(shown);
        if (!loop && (shown == 0 || back >= last)) isPlaying = false;
        return;
    }
    if (loop) {
        ShowFrame(next < 0 ? last : 0);
        return;
    }
    // Without looping, the last frame stays on screen once playback ends.
    ShowFrame(std::clamp(next, 0, last));
    isPlaying = false;
}

}  // namespace Korvane::Components

REGISTER_ENUM(Korvane::Components::PlaybackMode, {"Loop", Korvane::Components::PlaybackMode::Loop},
              {"PingPong", Korvane::Components::PlaybackMode::PingPong});

REGISTER_COMPONENT(Korvane::Components::FrameAnimator) {
    using F = Korvane::Components::FrameAnimator;
    t.Base<engine::Component>();
    t.Field("spriteFrames", &F::spriteFrames);
    t.Field("framesPerSecond", &F::framesPerSecond);
    t.Field("loop", &F::loop);
    t.Field("playbackMode", &F::playbackMode);
    t.Field("playOnEnable", &F::playOnEnable);
    t.Field("randomStartFrame", &F::randomStartFrame);
    t.Field("randomizeFpsPerInstance", &F::randomizeFpsPerInstance);
    t.Field("randomFpsMin", &F::randomFpsMin);
    t.Field("randomFpsMax", &F::randomFpsMax);
    t.Field("randomStartDelay", &F::randomStartDelay);
    t.Field("startDelayMin", &F::startDelayMin);
    t.Field("startDelayMax", &F::startDelayMax);
}
