#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/math/Vector3.h"

namespace engine {

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.f;
    int defaultInt = 0;
    bool defaultBool = false;
};

// Calls `functionName` on the animated object (GameObject::SendMessage) when the clip passes `time`.
struct AnimationEvent {
    float time = 0.f;  // seconds into the clip
    std::string functionName;
    MessageArg arg;
};

enum class PoseProperty { Position, Rotation, Scale };

// Keyframes of one local property of a child transform; linear between keys.
struct PoseCurve {
    std::string path;  // child path below the animated object ("" is the object itself)
    PoseProperty property = PoseProperty::Rotation;
    std::vector<std::pair<float, Vector3>> keys;  // (seconds, value); rotation as Euler degrees
    Vector3 Sample(float time) const;
};

class AnimationClip {
public:
    std::string name;
    float length = 1.f;  // seconds
    bool loop = false;
    std::vector<AnimationEvent> events;  // sorted by time
    std::vector<PoseCurve> curves;
};

struct AnimatorCondition {
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
    std::string parameter;
    Mode mode = Mode::If;
    float threshold = 0.f;
};

struct AnimatorTransition {
    int from = -1;  // state index, -1 for any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    float duration = 0.f;              // cross-fade, seconds
    std::optional<float> exitTime;     // normalised time of `from` that must have passed
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimatorState {
    std::string name;
    int clip = -1;  // index in animationClips, -1 for an empty state
    float speed = 1.f;
};

struct AnimatorLayer {
    std::string name = "Base Layer";
    std::vector<AnimatorState> states;
    int defaultState = 0;
    std::vector<AnimatorTransition> transitions;
    int FindState(std::string_view stateName) const;
};

// States, parameters and clips of an animator, read from JSON (see docs/animation-audio.md).
class AnimatorController : public Asset {
public:
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimationClip> animationClips;
    std::vector<AnimatorLayer> layers;

    int FindParameter(std::string_view paramName) const;
    // The first clip of that name, or null.
    const AnimationClip* FindClip(std::string_view clipName) const;

    // Parses controller JSON text. Null and `error` set on failure.
    static std::shared_ptr<AnimatorController> FromJson(const std::string& text, std::string& error);
    static std::shared_ptr<AnimatorController> Load(const std::string& file, std::string& error);
};

}  // namespace engine
