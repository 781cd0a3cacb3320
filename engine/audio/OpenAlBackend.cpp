#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr size_t kMaxVoices = 64;

class OpenAlBackend : public AudioBackend {
public:
    OpenAlBackend(ALCdevice* d, ALCcontext* c) : device_(d), context_(c) {
        voices_.reserve(kMaxVoices);
        spare_.reserve(kMaxSources);
        // The sources of the usual number of voices at once, made before play.
        for (size_t i = 0; i < kFirstSources; ++i)
            if (ALuint id = NewSource()) spare_.push_back(Source{id});
        FillVoiceUpdates();
    }
    ~OpenAlBackend() override {
        StopAll();
        for (const Source& s : spare_) alDeleteSources(1, &s.id);
        for (auto& [k, b] : buffers_) alDeleteBuffers(1, &b.id);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }
    const char* Name() const override { return "openal"; }

    uint32_t Start(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, bool /*oneShot*/,
                   std::string_view /*sourceName*/) override {
        if (!Playable(clip)) return 0;
        if (voices_.size() >= kMaxVoices) {
            Tick();
            if (voices_.size() >= kMaxVoices) {
                if (!warnedFull_) Log::Warning("Audio: too many voices playing; sound skipped");
                warnedFull_ = true;
                return 0;
            }
        }
        const ALuint buffer = BufferFor(clip);
        if (!buffer) return 0;
        Source src = TakeSource(buffer);
        if (!src.id) return 0;
        Apply(src, p);
        alSourcePlay(src.id);
        const uint32_t id = next_++;
        voices_.push_back(Voice{id, src, clip});
        return id;
    }

    void Stop(uint32_t voice) override {
        if (Voice* v = Find(voice)) Remove(*v);
    }

    void Update(uint32_t voice, const VoiceParams& p) override {
        if (Voice* v = Find(voice)) Apply(v->src, p);
    }

    bool IsPlaying(uint32_t voice) const override {
        const Voice* v = Find(voice);
        return v && Playing(*v);
    }

    float Position(uint32_t voice) const override {
        const Voice* v = Find(voice);
        if (!v) return 0.f;
        ALfloat s = 0.f;
        alGetSourcef(v->src.id, AL_SEC_OFFSET, &s);
        return s;
    }

    void Tick() override {
        for (size_t i = 0; i < voices_.size();) {
            if (!Playing(voices_[i]))
                Remove(voices_[i]);  // the last voice moves to i
            else
                ++i;
        }
        // Buffers of clips nobody holds any more.
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (it->second.clip.expired()) {
                DeleteBuffer(it->second.id);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The clip's buffer, and kSourcesPerClip sources holding it.
    void Preload(const std::shared_ptr<AudioClip>& clip) override {
        if (!Playable(clip)) return;
        const ALuint buffer = BufferFor(clip);
        if (!buffer) return;
        size_t held = 0;
        for (const Source& s : spare_) held += s.buffer == buffer;
        for (const Voice& v : voices_) held += v.src.buffer == buffer;
        while (held < kSourcesPerClip) {
            Source s;
            if (!TakeUnheld(s)) break;
            Bind(s, buffer);
            spare_.push_back(s);
            ++held;
        }
    }

    void StopAll() override {
        for (Voice& v : voices_) Release(v);
        voices_.clear();
    }

private:
    // Mono or stereo samples OpenAL can take.
    static bool Playable(const std::shared_ptr<AudioClip>& clip) {
        return clip && !clip->samples.empty() && clip->channels >= 1 && clip->channels <= 2;
    }

    // The sources made with the device; more are made when more clips are readied or more voices
    // of one clip play at once than it has sources.
    static constexpr size_t kFirstSources = 96;
    // OpenAL allocates whenever a source's buffer is set, so a readied clip keeps sources of its
    // own for that many of its voices at once.
    static constexpr size_t kSourcesPerClip = 8;
    // Our own bound on sources (the library's usual limit is 256).
    static constexpr size_t kMaxSources = 240;

    // A source with what was last set on it: a finished voice's source keeps its buffer, so the
    // next voice of the same clip sets nothing (OpenAL allocates on every buffer set), and
    // parameters are set only when they change.
    struct Source {
        ALuint id = 0;
        ALuint buffer = 0;
        float gain = -1.f, pitch = -1.f;
        int loop = -1;
    };
    struct Voice {
        uint32_t id = 0;
        Source src;
        std::shared_ptr<AudioClip> clip;
    };

    Voice* Find(uint32_t id) {
        for (Voice& v : voices_)
            if (v.id == id) return &v;
        return nullptr;
    }
    const Voice* Find(uint32_t id) const { return const_cast<OpenAlBackend*>(this)->Find(id); }
    static bool Playing(const Voice& v) {
        ALint state = 0;
        alGetSourcei(v.src.id, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_INITIAL;
    }
    // Releases a voice and takes it out of the list (the last one moves into its place).
    void Remove(Voice& v) {
        Release(v);
        if (&v != &voices_.back()) v = std::move(voices_.back());
        voices_.pop_back();
    }
    struct Buffer {
        std::weak_ptr<AudioClip> clip;
        ALuint id = 0;
    };

    static void Apply(Source& s, const VoiceParams& p) {
        const float gain = std::max(0.f, p.gain);
        // OpenAL needs a positive pitch; 0 plays as slowly as it allows.
        const float pitch = std::clamp(p.pitch, 0.01f, 4.f);
        const int loop = p.loop ? AL_TRUE : AL_FALSE;
        if (gain != s.gain) alSourcef(s.id, AL_GAIN, s.gain = gain);
        if (pitch != s.pitch) alSourcef(s.id, AL_PITCH, s.pitch = pitch);
        if (loop != s.loop) alSourcei(s.id, AL_LOOPING, s.loop = loop);
    }

    static ALuint NewSource() {
        ALuint id = 0;
        alGetError();
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) return 0;
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(id, AL_POSITION, 0.f, 0.f, 0.f);
        return id;
    }

    // A spare source holding `buffer` if there is one; else one holding nothing, a new one, or a
    // spare of another clip, with the buffer set on it.
    Source TakeSource(ALuint buffer) {
        for (size_t k = spare_.size(); k-- > 0;)
            if (spare_[k].buffer == buffer) return TakeSpare(k);
        Source s;
        if (!TakeUnheld(s)) {
            if (spare_.empty()) return s;
            s = TakeSpare(spare_.size() - 1);
        }
        Bind(s, buffer);
        return s;
    }

    Source TakeSpare(size_t k) {
        const Source s = spare_[k];
        spare_[k] = spare_.back();
        spare_.pop_back();
        return s;
    }

    // A spare source holding no buffer, or a new one while under kMaxSources.
    bool TakeUnheld(Source& out) {
        for (size_t k = spare_.size(); k-- > 0;)
            if (spare_[k].buffer == 0) {
                out = TakeSpare(k);
                return true;
            }
        if (spare_.size() + voices_.size() >= kMaxSources) return false;
        out = Source{NewSource()};
        return out.id != 0;
    }

    static void Bind(Source& s, ALuint buffer) {
        if (s.buffer == buffer) return;
        alSourcei(s.id, AL_BUFFER, static_cast<ALint>(buffer));
        s.buffer = buffer;
    }

    // OpenAL takes a block for the mixer's copy of a voice's settings on every play and every
    // change to a playing voice, from a free list that grows only when the mixer hands the blocks
    // back. Every first source plays a silent voice at once until the mixer has read them all,
    // so that list holds a block per source before play.
    void FillVoiceUpdates() {
        if (spare_.empty()) return;
        ALuint silent = 0;
        alGetError();
        alGenBuffers(1, &silent);
        if (alGetError() != AL_NO_ERROR) return;
        const std::vector<int16_t> zeros(kSilentFrames, 0);
        alBufferData(silent, AL_FORMAT_MONO16, zeros.data(),
                     static_cast<ALsizei>(zeros.size() * sizeof(int16_t)), kSilentRate);
        std::vector<ALuint> ids;
        for (const Source& s : spare_) {
            alSourcei(s.id, AL_BUFFER, static_cast<ALint>(silent));
            ids.push_back(s.id);
        }
        if (alGetError() == AL_NO_ERROR) {
            alSourcePlayv(static_cast<ALsizei>(ids.size()), ids.data());
            std::vector<bool> read(ids.size(), false);
            size_t left = ids.size();
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWarmUpWaitMs);
            while (left > 0 && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                for (size_t i = 0; i < ids.size(); ++i) {
                    if (read[i]) continue;
                    ALint offset = 0, state = 0;
                    alGetSourcei(ids[i], AL_SAMPLE_OFFSET, &offset);
                    alGetSourcei(ids[i], AL_SOURCE_STATE, &state);
                    if (offset > 0 || state != AL_PLAYING) {
                        read[i] = true;
                        --left;
                    }
                }
            }
            alSourceStopv(static_cast<ALsizei>(ids.size()), ids.data());
        }
        for (ALuint id : ids) alSourcei(id, AL_BUFFER, 0);
        alDeleteBuffers(1, &silent);
        alGetError();
    }
    // Half a second of silence: longer than the wait, so a voice read by the mixer has moved on.
    static constexpr int kSilentRate = 8000;
    static constexpr size_t kSilentFrames = 4000;
    static constexpr int kWarmUpWaitMs = 300;

    // Stops the voice; its source is kept for the next one.
    void Release(Voice& v) {
        alSourceStop(v.src.id);
        spare_.push_back(v.src);
        v.clip.reset();
    }

    // A buffer still set on a stopped source cannot be deleted: it is taken off them first.
    void DeleteBuffer(ALuint id) {
        for (Source& s : spare_)
            if (s.buffer == id) {
                alSourcei(s.id, AL_BUFFER, 0);
                s.buffer = 0;
            }
        alDeleteBuffers(1, &id);
    }

    ALuint BufferFor(const std::shared_ptr<AudioClip>& clip) {
        auto it = buffers_.find(clip.get());
        if (it != buffers_.end()) {
            if (it->second.clip.lock() == clip) return it->second.id;
            DeleteBuffer(it->second.id);  // an old clip at the same address
            buffers_.erase(it);
        }
        ALuint id = 0;
        alGetError();
        alGenBuffers(1, &id);
        if (alGetError() != AL_NO_ERROR) return 0;
        alBufferData(id, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
                     static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)), clip->frequency);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &id);
            return 0;
        }
        buffers_[clip.get()] = Buffer{clip, id};
        return id;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::vector<Voice> voices_;  // at most kMaxVoices
    std::vector<Source> spare_;  // sources of finished voices, reused
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    uint32_t next_ = 1;
    bool warnedFull_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> OpenOpenAlBackend(std::string& error) {
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        error = "no OpenAL device could be opened";
        return nullptr;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        error = "no OpenAL context could be created";
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(dev, ctx);
}

}  // namespace engine
