/*
 * Connects audio sources and the listener in the scene to one sound backend. Sources and listeners
 * add themselves to the system's lists when enabled and leave when disabled. A source starts
 * voices on the backend and keeps their ids; at the end of each frame the system has every listed
 * source push its current settings to those voices, then ticks the backend. The lists hold raw
 * pointers, so a component must leave them before it is freed.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

AudioSystem::AudioSystem() = default;
AudioSystem::~AudioSystem() {
    if (backend_) backend_->StopAll();
}

AudioSystem& AudioSystem::Get() {
    // Needs a current engine. Code that may run without one, such as Stop and IsPlaying, checks
    // Engine::Current() first.
    return Engine::Current()->GetModule<AudioSystem>();
}

// The choice is made once and kept, so the environment variable has no effect after the first
// call.
AudioBackend& AudioSystem::Backend() {
    if (!backend_) {
        const char* env = std::getenv("KORVANE_AUDIO");
        if (env && std::strcmp(env, "null") == 0) {
            backend_ = std::make_unique<NullAudioDevice>();
        } else {
            std::string error;
            backend_ = OpenOpenAlBackend(error);
            if (!backend_) {
                Log::Warning("Audio: " + error + "; using the silent null device");
                backend_ = std::make_unique<NullAudioDevice>();
            }
        }
    }
    return *backend_;
}

// The system owns the returned device; the reference is good until the backend is replaced or the
// system is destroyed.
NullAudioDevice& AudioSystem::UseNullDevice() {
    if (backend_) backend_->StopAll();
    auto dev = std::make_unique<NullAudioDevice>();
    NullAudioDevice* raw = dev.get();
    backend_ = std::move(dev);
    return *raw;
}

// Goes through Backend(), so asking this question opens the device if none is open yet.
NullAudioDevice* AudioSystem::Null() {
    return dynamic_cast<NullAudioDevice*>(&Backend());
}

AudioListener* AudioSystem::Listener() const {
    return listeners_.empty() ? nullptr : listeners_.front();
}

// Does nothing until something has opened a backend. Settings are pushed first, so Tick runs with
// this frame's pitch and loop values.
void AudioSystem::OnEndOfFrame() {
    if (!backend_) return;
    for (AudioSource* s : sources_) s->PushParams();
    backend_->Tick();
}

void AudioSystem::OnShutdown() {
    if (backend_) backend_->StopAll();
    sources_.clear();
    listeners_.clear();
}

// AudioSource

namespace {
std::string_view OwnerName(const Component* c) {
    return c->gameObject() ? std::string_view(c->gameObject()->name) : std::string_view();
}
}  // namespace

bool AudioSource::CanPlay(const char* what) const {
    if (IsActiveAndEnabled()) return true;
    Log::Warning(std::string("AudioSource.") + what + ": the source is disabled or inactive", this);
    return false;
}

// Volume after mute, master volume and distance. Attenuation is minDistance divided by the
// distance, and spatialBlend mixes it with the flat level. With minDistance 1, distance 4 and
// blend 0.5, attenuation is 0.25 and the factor 0.5 + 0.5 x 0.25 = 0.625. Without a listener there
// is no attenuation.
float AudioSource::Gain(float volumeScale) const {
    if (mute) return 0.f;
    AudioSystem& sys = AudioSystem::Get();
    float att = 1.f;
    if (spatialBlend > 0.f) {
        if (AudioListener* l = sys.Listener()) {
            const float d = Vector3::Distance(transform()->Position(), l->transform()->Position());
            // The small floor prevents dividing zero by zero, and maxD is kept at or above minD
            // because std::clamp requires ordered bounds. Beyond maxD the level stays at minD /
            // maxD instead of fading to silence.
            const float minD = std::max(minDistance, 1e-3f);
            const float maxD = std::max(maxDistance, minD);
            att = minD / std::clamp(d, minD, maxD);
        }
    }
    const float blend = std::clamp(spatialBlend, 0.f, 1.f);
    return std::max(0.f, volume * volumeScale * sys.masterVolume * (1.f - blend + blend * att));
}

static VoiceParams ParamsOf(const AudioSource& s, float scale, bool loop) {
    VoiceParams p;
    p.volume = std::clamp(s.volume, 0.f, 1.f) * scale;
    p.gain = s.Gain(scale);
    p.pitch = s.pitch;
    p.loop = loop;
    p.muted = s.mute;
    return p;
}

void AudioSource::Play() {
    if (!CanPlay("Play")) return;
    AudioBackend& b = AudioSystem::Get().Backend();
    // The old voice is stopped before the clip is checked, so Play with no clip set silences the
    // main voice. One-shots carry on.
    if (voice_) b.Stop(voice_);
    voice_ = 0;
    if (!clip) return;
    voice_ = b.Start(clip, ParamsOf(*this, 1.f, loop), false, OwnerName(this));
}

// Stops the main voice and all one-shots. Returning early when there are none also keeps a silent
// source from opening the device.
void AudioSource::Stop() {
    if ((!voice_ && oneShots_.empty()) || !Engine::Current()) return;
    AudioBackend& b = AudioSystem::Get().Backend();
    if (voice_) b.Stop(voice_);
    voice_ = 0;
    for (auto& o : oneShots_) b.Stop(o.voice);
    oneShots_.clear();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
    if (!c || !CanPlay("PlayOneShot")) return;
    AudioBackend& b = AudioSystem::Get().Backend();
    const float scale = std::max(0.f, volumeScale);
    // An id of 0 means no voice was started, so there is nothing to track. The scale is stored
    // because PushParams recomputes the volume each frame.
    if (uint32_t v = b.Start(c, ParamsOf(*this, scale, false), true, OwnerName(this)))
        oneShots_.push_back({v, scale});
}

bool AudioSource::IsPlaying() const {
    if (!Engine::Current()) return false;
    AudioBackend& b = AudioSystem::Get().Backend();
    if (voice_ && b.IsPlaying(voice_)) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [&](const OneShot& o) { return b.IsPlaying(o.voice); });
}

float AudioSource::Time() const {
    if (!voice_ || !Engine::Current()) return 0.f;
    return AudioSystem::Get().Backend().Position(voice_);
}

// Forgets voices that have finished and refreshes the rest. One-shots keep their own scale and
// never loop, even when the source's loop is set.
void AudioSource::PushParams() {
    AudioBackend& b = AudioSystem::Get().Backend();
    if (voice_) {
        if (b.IsPlaying(voice_))
            b.Update(voice_, ParamsOf(*this, 1.f, loop));
        else
            voice_ = 0;
    }
    std::erase_if(oneShots_, [&](const OneShot& o) { return !b.IsPlaying(o.voice); });
    for (auto& o : oneShots_) b.Update(o.voice, ParamsOf(*this, o.scale, false));
}

void AudioSource::OnEnable() {
    // Room for as many overlapping one-shots as a device plays voices at once: one source
    // commonly plays every sound effect.
    oneShots_.reserve(kOneShotRoom);
    AudioSystem& sys = AudioSystem::Get();
    // Listed before playing, so a sound started here gets its updates from the same frame's end.
    sys.sources_.push_back(this);
    sys.Preload(clip);
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    if (Engine* e = Engine::Current())
        if (auto* sys = e->FindModule<AudioSystem>()) std::erase(sys->sources_, this);
}

// After OnDisable has already stopped everything, this call returns at once.
void AudioSource::OnDestroy() {
    Stop();
}

// Listeners queue in the order they were enabled. When the front one is disabled, the next takes
// over.
void AudioListener::OnEnable() {
    AudioSystem::Get().listeners_.push_back(this);
}
void AudioListener::OnDisable() {
    if (Engine* e = Engine::Current())
        if (auto* sys = e->FindModule<AudioSystem>()) std::erase(sys->listeners_, this);
}

}  // namespace engine

// Registers the public settings only; voice ids and the one-shot list are run-time state and stay
// out.
REGISTER_COMPONENT(engine::AudioSource) {
    t.Base<engine::Component>();
    t.Field("clip", &engine::AudioSource::clip);
    t.Field("playOnAwake", &engine::AudioSource::playOnAwake);
    t.Field("loop", &engine::AudioSource::loop);
    t.Field("mute", &engine::AudioSource::mute);
    t.Field("volume", &engine::AudioSource::volume);
    t.Field("pitch", &engine::AudioSource::pitch);
    t.Field("spatialBlend", &engine::AudioSource::spatialBlend);
    t.Field("minDistance", &engine::AudioSource::minDistance);
    t.Field("maxDistance", &engine::AudioSource::maxDistance);
}

REGISTER_COMPONENT(engine::AudioListener) {
    t.Base<engine::Component>();
}
