/*
 * Places the game camera and sets its view size. A level change stops what is running, looks for
 * the hero on a timer and glides to it; LateUpdate then follows the hero, adding any shake. Pans,
 * the victory close-up and zooms run as coroutines, and shared flags keep LateUpdate from writing
 * over them. Glides, pans and the close-up also raise an event and add a named block to the player
 * control gate. A stopped coroutine never reaches its own cleanup, so code that stops one must
 * also settle its flag, event and block.
 */
#include "game/Managers/CameraManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/CameraShakeManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/PlayerControlAggregator.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Managers {

namespace {
// Eases in and out: a quarter of the time gives about 0.156 of the way, half gives 0.5. The
// duration must not be zero here, so the callers finish or turn away such moves before easing.
float Smooth(float elapsed, float duration) {
    const float t = engine::Mathf::Clamp01(elapsed / duration);
    return t * t * (3.f - 2.f * t);
}
void AddBlock(const char* block) {
    if (auto* gate = PlayerControlAggregator::Instance()) gate->AddBlock(block);
}
void RemoveBlock(const char* block) {
    if (auto* gate = PlayerControlAggregator::Instance()) gate->RemoveBlock(block);
}
// "X_" followed by a decimal number from 11 to 30.
bool IsNewArtName(const std::string& name) {
    // At least one character must follow the prefix, and all of the rest must be the number:
    // "X_11" passes, while "X_31" and "X_12b" do not.
    if (name.size() < 3 || name.compare(0, 2, "X_") != 0) return false;
    int n = 0;
    const char* first = name.data() + 2;
    const char* last = name.data() + name.size();
    auto [p, ec] = std::from_chars(first, last, n);
    return ec == std::errc() && p == last && n >= 11 && n <= 30;
}
}  // namespace

engine::Camera* CameraManager::FindCamera() {
    if (!cameraComponent) cameraComponent = GetComponentInChildren<engine::Camera>();
    return cameraComponent.Get();
}

void CameraManager::Start() {
    cameraComponent = GetComponentInChildren<engine::Camera>();
    if (cameraComponent) ApplyViewSize(defaultOrthographicSize);
    LevelManager::OnLevelChanged.Add(this, &CameraManager::OnLevelChanged);
    // Remembers that the handler was added, so OnDestroy removes it only if Start has run.
    subscribed = true;
    if (!backgroundSprites.empty() && backgroundSprites[0]) SetAllBackgroundSprites(0);
}

void CameraManager::OnApplicationQuit() {
    MonoSingleton::OnApplicationQuit();
    searchPending = false;
    playerTransform.Reset();
    heroComponent.Reset();
}

void CameraManager::OnDestroy() {
    MonoSingleton::OnDestroy();
    GameDebug::Log("[CameraManager] 正在销毁CameraManager");
    searchPending = false;
    if (subscribed) LevelManager::OnLevelChanged.Remove(this, &CameraManager::OnLevelChanged);
    subscribed = false;
    playerTransform.Reset();
    heroComponent.Reset();
}

void CameraManager::SetCameraBounds(bool use, engine::Vector2 min, engine::Vector2 max) {
    useCameraBounds = use;
    worldMinBounds = min;
    worldMaxBounds = max;
}

void CameraManager::SetPlayerTransform(engine::Transform* newPlayerTransform) {
    playerTransform = newPlayerTransform;
    if (newPlayerTransform)
        heroComponent = newPlayerTransform->gameObject()->GetComponent<Korvane::Characters::Hero>();
}

void CameraManager::OnLevelChanged(int levelIndex) {
    isInitialTransition = false;
    // Must run before isInSmoothTransition is cleared below. It returns early when that flag is
    // false, and the control block of an interrupted glide or pan would then stay in place.
    ForceEndCameraTransitionBlock();
    ForceEndZoomTransition();
    StopAllCoroutines();
    customMoveCoroutine = {};
    isVictoryCloseup = false;
    isInSmoothTransition = false;
    isFollowLocked = false;
    findPlayerRetryCount = 0;
    playerTransform.Reset();
    heroComponent.Reset();
    // The new level's fitted view, so the glide to the hero is clamped with it.
    if (fitViewToLevel && cameraComponent)
        ApplyViewSize(hasGameplayZoomOverride ? gameplayOverrideSize : defaultOrthographicSize);
    UpdateBackgroundForLevel(levelIndex);
    ScheduleFindPlayer(0.1f);
}

void CameraManager::ForceEndCameraTransitionBlock() {
    if (!isInSmoothTransition) return;
    OnCameraTransitionStateChanged.Invoke(false);
    RemoveBlock(PlayerControlAggregator::Block_CameraTransition);
    // Both names are removed because the flag does not tell which of them the interrupted move
    // added.
    RemoveBlock(PlayerControlAggregator::Block_CameraPanNoHideUI);
    isInSmoothTransition = false;
}

void CameraManager::ForceEndZoomTransition() {
    if (gameplayZoomCoroutine) {
        StopCoroutine(gameplayZoomCoroutine);
        gameplayZoomCoroutine = {};
    }
    isZoomTransition = false;
}

void CameraManager::ScheduleFindPlayer(float delay) {
    searchPending = true;
    searchDueTime = engine::Time::CurrentTimeAsDouble() + delay;
}

void CameraManager::Update() {
    // The small slack lets a search due at this very moment run now despite rounding in the summed
    // times.
    if (searchPending && engine::Time::CurrentTimeAsDouble() + 1e-6 >= searchDueTime) {
        // Cleared before the call because DelayedFindPlayer may schedule a new search, which
        // clearing it afterwards would cancel.
        searchPending = false;
        DelayedFindPlayer();
    }
}

void CameraManager::DelayedFindPlayer() {
    using Korvane::Characters::Hero;
    engine::Transform* found = nullptr;
    // Tries the surest source first: the Hero singleton, then any Hero in the scene, then an
    // object by name, then one by tag. The last two need not carry a Hero component, yet their
    // transform can still be followed.
    if (Hero* hero = Hero::Instance()) {
        found = hero->transform();
    } else if (Hero* any = engine::FindObjectOfType<Hero>()) {
        found = any->transform();
    } else if (engine::GameObject* byName = engine::GameObject::Find("Korvane")) {
        found = byName->transform();
    } else if (engine::GameObject* byTag = engine::GameObject::FindWithTag("Player")) {
        found = byTag->transform();
    }
    if (!found) {
        // Retries come half a second apart. After MAX_RETRY_COUNT of them the search stops with a
        // warning, and a level change starts the count again from zero.
        if (findPlayerRetryCount < MAX_RETRY_COUNT) {
            ++findPlayerRetryCount;
            ScheduleFindPlayer(0.5f);
        } else {
            GameDebug::LogWarning(
                "[CameraManager] "
                "已达到最大重试次数，仍未找到主角。如果当前关卡需要主角，请检查关卡预制体中是否包含Hero组件"
                "。");
        }
        return;
    }
    playerTransform = found;
    heroComponent = found->gameObject()->GetComponent<Hero>();
    findPlayerRetryCount = 0;
    StartSmoothTransitionToPlayer();
}

engine::Vector3 CameraManager::FollowTarget(const engine::Vector3& hero, float z) const {
    // A hero at (3, 7) gives (3, 7) when omnidirectional, (3, 0) when horizontal and (0, 7) when
    // vertical. The depth comes from the caller, so following never changes it.
    switch (currentFollowMode) {
        case CameraFollowMode::Omnidirectional:
            return {hero.x, hero.y, z};
        case CameraFollowMode::Horizontal:
            return {hero.x, 0.f, z};
        case CameraFollowMode::Vertical:
            break;
    }
    return {0.f, hero.y, z};
}

void CameraManager::StartSmoothTransitionToPlayer() {
    if (!playerTransform || isFollowLocked) return;
    originalPosition = transform()->Position();
    targetPosition = FollowTarget(playerTransform->Position(), originalPosition.z);
    const float duration = isInitialTransition ? initialTransitionDuration : levelSwitchTransitionDuration;
    // Set before the coroutine starts, since a glide of no length finishes inside StartCoroutine
    // and clears the flag there. Setting it afterwards would leave LateUpdate switched off.
    isInSmoothTransition = true;
    OnCameraTransitionStateChanged.Invoke(true);
    AddBlock(PlayerControlAggregator::Block_CameraTransition);
    StartCoroutine(SmoothTransition(duration));
}

engine::Routine CameraManager::SmoothTransition(float duration) {
    const engine::Vector3 start = originalPosition;
    // The end point is clamped and fixed at the start. If the hero moves during the glide,
    // LateUpdate makes up the difference on its first run afterwards.
    const engine::Vector3 end = ClampTargetPosition(targetPosition);
    float elapsed = 0.f;
    while (elapsed < duration) {
        elapsed += engine::Time::DeltaTime();
        if (elapsed >= duration) break;
        transform()->SetPosition(engine::Vector3::LerpUnclamped(start, end, Smooth(elapsed, duration)));
        co_await engine::NextFrame();
    }
    transform()->SetPosition(end);
    isInSmoothTransition = false;
    OnCameraTransitionStateChanged.Invoke(false);
    RemoveBlock(PlayerControlAggregator::Block_CameraTransition);
}

void CameraManager::LateUpdate() {
    if (!playerTransform || isInSmoothTransition || isVictoryCloseup || isFollowLocked) return;
    const engine::Vector3 cam = transform()->Position();
    // The depth is carried over from the camera itself, so last frame's shake must come off first
    // or it would add up. With a base of -10 and a shake of 0.2 the camera sits at -9.8, and the
    // subtraction brings back -10. The axes taken from the hero are worked out anew and need no
    // such step.
    engine::Vector3 target = FollowTarget(playerTransform->Position(), cam.z - currentAppliedShakeOffset.z);
    target = ClampTargetPosition(target);
    if (CameraShakeManager* shake = CameraShakeManager::Instance())
        currentAppliedShakeOffset = shake->CurrentShakeOffset();
    else
        currentAppliedShakeOffset = engine::Vector3::Zero();
    // The shake is added after clamping, so it can push the view slightly past the level bounds.
    transform()->SetPosition(target + currentAppliedShakeOffset);
    // While a zoom runs its coroutine owns the size, and writing it here would undo each step of
    // the easing.
    if (cameraComponent && !isZoomTransition)
        ApplyViewSize(hasGameplayZoomOverride ? gameplayOverrideSize : defaultOrthographicSize);
}

float CameraManager::LevelViewScale() const {
    // A scale of 1 means no fitting. Writing the size test as a negation also turns away a NaN
    // default size.
    if (!fitViewToLevel || !useCameraBounds || !cameraComponent || !(defaultOrthographicSize > 0.f))
        return 1.f;
    float fitted = 0.f;
    switch (currentFollowMode) {
        case CameraFollowMode::Vertical:
            // The orthographic size is half the view height, so half the level width is divided by
            // the aspect. A level 12 wide at aspect 0.5 gives 6 / 0.5 = 12; with a default size of
            // 10 the scale is 1.2, and the default view then spans exactly the level width.
            fitted = (worldMaxBounds.x - worldMinBounds.x) * 0.5f / cameraComponent->Aspect();
            break;
        case CameraFollowMode::Horizontal:
            fitted = (worldMaxBounds.y - worldMinBounds.y) * 0.5f;
            break;
        case CameraFollowMode::Omnidirectional:
            return 1.f;
    }
    const float scale = fitted / defaultOrthographicSize;
    // Reversed or zero-width bounds and a zero aspect end up here as a negative, zero or
    // non-finite scale, and fall back to 1.
    return std::isfinite(scale) && scale > 0.f ? scale : 1.f;
}

void CameraManager::ApplyViewSize(float size) {
    // Sizes passed in are unscaled, so every zoom grows with the level fit: at scale 1.2 a
    // requested 5 becomes 6 on the camera.
    if (cameraComponent) cameraComponent->orthographicSize = size * LevelViewScale();
}

float CameraManager::CurrentViewSize() const {
    // Takes the scale out again so that an easing starts in the same units as its target. At scale
    // 1.2 a camera size of 12 reads as 10.
    return cameraComponent ? cameraComponent->orthographicSize / LevelViewScale() : defaultOrthographicSize;
}

engine::Vector3 CameraManager::ClampTargetPosition(engine::Vector3 targetPos) const {
    if (!useCameraBounds || !cameraComponent) return targetPos;
    const float h = cameraComponent->orthographicSize;
    const float w = h * cameraComponent->Aspect();
    // The limits apply to the camera centre, so half the view is taken off each side. With a half
    // width of 5, bounds of -8 to 8 allow centres from -3 to 3. Bounds of -4 to 4 give a minimum
    // of 1 above a maximum of -1, so the midpoint 0 is used; std::clamp must not be called with
    // its limits crossed.
    const float minX = worldMinBounds.x + w, maxX = worldMaxBounds.x - w;
    const float minY = worldMinBounds.y + h, maxY = worldMaxBounds.y - h;
    targetPos.x =
        minX > maxX ? (worldMinBounds.x + worldMaxBounds.x) / 2.f : std::clamp(targetPos.x, minX, maxX);
    targetPos.y =
        minY > maxY ? (worldMinBounds.y + worldMaxBounds.y) / 2.f : std::clamp(targetPos.y, minY, maxY);
    return targetPos;
}

engine::Coroutine CameraManager::SmoothMoveToPosition(engine::Vector3 worldPosition, float duration,
                                                      bool hideUI) {
    FindCamera();
    // Ends the earlier move's block and event before its coroutine is stopped, so the new pan
    // starts with a clear state.
    ForceEndCameraTransitionBlock();
    ForceEndZoomTransition();
    StopAllCoroutines();
    customMoveCoroutine = {};
    engine::Coroutine handle = StartCoroutine(SmoothMove(worldPosition, duration, hideUI));
    // A pan of no length ends inside the call; keep no handle to it then.
    customMoveCoroutine = handle.IsRunning() ? handle : engine::Coroutine{};
    return handle;
}

engine::Routine CameraManager::SmoothMove(engine::Vector3 worldPosition, float duration, bool hideUI) {
    const engine::Vector3 start = transform()->Position();
    // The requested depth is ignored and the point is not clamped to the level bounds. After the
    // pan LateUpdate takes the camera back to the hero unless the follow is locked.
    const engine::Vector3 end(worldPosition.x, worldPosition.y, start.z);
    const char* block = hideUI ? PlayerControlAggregator::Block_CameraTransition
                               : PlayerControlAggregator::Block_CameraPanNoHideUI;
    OnCameraTransitionStateChanged.Invoke(true);
    AddBlock(block);
    isInSmoothTransition = true;
    const float span = std::max(duration, 0.0001f);
    float elapsed = 0.f;
    // A duration of zero or less skips the loop, so the camera jumps straight to the end and the
    // block is added and removed within one call.
    while (elapsed < duration) {
        elapsed += engine::Time::DeltaTime();
        if (elapsed >= duration) break;
        transform()->SetPosition(engine::Vector3::LerpUnclamped(start, end, Smooth(elapsed, span)));
        co_await engine::NextFrame();
    }
    transform()->SetPosition(end);
    OnCameraTransitionStateChanged.Invoke(false);
    RemoveBlock(block);
    customMoveCoroutine = {};
    isInSmoothTransition = false;
}

void CameraManager::StartVictoryCloseup() {
    if (!playerTransform) {
        GameDebug::LogWarning("[CameraManager] 无法开始胜利特写：主角Transform未找到");
        return;
    }
    if (!FindCamera()) {
        GameDebug::LogWarning("[CameraManager] 无法开始胜利特写：摄像机组件未找到");
        return;
    }
    if (isVictoryCloseup) {
        GameDebug::LogWarning("[CameraManager] 无法开始胜利特写：已经在特写状态");
        return;
    }
    // Without this, stopping the coroutines would leave isInSmoothTransition set, and LateUpdate
    // would stay off even after the close-up is reset.
    ForceEndCameraTransitionBlock();
    ForceEndZoomTransition();
    StopAllCoroutines();
    customMoveCoroutine = {};
    originalCameraPosition = transform()->Position();
    OnVictoryCloseupStateChanged.Invoke(true);
    AddBlock(PlayerControlAggregator::Block_VictoryCloseup);
    StartCoroutine(VictoryCloseup());
}

engine::Routine CameraManager::VictoryCloseup() {
    // Stays set when this routine ends, also when it ends early because the hero or camera is
    // gone. That holds the close-up view until ResetCameraToNormal or a level change clears it.
    isVictoryCloseup = true;
    const float startSize = CurrentViewSize();
    float elapsed = 0.f;
    for (;;) {
        if (!playerTransform || !cameraComponent) co_return;
        elapsed += engine::Time::DeltaTime();
        // Read anew each frame, so the easing lands on the hero even if it moves. The start point
        // stays fixed, and the level bounds are not applied.
        const engine::Vector3 hero = playerTransform->Position();
        const engine::Vector3 cam = transform()->Position();
        if (elapsed >= victoryCloseupDuration) {
            transform()->SetPosition({hero.x, hero.y, cam.z});
            ApplyViewSize(victoryCloseupSize);
            co_return;
        }
        const float s = Smooth(elapsed, victoryCloseupDuration);
        transform()->SetPosition({engine::Mathf::LerpUnclamped(originalCameraPosition.x, hero.x, s),
                                  engine::Mathf::LerpUnclamped(originalCameraPosition.y, hero.y, s), cam.z});
        ApplyViewSize(engine::Mathf::LerpUnclamped(startSize, victoryCloseupSize, s));
        co_await engine::NextFrame();
    }
}

void CameraManager::ResetCameraToNormal() {
    if (!isVictoryCloseup || !cameraComponent) return;
    ForceEndZoomTransition();
    StopAllCoroutines();
    customMoveCoroutine = {};
    ForceEndCameraTransitionBlock();
    // The default size is used even when a gameplay zoom is set. Once the close-up flag is off,
    // LateUpdate restores that zoom and the follow position if there is a hero to follow and the
    // follow is not locked.
    ApplyViewSize(defaultOrthographicSize);
    transform()->SetPosition({0.f, originalCameraPosition.y, originalCameraPosition.z});
    isVictoryCloseup = false;
    OnVictoryCloseupStateChanged.Invoke(false);
    RemoveBlock(PlayerControlAggregator::Block_VictoryCloseup);
}

void CameraManager::SetGameplayZoomOverride(bool enabled, float size) {
    FindCamera();
    if (gameplayZoomCoroutine) {
        StopCoroutine(gameplayZoomCoroutine);
        gameplayZoomCoroutine = {};
        isZoomTransition = false;
    }
    hasGameplayZoomOverride = enabled;
    if (enabled) gameplayOverrideSize = size;
    // During a glide or close-up the choice is only stored, so the running view is not disturbed;
    // LateUpdate applies it when following resumes.
    if (!isInSmoothTransition && !isVictoryCloseup && cameraComponent)
        ApplyViewSize(enabled ? size : defaultOrthographicSize);
}

void CameraManager::SmoothGameplayZoomOverride(bool enabled, float size, float duration) {
    FindCamera();
    if (isVictoryCloseup || !cameraComponent) {
        hasGameplayZoomOverride = enabled;
        if (enabled) gameplayOverrideSize = size;
        return;
    }
    ForceEndZoomTransition();
    const float target = enabled ? size : defaultOrthographicSize;
    // A zoom with no time to run or no distance to cover is set at once, which still records the
    // override for later frames.
    if (duration <= 0.0001f || engine::Mathf::Approximately(CurrentViewSize(), target)) {
        SetGameplayZoomOverride(enabled, target);
        return;
    }
    engine::Coroutine handle = StartCoroutine(GameplayZoom(enabled, size, target, duration));
    // A zoom that ends inside StartCoroutine has already cleared this field, and storing its
    // finished handle would make it look as if a zoom were still running.
    gameplayZoomCoroutine = handle.IsRunning() ? handle : engine::Coroutine{};
}

engine::Routine CameraManager::GameplayZoom(bool enabled, float size, float target, float duration) {
    isZoomTransition = true;
    const float start = CurrentViewSize();
    // Recorded before the easing rather than after it. If the zoom is cut short, LateUpdate then
    // goes straight to the intended size instead of back to the old one.
    hasGameplayZoomOverride = enabled;
    if (enabled) gameplayOverrideSize = size;
    float elapsed = 0.f;
    while (elapsed < duration && !isVictoryCloseup) {
        elapsed += engine::Time::DeltaTime();
        if (cameraComponent)
            ApplyViewSize(engine::Mathf::LerpUnclamped(start, target, Smooth(elapsed, duration)));
        if (elapsed >= duration) break;
        co_await engine::NextFrame();
    }
    if (!isVictoryCloseup && cameraComponent) ApplyViewSize(target);
    if (!enabled) {
        hasGameplayZoomOverride = false;
        gameplayOverrideSize = defaultOrthographicSize;
    }
    gameplayZoomCoroutine = {};
    isZoomTransition = false;
}

int CameraManager::CalculateBackgroundSpriteIndex(int level) const {
    // Levels count from 1 here: with levelsPerBackground 5, levels 1 to 5 give 0 and level 6 gives
    // 1. With three sprites, level 16 gives 3, which wraps to 0. A zero levelsPerBackground gives
    // 0 instead of dividing by it.
    int index = levelsPerBackground != 0 ? (level - 1) / levelsPerBackground : 0;
    const int count = static_cast<int>(backgroundSprites.size());
    if (count != 0 && index >= count) index %= count;
    return index;
}

void CameraManager::PutSprite(const std::shared_ptr<engine::Sprite>& sprite) {
    for (auto& r : backgroundRenderers)
        if (r) r->sprite = sprite;
}

void CameraManager::UpdateBackgroundForLevel(int levelIndex) {
    if (backgroundRenderers.empty()) return;
    std::string name;
    LevelManager* lm = nullptr;
    if (LevelManager::TryGet(lm))
        if (LevelInfo* info = lm->GetLevelInfo(levelIndex)) name = info->prefabName;
    if (IsNewArtName(name) && newArtBackgroundSprite) {
        // The marks -3 and -2 stand for the two special backgrounds. They spare setting the same
        // sprite again, and as no list index is negative, a later numbered background always
        // counts as a change.
        if (currentBackgroundSpriteIndex != -3) {
            PutSprite(newArtBackgroundSprite);
            currentBackgroundSpriteIndex = -3;
        }
        return;
    }
    const bool xName = name.size() >= 2 && name.compare(0, 2, "X_") == 0;
    // An "X_" level from 11 to 30 also lands here when no new art sprite is set. Without a
    // horizontal sprite either, the choice falls through to the numbered list.
    if ((currentFollowMode == CameraFollowMode::Horizontal || xName) && horizontalBackgroundSprite) {
        if (currentBackgroundSpriteIndex != -2) {
            PutSprite(horizontalBackgroundSprite);
            currentBackgroundSpriteIndex = -2;
        }
        return;
    }
    if (backgroundSprites.empty()) return;
    // The index is divided as it comes, without the minus one of CalculateBackgroundSpriteIndex:
    // at five levels per background, 4 gives 0 and 5 gives 1.
    int index = levelsPerBackground != 0 ? levelIndex / levelsPerBackground : 0;
    const int count = static_cast<int>(backgroundSprites.size());
    if (index >= count) index %= count;
    if (index == currentBackgroundSpriteIndex) return;
    SetAllBackgroundSprites(index);
}

void CameraManager::SetAllBackgroundSprites(int spriteIndex) {
    if (spriteIndex < 0 || spriteIndex >= static_cast<int>(backgroundSprites.size())) return;
    const auto& sprite = backgroundSprites[static_cast<size_t>(spriteIndex)];
    if (!sprite) {
        GameDebug::LogWarning("[CameraManager] 背景Sprite索引 " + std::to_string(spriteIndex) + " 为空");
        // The old picture and its index both stay, so a later level change that picks this entry
        // tries it again.
        return;
    }
    PutSprite(sprite);
    currentBackgroundSpriteIndex = spriteIndex;
}

}  // namespace Korvane::Managers

// A mode added to the enum needs its own entry here to be known by name.
REGISTER_ENUM(Korvane::Managers::CameraFollowMode,
              {"Vertical", Korvane::Managers::CameraFollowMode::Vertical},
              {"Horizontal", Korvane::Managers::CameraFollowMode::Horizontal},
              {"Omnidirectional", Korvane::Managers::CameraFollowMode::Omnidirectional});

// Lists settings and asset references; run-time state such as flags, handles and the found hero is
// left out. The names are plain strings, so renaming a member does not rename its registered
// field.
REGISTER_COMPONENT(Korvane::Managers::CameraManager) {
    using C = Korvane::Managers::CameraManager;
    t.Base<engine::Component>();
    t.Field("initialTransitionDuration", &C::initialTransitionDuration);
    t.Field("levelSwitchTransitionDuration", &C::levelSwitchTransitionDuration);
    t.Field("victoryCloseupSize", &C::victoryCloseupSize);
    t.Field("victoryCloseupDuration", &C::victoryCloseupDuration);
    t.Field("currentFollowMode", &C::currentFollowMode);
    t.Field("useCameraBounds", &C::useCameraBounds);
    t.Field("worldMinBounds", &C::worldMinBounds);
    t.Field("worldMaxBounds", &C::worldMaxBounds);
    t.Field("defaultOrthographicSize", &C::defaultOrthographicSize);
    t.Field("fitViewToLevel", &C::fitViewToLevel);
    t.Field("gameplayOverrideSize", &C::gameplayOverrideSize);
    t.Field("backgroundRenderers", &C::backgroundRenderers);
    t.Field("backgroundSprites", &C::backgroundSprites);
    t.Field("levelsPerBackground", &C::levelsPerBackground);
    t.Field("horizontalBackgroundSprite", &C::horizontalBackgroundSprite);
    t.Field("newArtBackgroundSprite", &C::newArtBackgroundSprite);
}
