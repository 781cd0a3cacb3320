#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Event.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"
#include "engine/render/Renderer.h"

namespace engine {

// Bones of a flat figure, in the skeleton's x/y plane (units are metres).
struct SkeletonBone {
    std::string name;
    int parent = -1;
    Vector2 position;      // from the parent bone's origin, in its frame
    float rotation = 0.f;  // degrees, counter-clockwise
    float length = 0.f;    // drawn along the bone's local +x
    float width = 0.1f;
    Color color = Color::White();
    float tip = 0.6f;  // width at the bone's end, as a share of `width` (0: a point)
};

// Keyed offsets of one bone (linear between keys).
struct SkeletonBoneTimeline {
    int bone = 0;
    std::vector<std::pair<float, float>> rotate;       // (seconds, degrees added)
    std::vector<std::pair<float, Vector2>> translate;  // (seconds, offset)
    std::vector<std::pair<float, Vector2>> scale;      // (seconds, factor)
};

struct SkeletonAnimationClip {
    std::string name;
    float duration = 1.f;
    std::vector<SkeletonBoneTimeline> timelines;
};

// A skeleton and its named animations, read from JSON (see docs/animation-audio.md) or built in.
class SkeletonData : public Asset {
public:
    std::vector<SkeletonBone> bones;
    std::vector<SkeletonAnimationClip> animations;

    int FindBone(std::string_view n) const;
    const SkeletonAnimationClip* FindAnimation(std::string_view n) const;

    static std::shared_ptr<SkeletonData> FromJson(const std::string& text, std::string& error);
    // "DeadZoneCreature": the rising zone's creature with "gongji1".."gongji3" and "idle".
    static std::shared_ptr<SkeletonData> Builtin(const std::string& name);
};

class AnimationState;

// One animation playing on a track.
class TrackEntry {
public:
    int trackIndex = 0;
    std::string animationName;
    bool loop = false;
    float trackTime = 0.f;  // seconds since it started (after its delay)
    float timeScale = 1.f;
    float delay = 0.f;  // seconds before a queued entry starts
    float AnimationDuration() const { return clip ? clip->duration : 0.f; }
    bool IsComplete() const { return trackTime >= AnimationDuration(); }

private:
    friend class AnimationState;
    const SkeletonAnimationClip* clip = nullptr;
};

// Tracks of animations: later tracks override earlier ones bone by bone.
class AnimationState {
public:
    float timeScale = 1.f;
    // Raised when an entry starts; when it reaches its end (every pass for a loop); when it is
    // replaced or cleared.
    Event<TrackEntry*> Start, Complete, End;

    explicit AnimationState(std::shared_ptr<SkeletonData> data = nullptr) : data_(std::move(data)) {}
    void SetData(std::shared_ptr<SkeletonData> data);
    const std::shared_ptr<SkeletonData>& Data() const { return data_; }

    // Replaces the track's animation at once; null (with a warning) for an unknown name.
    TrackEntry* SetAnimation(int track, std::string_view name, bool loop);
    // Queues after the current entry: it starts `delay` seconds after the current one's end
    // (delay <= 0: at its end, or at once when the track is empty).
    TrackEntry* AddAnimation(int track, std::string_view name, bool loop, float delay);
    TrackEntry* GetCurrent(int track);
    void ClearTrack(int track);
    void ClearTracks();

    void Update(float deltaTime);
    // Bone offsets for the current time: rotation add, translation add, scale factor per bone.
    struct BonePose {
        float rotate = 0.f;
        Vector2 translate;
        Vector2 scale{1, 1};
    };
    std::vector<BonePose> Pose() const;

private:
    struct Track {
        std::unique_ptr<TrackEntry> current;
        std::vector<std::unique_ptr<TrackEntry>> queue;
    };
    Track& TrackAt(int track);
    std::unique_ptr<TrackEntry> Make(int track, std::string_view name, bool loop);
    void Begin(Track& t, std::unique_ptr<TrackEntry> e);

    std::shared_ptr<SkeletonData> data_;
    std::vector<Track> tracks_;
    std::vector<std::unique_ptr<TrackEntry>> ended_;  // kept until the next update
    std::vector<std::unique_ptr<TrackEntry>> spare_;  // ended entries, reused by the next ones
};

// Draws a skeleton posed by its animation state, as coloured bone quads.
class SkeletonAnimation : public Renderer {
public:
    std::shared_ptr<SkeletonData> skeletonDataAsset;
    std::string animationName;  // played looping on track 0 at start
    bool loop = true;
    float timeScale = 1.f;

    AnimationState& state();
    void Update(float deltaTime);

    // World positions of each bone's start and end after the last update.
    std::vector<std::pair<Vector3, Vector3>> BoneSegments() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Render(RenderQueue& queue) override;

private:
    AnimationState state_;
};

}  // namespace engine
