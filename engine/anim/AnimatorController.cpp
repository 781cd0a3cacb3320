/*
 * Builds a controller from JSON text and finds its parameters, clips and states by name. Parsing
 * goes in a fixed order, parameters, clips, then each layer's states before its transitions,
 * because later parts are checked against earlier ones or turned into indices to them. A mistake
 * in the data throws from deep inside the readers, and FromJson turns that into null plus a
 * message, so a half-built controller is not handed out. A loader registered at static
 * initialisation connects this to the asset system through Load.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/TextFile.h"

namespace engine {

using nlohmann::json;

// Needs keys sorted by time, which ReadClipBody ensures. Times outside the keyed range hold the
// first or last value; without keys the result is zero whatever the property.
Vector3 PoseCurve::Sample(float time) const {
    if (keys.empty()) return Vector3::Zero();
    if (time <= keys.front().first) return keys.front().second;
    if (time >= keys.back().first) return keys.back().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        // The first key at or past `time` closes the segment. With keys at 0, 1 and 3 and time 2,
        // i is 2 and u is (2 - 1) / (3 - 1) = 0.5. Two inner keys sharing a time make a step: the
        // earlier one applies at that time, the later one just after it.
        if (time <= keys[i].first) {
            const auto& [t0, v0] = keys[i - 1];
            const auto& [t1, v1] = keys[i];
            const float u = t1 > t0 ? (time - t0) / (t1 - t0) : 1.f;
            return Vector3::LerpUnclamped(v0, v1, u);
        }
    }
    // With sorted keys only a NaN time gets here, since it fails each comparison above.
    return keys.back().second;
}

// In layer "Base Layer", "Base Layer.Run" is searched as "Run". The prefix goes only if something
// follows the dot. The first match wins, and -1 means no such state.
int AnimatorLayer::FindState(std::string_view stateName) const {
    // "Layer.State" names the state too.
    if (stateName.size() > name.size() + 1 && stateName.substr(0, name.size()) == name &&
        stateName[name.size()] == '.')
        stateName = stateName.substr(name.size() + 1);
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view paramName) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == paramName) return static_cast<int>(i);
    return -1;
}

// The pointer goes into animationClips, so adding clips to that vector can invalidate it. States
// store an index instead.
const AnimationClip* AnimatorController::FindClip(std::string_view clipName) const {
    for (auto& c : animationClips)
        if (c.name == clipName) return &c;
    return nullptr;
}

namespace {

// Not derived from std::exception, so a handler must name this type, as FromJson does.
struct ParseError {
    std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ParseError{where + ": " + what};
}

// A bare number fills x only: 90 becomes (90, 0, 0). A non-number inside the array makes get throw
// a json exception, which FromJson also catches.
Vector3 ReadVec(const json& j, const std::string& where) {
    if (j.is_number()) return {j.get<float>(), 0, 0};
    if (!j.is_array() || j.size() != 3) Fail(where, "expected [x, y, z]");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

MessageArg ReadArg(const json& j) {
    // Integers are tested first because is_number is true for them too: 3 is passed as int, 3.0 as
    // float. Other kinds, such as booleans, give a default MessageArg.
    if (j.is_number_integer()) return j.get<int>();
    if (j.is_number()) return j.get<float>();
    if (j.is_string()) return j.get<std::string>();
    return {};
}

// Shared by the "clips" list and by states that carry their own clip; the caller sets the name.
// Missing keys keep the clip's current values. Length is read first because event times are
// checked against it.
void ReadClipBody(const json& j, AnimationClip& c, const std::string& where) {
    c.length = j.value("length", c.length);
    if (c.length < 0.f) Fail(where, "negative length");
    c.loop = j.value("loop", c.loop);
    if (j.contains("events")) {
        for (size_t i = 0; i < j["events"].size(); ++i) {
            const json& e = j["events"][i];
            const std::string at = where + ".events[" + std::to_string(i) + "]";
            AnimationEvent ev;
            ev.time = e.value("time", 0.f);
            ev.functionName = e.value("function", std::string());
            if (ev.functionName.empty()) Fail(at, "missing \"function\"");
            if (ev.time < 0.f || ev.time > c.length) Fail(at, "time outside the clip");
            if (e.contains("arg")) ev.arg = ReadArg(e["arg"]);
            c.events.push_back(std::move(ev));
        }
        // Stable, so events at the same time stay in file order.
        std::stable_sort(c.events.begin(), c.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    if (j.contains("curves")) {
        for (size_t i = 0; i < j["curves"].size(); ++i) {
            const json& cj = j["curves"][i];
            const std::string at = where + ".curves[" + std::to_string(i) + "]";
            PoseCurve pc;
            pc.path = cj.value("path", std::string());
            const std::string prop = cj.value("property", std::string("rotation"));
            if (prop == "position")
                pc.property = PoseProperty::Position;
            else if (prop == "rotation")
                pc.property = PoseProperty::Rotation;
            else if (prop == "scale")
                pc.property = PoseProperty::Scale;
            else
                Fail(at, "unknown property \"" + prop + "\"");
            if (!cj.contains("keys") || cj["keys"].empty()) Fail(at, "no keys");
            // "t" may be left out and counts as 0, but a missing "v" makes at() throw.
            for (const json& k : cj["keys"]) pc.keys.emplace_back(k.value("t", 0.f), ReadVec(k.at("v"), at));
            std::stable_sort(pc.keys.begin(), pc.keys.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            c.curves.push_back(std::move(pc));
        }
    }
}

AnimatorCondition::Mode ReadMode(const std::string& m, const std::string& where) {
    using M = AnimatorCondition::Mode;
    if (m == "if") return M::If;
    if (m == "ifNot") return M::IfNot;
    if (m == "greater") return M::Greater;
    if (m == "less") return M::Less;
    if (m == "equals") return M::Equals;
    if (m == "notEqual") return M::NotEqual;
    Fail(where, "unknown condition mode \"" + m + "\"");
}

std::shared_ptr<AnimatorController> Parse(const json& root) {
    if (!root.is_object()) Fail("controller", "expected an object");
    auto ctl = std::make_shared<AnimatorController>();

    if (root.contains("parameters")) {
        for (size_t i = 0; i < root["parameters"].size(); ++i) {
            const json& p = root["parameters"][i];
            const std::string at = "parameters[" + std::to_string(i) + "]";
            AnimatorControllerParameter par;
            par.name = p.value("name", std::string());
            if (par.name.empty()) Fail(at, "missing \"name\"");
            // Checked before the push, or the parameter would find itself.
            if (ctl->FindParameter(par.name) >= 0) Fail(at, "duplicate parameter \"" + par.name + "\"");
            const std::string type = p.value("type", std::string());
            using T = AnimatorControllerParameterType;
            if (type == "float") {
                par.type = T::Float;
                par.defaultFloat = p.value("default", 0.f);
            } else if (type == "int") {
                par.type = T::Int;
                par.defaultInt = p.value("default", 0);
            } else if (type == "bool") {
                par.type = T::Bool;
                par.defaultBool = p.value("default", false);
            } else if (type == "trigger") {
                par.type = T::Trigger;
            } else {
                Fail(at, "type must be float, int, bool or trigger");
            }
            ctl->parameters.push_back(std::move(par));
        }
    }

    // Clip names may repeat here; lookups take the first match.
    if (root.contains("clips")) {
        for (size_t i = 0; i < root["clips"].size(); ++i) {
            const json& c = root["clips"][i];
            const std::string at = "clips[" + std::to_string(i) + "]";
            AnimationClip clip;
            clip.name = c.value("name", std::string());
            if (clip.name.empty()) Fail(at, "missing \"name\"");
            ReadClipBody(c, clip, at);
            ctl->animationClips.push_back(std::move(clip));
        }
    }

    // A single layer may be given as top-level "states"/"transitions".
    json layers = root.contains("layers") ? root["layers"] : json::array({root});
    // In the single-layer form the root object itself is the layer, so messages say layers[0] even
    // though the text has no "layers". An unnamed second layer becomes "Layer 1".
    for (size_t li = 0; li < layers.size(); ++li) {
        const json& lj = layers[li];
        const std::string lat = "layers[" + std::to_string(li) + "]";
        AnimatorLayer layer;
        layer.name = lj.value("name", li == 0 ? std::string("Base Layer") : "Layer " + std::to_string(li));
        if (!lj.contains("states") || lj["states"].empty()) Fail(lat, "no states");
        for (size_t si = 0; si < lj["states"].size(); ++si) {
            const json& sj = lj["states"][si];
            const std::string at = lat + ".states[" + std::to_string(si) + "]";
            AnimatorState st;
            st.name = sj.value("name", std::string());
            if (st.name.empty()) Fail(at, "missing \"name\"");
            if (layer.FindState(st.name) >= 0) Fail(at, "duplicate state \"" + st.name + "\"");
            st.speed = sj.value("speed", 1.f);
            // "clip" takes precedence: with it, inline clip keys on the state are ignored. With
            // neither, clip stays -1.
            if (sj.contains("clip")) {
                const std::string clipName = sj["clip"].get<std::string>();
                // Stops at the first match. Clips carried by earlier states are already in this
                // list, so they can be named here as well.
                for (size_t k = 0; k < ctl->animationClips.size() && st.clip < 0; ++k)
                    if (ctl->animationClips[k].name == clipName) st.clip = static_cast<int>(k);
                if (st.clip < 0) Fail(at, "unknown clip \"" + clipName + "\"");
            } else if (sj.contains("length") || sj.contains("events") || sj.contains("curves") ||
                       sj.contains("loop")) {
                // The state carries its own clip, named after it.
                AnimationClip clip;
                clip.name = st.name;
                ReadClipBody(sj, clip, at);
                ctl->animationClips.push_back(std::move(clip));
                st.clip = static_cast<int>(ctl->animationClips.size() - 1);
            }
            layer.states.push_back(std::move(st));
        }
        // Without "default" the index stays 0, which is valid because a layer without states was
        // rejected above.
        if (lj.contains("default")) {
            layer.defaultState = layer.FindState(lj["default"].get<std::string>());
            if (layer.defaultState < 0) Fail(lat, "unknown default state");
        }
        if (lj.contains("transitions")) {
            for (size_t ti = 0; ti < lj["transitions"].size(); ++ti) {
                const json& tj = lj["transitions"][ti];
                const std::string at = lat + ".transitions[" + std::to_string(ti) + "]";
                AnimatorTransition tr;
                // No "from" means any state, and from stays -1. All states of the layer are read
                // by now, so a transition may name any of them, with or without the layer prefix.
                const std::string from = tj.value("from", std::string("Any"));
                if (from != "Any") {
                    tr.from = layer.FindState(from);
                    if (tr.from < 0) Fail(at, "unknown state \"" + from + "\"");
                }
                tr.to = layer.FindState(tj.value("to", std::string()));
                if (tr.to < 0) Fail(at, "unknown or missing \"to\" state");
                tr.duration = std::max(0.f, tj.value("duration", 0.f));
                if (tj.contains("exitTime")) tr.exitTime = tj["exitTime"].get<float>();
                tr.canTransitionToSelf = tj.value("canTransitionToSelf", false);
                if (tj.contains("conditions")) {
                    for (const json& cj : tj["conditions"]) {
                        AnimatorCondition c;
                        c.parameter = cj.value("param", std::string());
                        const int p = ctl->FindParameter(c.parameter);
                        if (p < 0) Fail(at, "unknown parameter \"" + c.parameter + "\"");
                        // Chooses the mode when none is given. A bool or trigger must be set; a
                        // number must be greater than the threshold, 0 by default, so a bare
                        // {"param": "speed"} means speed > 0.
                        const bool boolish =
                            ctl->parameters[p].type == AnimatorControllerParameterType::Bool ||
                            ctl->parameters[p].type == AnimatorControllerParameterType::Trigger;
                        c.mode = ReadMode(cj.value("mode", std::string(boolish ? "if" : "greater")), at);
                        c.threshold = cj.value("value", 0.f);
                        tr.conditions.push_back(std::move(c));
                    }
                }
                // Without either, the transition would have nothing to wait for.
                if (tr.conditions.empty() && !tr.exitTime) Fail(at, "needs conditions or an exitTime");
                layer.transitions.push_back(std::move(tr));
            }
        }
        ctl->layers.push_back(std::move(layer));
    }
    return ctl;
}

}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const std::string& text,
                                                                 std::string& error) {
    // Checked on the raw text, so input nested too deeply never reaches json::parse.
    if (!JsonDepthWithin(text)) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return nullptr;
    }
    try {
        return Parse(json::parse(text));
    } catch (const ParseError& e) {
        error = e.message;
    } catch (const json::exception& e) {
        // Covers both syntax errors and values of the wrong type met while reading. These messages
        // come from the library and lack the position that Fail puts in front.
        error = e.what();
    }
    return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::Load(const std::string& file, std::string& error) {
    const auto text = ReadTextFile(file, &error);
    if (!text) return nullptr;
    auto ctl = FromJson(*text, error);
    // Prefixes the file to the parse message, as in: hero.json: parameters[0]: missing "name". A
    // read failure returns earlier with the message ReadTextFile gave.
    if (!ctl) error = file + ": " + error;
    return ctl;
}

namespace {
// The variable exists only so that its initialiser runs at startup and registers the loader.
[[maybe_unused]] const bool registered = [] {
    AssetLoader l;
    l.type = std::type_index(typeid(AnimatorController));
    l.kind = "animator controller";
    l.extensions = {".controller.json", ".json"};
    // `file` is what gets opened, `path` is what the asset remembers. The name is the part after
    // the last slash with its extension: "anim/hero.json" gives "hero.json".
    l.load = [](const std::string& file, const std::string& path,
                std::string& error) -> std::shared_ptr<Asset> {
        auto ctl = AnimatorController::Load(file, error);
        if (ctl) {
            ctl->path = path;
            const auto slash = path.find_last_of('/');
            ctl->name = slash == std::string::npos ? path : path.substr(slash + 1);
        }
        return ctl;
    };
    AssetLoaders::Register(std::move(l));
    return true;
}();
}  // namespace

}  // namespace engine
