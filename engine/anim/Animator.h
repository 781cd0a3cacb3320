#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Quaternion.h"

namespace engine {

struct AnimatorStateInfo {
    std::string name;  // empty without a controller
    std::string layerName;
    float normalizedTime = 0.f;  // whole part counts the passes (loops), as for non-looping states past 1
    float length = 0.f;          // seconds of one pass at the state's speed
    float speed = 1.f;
    bool loop = false;
    // "Attack" or "Base Layer.Attack".
    bool IsName(std::string_view n) const {
        if (name.empty()) return false;
        if (n == name) return true;
        return n.size() == layerName.size() + 1 + name.size() && n.substr(0, layerName.size()) == layerName &&
               n[layerName.size()] == '.' && n.substr(layerName.size() + 1) == name;
    }
};

// Plays the states of a controller. Advanced once per frame (scaled time x speed) after Update.
//
// Parameters: a set or get of a name the controller does not declare warns once per name and
// does nothing (gets return 0/false). Bools and triggers are interchangeable (SetTrigger on a
// bool sets it true, SetBool on a trigger sets or clears it); any other type mismatch warns once
// per parameter and is ignored. A trigger stays set until a transition that tests it fires; that
// consumes it.
class Animator : public Component {
public:
    std::shared_ptr<AnimatorController> runtimeAnimatorController;
    float speed = 1.f;

    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    // Switches at once. layer -1: the first layer that has the state. With the default time a
    // state that is already playing keeps its time; otherwise it starts at normalizedTime (0).
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);
    // Switches to the state at once and fades the previous pose out over the duration
    // (normalised to the current state's length; 0 switches with no fade).
    void CrossFade(std::string_view stateName, float normalizedDuration, int layer = -1,
                   float normalizedTime = kKeepTime);
    void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = -1,
                              float normalizedTime = kKeepTime);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    bool HasState(int layer, std::string_view stateName) const;
    int LayerCount() const;

    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetBool(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    // The controller's parameter list (empty without a controller).
    const std::vector<AnimatorControllerParameter>& parameters() const;
    int parameterCount() const { return static_cast<int>(parameters().size()); }

    // One step of `deltaTime` seconds (the engine calls it each frame while enabled).
    void Update(float deltaTime);
    // Back to the controller's defaults: parameters and each layer's default state at 0.
    void Rebind();
    // Makes room for playing the controller's states (parameters, layers, pose plans and an entry
    // per animated child), so that a clip's first play takes nothing from the heap. Plays and
    // reads nothing: a child's rest pose is still the one it has when a curve first names it.
    void Prepare();
    // Prepare for every animator of the subtree, inactive ones included (a pool's new instance).
    static void PrepareSubtree(GameObject* root);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Value {
        float f = 0.f;
        int i = 0;
        bool b = false;
    };
    struct LayerRun {
        int state = -1;
        double time = 0.0;  // seconds into the clip, unwrapped
        bool fresh = true;  // events at the start time still due
        int prevState = -1;
        double prevTime = 0.0;
        float fade = 0.f, fadeElapsed = 0.f;
        uint64_t serial = 0;  // bumped at every switch
    };
    struct Rest {
        Ref<Transform> target;
        Vector3 position, scale;
        Quaternion rotation;
        bool read = false;  // target and pose taken (an entry made by Prepare waits for its curve)
    };
    using RestEntry = std::pair<const std::string, Rest>;  // a node of rest_, never erased
    // One animated property of one child in a layer's pose; the blend of the two states' samples.
    struct PoseSlot {
        RestEntry* rest = nullptr;
        PoseProperty prop = PoseProperty::Position;
        bool hasFrom = false, hasTo = false;
        Vector3 from, to;
        // The last rotation blend, reused while its inputs keep the same bits.
        bool memo = false;
        Vector3 memoFrom, memoTo;
        float memoWeight = 0.f;
        Quaternion memoRotation;
    };
    // Which slot each curve of the current (and fading-out) clip feeds, resolved once per clip pair.
    struct PosePlan {
        const AnimationClip* cur = nullptr;
        const AnimationClip* prev = nullptr;
        std::vector<uint32_t> curSlots, prevSlots;
        std::vector<PoseSlot> slots;
    };

    bool Bind() const;
    const AnimationClip* ClipOf(int layer, int state) const;
    float ClipLength(int layer, int state) const;
    int ResolveLayer(std::string_view stateName, int layer, int& state) const;
    void Enter(int layer, int state, float normalizedTime, float fadeSeconds);
    Value* Param(std::string_view name, AnimatorControllerParameterType want, const char* op);
    const Value* ParamConst(std::string_view name, AnimatorControllerParameterType want,
                            const char* op) const;
    bool Holds(const AnimatorCondition& c) const;
    bool TryTransitions(int layer, bool exitPhase, double prevNormalized);
    void FireEvents(int layer, double t0, double t1);
    void ApplyPose();
    RestEntry& RestOf(const std::string& path);
    PosePlan& PlanOf(int layer, const AnimationClip* cur, const AnimationClip* prev, bool rebuild);
    void WarnOnce(const std::string& key, const std::string& message) const;

    mutable const AnimatorController* bound_ = nullptr;
    mutable uint64_t bindCount_ = 0;  // bumped whenever the runtime state is rebuilt
    mutable std::vector<Value> values_;
    mutable std::vector<LayerRun> layers_;
    std::map<std::string, Rest> rest_;
    std::vector<PosePlan> plans_;  // per layer
    mutable std::set<std::string> warned_;
};

}  // namespace engine
