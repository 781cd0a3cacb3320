/*
 * Loads skeletons from JSON or builds one in code, plays named clips on tracks and draws the posed
 * bones as coloured quads. A track entry points straight at a clip inside the shared skeleton
 * data, so that data has to outlive the tracks using it. Each frame, Update moves the track times
 * and retires ended entries, Pose samples the clips into offsets per bone, BoneSegments chains
 * those from parent to child, and Render turns the segments into triangles. The chain works in a
 * single pass because parents stand before their children in the bone list, an order the JSON
 * reader enforces.
 */
#include "engine/anim/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TextFile.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

using nlohmann::json;

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;

template <typename V>
V SampleKeys(const std::vector<std::pair<float, V>>& keys, float t, V fallback) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            const auto& [t0, v0] = keys[i - 1];
            const auto& [t1, v1] = keys[i];
            // Two keys at the same time make a step: at exactly that time the earlier key's value
            // holds, and later times start from the second.
            const float u = t1 > t0 ? (t - t0) / (t1 - t0) : 1.f;
            return v0 + (v1 - v0) * u;
        }
    }
    return keys.back().second;
}

// Positive angles turn counter-clockwise: (1, 0) by 90 degrees becomes (0, 1).
Vector2 Rotate(Vector2 v, float deg) {
    const float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Keeps the loaded asset's name/path when the resources module loads it.
const bool kRegistered = [] {
    AssetLoader l;
    l.type = std::type_index(typeid(SkeletonData));
    l.kind = "skeleton";
    l.extensions = {".skeleton.json", ".json"};
    l.load = [](const std::string& file, const std::string& path,
                std::string& error) -> std::shared_ptr<Asset> {
        const auto text = ReadTextFile(file, &error);
        if (!text) return nullptr;
        auto d = SkeletonData::FromJson(*text, error);
        if (d) d->path = path;
        return d;
    };
    l.generate = [](const std::string& path) -> std::shared_ptr<Asset> {
        // Just the last path component picks the built-in skeleton, so "a/b/DeadZoneCreature" and
        // "DeadZoneCreature" give the same one. Any other name yields null.
        const auto slash = path.find_last_of('/');
        auto d = SkeletonData::Builtin(slash == std::string::npos ? path : path.substr(slash + 1));
        if (d) d->path = path;
        return d;
    };
    AssetLoaders::Register(std::move(l));
    return true;
}();
}  // namespace

int SkeletonData::FindBone(std::string_view n) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == n) return static_cast<int>(i);
    return -1;
}

// The result points into the animations vector, so adding or removing clips while a track plays
// would leave its entry dangling.
const SkeletonAnimationClip* SkeletonData::FindAnimation(std::string_view n) const {
    for (auto& a : animations)
        if (a.name == n) return &a;
    return nullptr;
}

// On failure returns null with `error` set; the half-built skeleton is dropped. Exceptions from
// the JSON library (a missing key, a wrong type) and the ones thrown here end in the same handler.
std::shared_ptr<SkeletonData> SkeletonData::FromJson(const std::string& text, std::string& error) {
    // Tested on the raw text, so a document nested too deeply is refused before a tree is built
    // from it.
    if (!JsonDepthWithin(text)) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return nullptr;
    }
    try {
        const json root = json::parse(text);
        auto d = std::make_shared<SkeletonData>();
        for (const json& b : root.at("bones")) {
            SkeletonBone bone;
            bone.name = b.at("name").get<std::string>();
            // Parents and timelines refer to bones by name, so a second bone of the same name
            // could never be reached.
            if (d->FindBone(bone.name) >= 0) throw std::runtime_error("duplicate bone " + bone.name);
            if (b.contains("parent")) {
                // Searches the bones read so far, which gives each parent a smaller index than its
                // child and rules out cycles. A bone naming itself fails too, as it isn't in the
                // list yet.
                bone.parent = d->FindBone(b["parent"].get<std::string>());
                if (bone.parent < 0)
                    throw std::runtime_error("bone " + bone.name + ": parent must come first");
            }
            bone.position = {b.value("x", 0.f), b.value("y", 0.f)};
            bone.rotation = b.value("rotation", 0.f);
            bone.length = b.value("length", 0.f);
            bone.width = b.value("width", 0.1f);
            // A negative share would swap the two corners at the bone's end and cross the quad's
            // sides. There is no upper limit, so a bone may widen towards its tip.
            bone.tip = std::max(0.f, b.value("tip", 0.6f));
            if (b.contains("color") && !Color::TryParseHtmlString(b["color"].get<std::string>(), bone.color))
                throw std::runtime_error("bone " + bone.name + ": bad color");
            d->bones.push_back(std::move(bone));
        }
        if (root.contains("animations")) {
            for (const auto& [name, a] : root["animations"].items()) {
                SkeletonAnimationClip clip;
                clip.name = name;
                // Latest key time over all bones and channels, the clip's length unless the file
                // gives one: keys ending at 0.5 and 1.2 s make a 1.2 s clip.
                float last = 0.f;
                if (a.contains("bones")) {
                    for (const auto& [boneName, tl] : a["bones"].items()) {
                        SkeletonBoneTimeline t;
                        t.bone = d->FindBone(boneName);
                        if (t.bone < 0)
                            throw std::runtime_error("animation " + name + ": unknown bone " + boneName);
                        // Keys are stored in file order without sorting, so the file has to list
                        // them by rising time for SampleKeys. Missing values fall back to no
                        // change: 0 for angles and offsets, 1 for scales.
                        for (const json& k : tl.value("rotate", json::array()))
                            t.rotate.emplace_back(k.value("time", 0.f), k.value("angle", 0.f));
                        for (const json& k : tl.value("translate", json::array()))
                            t.translate.emplace_back(k.value("time", 0.f),
                                                     Vector2(k.value("x", 0.f), k.value("y", 0.f)));
                        for (const json& k : tl.value("scale", json::array()))
                            t.scale.emplace_back(k.value("time", 0.f),
                                                 Vector2(k.value("x", 1.f), k.value("y", 1.f)));
                        for (auto& k : t.rotate) last = std::max(last, k.first);
                        for (auto& k : t.translate) last = std::max(last, k.first);
                        for (auto& k : t.scale) last = std::max(last, k.first);
                        clip.timelines.push_back(std::move(t));
                    }
                }
                // A given duration wins even when it is shorter than the last key. With neither
                // keys nor a duration the length is 0, and Pose then samples at time 0.
                clip.duration = a.value("duration", last);
                d->animations.push_back(std::move(clip));
            }
        }
        return d;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

std::shared_ptr<SkeletonData> SkeletonData::Builtin(const std::string& name) {
    if (name != "DeadZoneCreature") return nullptr;
    auto d = std::make_shared<SkeletonData>();
    d->name = name;
    const Color body{0.45f, 0.12f, 0.35f, 1.f}, jaw{0.75f, 0.2f, 0.25f, 1.f}, eye{1.f, 0.9f, 0.2f, 1.f};
    auto add = [&](const char* n, int parent, Vector2 pos, float rot, float len, float width, Color c) {
        d->bones.push_back({n, parent, pos, rot, len, width, c, 0.6f});
        return static_cast<int>(d->bones.size() - 1);
    };
    // Turned by 90 degrees, so the chain along each bone's +x rises along the skeleton's +y. Its
    // zero length keeps Render from drawing it.
    const int root = add("root", -1, {0, 0}, 90, 0, 0, body);
    int prev = root;
    // Each segment starts 0.6 along its parent, which is the parent's length, so they join end to
    // end. Widths shrink as 1.0, 0.85, 0.7, 0.55.
    for (int i = 0; i < 4; ++i)
        prev = add(("body" + std::to_string(i + 1)).c_str(), prev, {i == 0 ? 0.f : 0.6f, 0}, 0, 0.6f,
                   1.0f - 0.15f * i, body);
    // Both jaws hinge at the end of the last body segment, 30 degrees to either side of it; the
    // eyes sit on that same segment.
    add("jawUpper", prev, {0.6f, 0}, 30, 0.6f, 0.25f, jaw);
    add("jawLower", prev, {0.6f, 0}, -30, 0.6f, 0.25f, jaw);
    add("eyeLeft", prev, {0.35f, 0.2f}, 0, 0.15f, 0.15f, eye);
    add("eyeRight", prev, {0.35f, -0.2f}, 0, 0.15f, 0.15f, eye);

    // Sway of the body and a bite of the jaws; faster and wider the closer the prey.
    auto make = [&](const char* n, float period, float sway, float bite) {
        SkeletonAnimationClip c;
        c.name = n;
        c.duration = period;
        for (int i = 0; i < 4; ++i) {
            SkeletonBoneTimeline t;
            t.bone = d->FindBone("body" + std::to_string(i + 1));
            // Neighbouring segments bend against each other: a sway of 4 gives 4, -2.4, 4, -2.4
            // degrees. The keys begin and end at 0, so the loop closes without a jump.
            const float a = sway * (i % 2 == 0 ? 1.f : -0.6f);
            t.rotate = {{0.f, 0.f}, {period * 0.25f, a}, {period * 0.75f, -a}, {period, 0.f}};
            c.timelines.push_back(std::move(t));
        }
        SkeletonBoneTimeline up, down;
        up.bone = d->FindBone("jawUpper");
        down.bone = d->FindBone("jawLower");
        // The bite adds to the rest angle and peaks halfway through. With a bite of 30 the jaws
        // open from 30 and -30 to 60 and -60 degrees.
        up.rotate = {{0.f, 0.f}, {period * 0.5f, bite}, {period, 0.f}};
        down.rotate = {{0.f, 0.f}, {period * 0.5f, -bite}, {period, 0.f}};
        c.timelines.push_back(std::move(up));
        c.timelines.push_back(std::move(down));
        d->animations.push_back(std::move(c));
    };
    make("idle", 2.0f, 4.f, 5.f);
    make("gongji1", 1.6f, 8.f, 10.f);
    make("gongji2", 1.0f, 14.f, 20.f);
    make("gongji3", 0.6f, 20.f, 30.f);
    return d;
}

// AnimationState

void AnimationState::SetData(std::shared_ptr<SkeletonData> data) {
    // Runs while the old data is still held, so the End handlers get entries whose clip still
    // exists.
    ClearTracks();
    data_ = std::move(data);
    if (!data_) return;
    // Room for switching animations on a track without the heap: the entry that starts, the
    // one that ends, and their lists.
    ended_.reserve(4);
    spare_.reserve(4);
    while (spare_.size() < 2) spare_.push_back(std::make_unique<TrackEntry>());
}

// A negative index means track 0. Asking for track 3 on an empty state also creates 0 to 2, which
// stay without an entry and are skipped by Update and Pose.
AnimationState::Track& AnimationState::TrackAt(int track) {
    track = std::max(0, track);
    if (static_cast<int>(tracks_.size()) <= track) tracks_.resize(static_cast<size_t>(track) + 1);
    return tracks_[static_cast<size_t>(track)];
}

// Returns null before touching any track when there is no data or no such clip, so a wrong name
// leaves the current animation playing.
std::unique_ptr<TrackEntry> AnimationState::Make(int track, std::string_view name, bool loop) {
    const SkeletonAnimationClip* clip = data_ ? data_->FindAnimation(name) : nullptr;
    if (!clip) {
        Log::Warning("AnimationState: no animation named '" + std::string(name) + "'");
        return nullptr;
    }
    std::unique_ptr<TrackEntry> e;
    if (spare_.empty()) {
        e = std::make_unique<TrackEntry>();
    } else {
        e = std::move(spare_.back());
        spare_.pop_back();
        // Resetting the entry would throw away its string's buffer, so the string is moved out
        // first and put back afterwards. Inside this block `name` hides the parameter.
        std::string name = std::move(e->animationName);  // keeps its room
        *e = TrackEntry{};
        e->animationName = std::move(name);
    }
    e->trackIndex = std::max(0, track);
    e->animationName.assign(clip->name);
    e->loop = loop;
    e->clip = clip;
    return e;
}

// End for the old entry comes before Start for the new one, and during End the track has no
// current entry. The old one is parked in ended_ first, so the pointer given to handlers stays
// valid. A null `e` just clears the track.
void AnimationState::Begin(Track& t, std::unique_ptr<TrackEntry> e) {
    if (t.current) {
        TrackEntry* old = t.current.get();
        ended_.push_back(std::move(t.current));
        End.Invoke(old);
    }
    t.current = std::move(e);
    if (t.current) Start.Invoke(t.current.get());
}

// The returned pointer stays owned by the state. Once the entry has ended, the next Update puts it
// up for reuse, so it shouldn't be kept beyond that.
TrackEntry* AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    auto e = Make(track, name, loop);
    if (!e) return nullptr;
    TrackEntry* raw = e.get();
    Track& t = TrackAt(track);
    // Queued entries were never started, so they are retired without an End event.
    for (auto& q : t.queue) ended_.push_back(std::move(q));
    t.queue.clear();
    Begin(t, std::move(e));
    return raw;
}

TrackEntry* AnimationState::AddAnimation(int track, std::string_view name, bool loop, float delay) {
    auto e = Make(track, name, loop);
    if (!e) return nullptr;
    TrackEntry* raw = e.get();
    Track& t = TrackAt(track);
    // On an idle track the entry becomes current at once, with its delay as negative time. A delay
    // of 0.5 starts at -0.5; Start fires now, but Pose ignores the entry until its time reaches 0.
    if (!t.current && t.queue.empty()) {
        e->delay = std::max(0.f, delay);
        e->trackTime = -e->delay;
        Begin(t, std::move(e));
        return raw;
    }
    e->delay = std::max(0.f, delay);
    t.queue.push_back(std::move(e));
    return raw;
}

// Unlike TrackAt, this neither clamps the index nor creates tracks.
TrackEntry* AnimationState::GetCurrent(int track) {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return nullptr;
    return tracks_[static_cast<size_t>(track)].current.get();
}

void AnimationState::ClearTrack(int track) {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return;
    Track& t = tracks_[static_cast<size_t>(track)];
    for (auto& q : t.queue) ended_.push_back(std::move(q));
    t.queue.clear();
    Begin(t, nullptr);
}

void AnimationState::ClearTracks() {
    for (int i = 0; i < static_cast<int>(tracks_.size()); ++i) ClearTrack(i);
}

void AnimationState::Update(float deltaTime) {
    // Entries that ended since the last update were kept for pointers still in use. From here on
    // Make may hand them out again.
    for (auto& e : ended_) spare_.push_back(std::move(e));
    ended_.clear();
    const float dt = deltaTime * timeScale;
    // Tracks are reached by index on each access, because an event handler may add a track and so
    // move the vector's storage.
    for (size_t ti = 0; ti < tracks_.size(); ++ti) {
        TrackEntry* e = tracks_[ti].current.get();
        if (!e) continue;
        const float dur = e->AnimationDuration();
        const float before = e->trackTime;
        e->trackTime += dt * e->timeScale;
        const float after = e->trackTime;
        // Still inside the delay, or a clip without length; the divisions below need a positive
        // duration.
        if (dur <= 0.f || after < 0.f) continue;
        // A loop counts the ends passed in this step: with a duration of 1.6, going from 1.5 to
        // 3.3 gives 2 - 0 = 2. The count is capped at 16, so a huge step can't flood the handlers.
        // `before` is raised to 0, otherwise leaving the delay would count as a pass.
        int completes = 0;
        if (e->loop)
            completes = std::min(16, static_cast<int>(std::floor(after / dur)) -
                                         static_cast<int>(std::floor(std::max(before, 0.f) / dur)));
        else
            completes = before < dur && after >= dur ? 1 : 0;
        for (int i = 0; i < completes; ++i) {
            Complete.Invoke(e);
            if (tracks_[ti].current.get() != e) break;  // a handler replaced it
        }
        Track& t = tracks_[ti];
        if (t.current.get() != e || t.queue.empty()) continue;
        // The next queued entry starts once the current one has reached its end plus the delay.
        const float end =
            (e->loop ? std::max(1.f, std::ceil(before / dur)) * dur : dur) + t.queue.front()->delay;
        if (after >= end) {
            auto next = std::move(t.queue.front());
            t.queue.erase(t.queue.begin());
            // The overshoot carries over: a 1.6 s one-shot that reaches 1.65 s, followed by an
            // entry without delay, starts that one at 0.05 s, so chained clips lose no time.
            next->trackTime = after - end;
            Begin(t, std::move(next));
        }
    }
}

// Tracks are applied in index order and overwrite rather than add. A channel without keys leaves
// what an earlier track wrote, so one track can turn a bone while another moves it.
std::vector<AnimationState::BonePose> AnimationState::Pose() const {
    std::vector<BonePose> pose(data_ ? data_->bones.size() : 0);
    for (const Track& t : tracks_) {
        const TrackEntry* e = t.current.get();
        if (!e || !e->clip || e->trackTime < 0.f) continue;
        const float dur = e->clip->duration;
        // Loops wrap, so 5 s into a 2 s clip samples at 1 s; a one-shot stays on its last pose.
        const float time = dur <= 0.f ? 0.f
                           : e->loop  ? std::fmod(e->trackTime, dur)
                                      : std::min(e->trackTime, dur);
        for (const SkeletonBoneTimeline& tl : e->clip->timelines) {
            if (tl.bone < 0 || tl.bone >= static_cast<int>(pose.size())) continue;
            BonePose& p = pose[static_cast<size_t>(tl.bone)];
            if (!tl.rotate.empty()) p.rotate = SampleKeys(tl.rotate, time, 0.f);
            if (!tl.translate.empty()) p.translate = SampleKeys(tl.translate, time, Vector2());
            if (!tl.scale.empty()) p.scale = SampleKeys(tl.scale, time, Vector2(1, 1));
        }
    }
    return pose;
}

// SkeletonAnimation

AnimationState& SkeletonAnimation::state() {
    // Picks up a changed skeletonDataAsset on the next call, which also clears the tracks. The
    // const methods read state_ directly and see the old data until then.
    if (state_.Data() != skeletonDataAsset) state_.SetData(skeletonDataAsset);
    return state_;
}

void SkeletonAnimation::Awake() {
    if (skeletonDataAsset && !animationName.empty()) state().SetAnimation(0, animationName, loop);
}

void SkeletonAnimation::OnEnable() {
    AnimationSystem::Add(AnimationSystem::Get().skeletons, this);
}

void SkeletonAnimation::OnDisable() {
    // Find can give null, and then there is no list to leave.
    if (AnimationSystem* s = AnimationSystem::Find()) std::erase(s->skeletons, this);
}

void SkeletonAnimation::Update(float deltaTime) {
    // Copied on each update, so a speed set directly on the state is overwritten; set it on the
    // component instead.
    state().timeScale = timeScale;
    state_.Update(deltaTime);
}

std::vector<std::pair<Vector3, Vector3>> SkeletonAnimation::BoneSegments() const {
    std::vector<std::pair<Vector3, Vector3>> out;
    const SkeletonData* d = state_.Data().get();
    if (!d) return out;
    const auto pose = state_.Pose();
    struct World {
        Vector2 pos;
        float angle = 0;
        Vector2 scale{1, 1};
    };
    // Filled in bone order. Each bone reads its parent's finished entry, which is why parents have
    // to come first.
    std::vector<World> w(d->bones.size());
    for (size_t i = 0; i < d->bones.size(); ++i) {
        const SkeletonBone& b = d->bones[i];
        const World parent = b.parent >= 0 ? w[static_cast<size_t>(b.parent)] : World{};
        const Vector2 local = b.position + pose[i].translate;
        // The parent's scale applies before its rotation. At rest body2 sits at (0.6, 0) in a
        // parent turned by 90 degrees, which puts it 0.6 above that parent.
        w[i].pos = parent.pos + Rotate({local.x * parent.scale.x, local.y * parent.scale.y}, parent.angle);
        w[i].angle = parent.angle + b.rotation + pose[i].rotate;
        w[i].scale = {parent.scale.x * pose[i].scale.x, parent.scale.y * pose[i].scale.y};
        const Vector2 end = w[i].pos + Rotate({b.length * w[i].scale.x, 0}, w[i].angle);
        // Bones without length get a segment too, so that indices here match those in `bones`;
        // Render pairs them by index.
        out.emplace_back(transform()->TransformPoint({w[i].pos.x, w[i].pos.y, 0}),
                         transform()->TransformPoint({end.x, end.y, 0}));
    }
    return out;
}

void SkeletonAnimation::Render(RenderQueue& queue) {
    const SkeletonData* d = state_.Data().get();
    if (!d) return;
    const auto segs = BoneSegments();
    const Vector3 normal = transform()->Forward();
    // The segments are already in world space while the width is in skeleton units, so it is
    // scaled here. The pose's own scale changes a bone's length but not its width.
    const float scale = transform()->LossyScale().y;
    const Color tint = ActiveMaterial().color;
    for (size_t i = 0; i < segs.size(); ++i) {
        const SkeletonBone& b = d->bones[i];
        if (b.length <= 0.f || b.width <= 0.f) continue;
        const auto& [a, e] = segs[i];
        const Vector3 along = e - a;
        // Crossing the plane's normal with the bone gives the sideways direction within the
        // figure's plane. A width of 1 at scale 1 reaches 0.5 to each side, and a tip of 0.6
        // narrows that to 0.3 at the far end.
        Vector3 side = Vector3::Cross(normal, along).Normalized() * (0.5f * b.width * scale);
        const Color c = b.color * tint;
        const RenderQueue::Vert v0{a + side, c, {0, 0}}, v1{a - side, c, {0, 1}},
            v2{e - side * b.tip, c, {1, 1}}, v3{e + side * b.tip, c, {1, 0}};
        // Bones later in the list draw on top: a positive bias sorts nearer the camera.
        queue.Triangle(v0, v1, v2, nullptr, sortingOrder, 0.001f * static_cast<float>(i));
        // Second half of the quad, sharing the v0-v2 diagonal and the same bias so both halves
        // sort together.
        queue.Triangle(v0, v2, v3, nullptr, sortingOrder, 0.001f * static_cast<float>(i));
    }
}

}  // namespace engine

// The registry knows the fields by these strings, so they don't follow when a member is renamed.
// The playback state isn't listed; Awake starts it from these fields.
REGISTER_COMPONENT(engine::SkeletonAnimation) {
    t.Base<engine::Renderer>();
    t.Field("skeletonDataAsset", &engine::SkeletonAnimation::skeletonDataAsset);
    t.Field("animationName", &engine::SkeletonAnimation::animationName);
    t.Field("loop", &engine::SkeletonAnimation::loop);
    t.Field("timeScale", &engine::SkeletonAnimation::timeScale);
}
