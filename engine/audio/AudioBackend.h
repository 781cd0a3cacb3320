#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

struct VoiceParams {
    float volume = 1.f;  // source volume x one-shot scale, before mute and distance
    float gain = 1.f;    // what reaches the speakers (mute, distance included)
    float pitch = 1.f;
    bool loop = false;
    bool muted = false;
};

// Where voices play. Voice ids are never reused; 0 means "no voice".
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* Name() const = 0;
    virtual uint32_t Start(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, bool oneShot,
                           std::string_view sourceName) = 0;
    virtual void Stop(uint32_t voice) = 0;
    virtual void Update(uint32_t voice, const VoiceParams& p) = 0;
    virtual bool IsPlaying(uint32_t voice) const = 0;
    // Seconds into the clip.
    virtual float Position(uint32_t voice) const = 0;
    // Once per frame: releases finished voices.
    virtual void Tick() {}
    // Readies what a voice of `clip` needs (its device buffer), so that its first play makes
    // nothing; kept while the clip lives.
    virtual void Preload(const std::shared_ptr<AudioClip>& /*clip*/) {}
    virtual void StopAll() = 0;
};

// What the null device saw of one voice.
struct PlayRecord {
    std::string clip;
    std::string source;  // name of the source's object
    float volume = 1.f;
    float pitch = 1.f;
    bool loop = false;
    bool oneShot = false;
    bool muted = false;
    double startTime = 0.0;  // unscaled engine time
    double stopTime = -1.0;  // stopped or ended; -1 while playing
};

// Plays nothing; keeps time on the unscaled clock and records every voice.
class NullAudioDevice : public AudioBackend {
public:
    NullAudioDevice();
    const char* Name() const override { return "null"; }
    uint32_t Start(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, bool oneShot,
                   std::string_view sourceName) override;
    void Stop(uint32_t voice) override;
    void Update(uint32_t voice, const VoiceParams& p) override;
    bool IsPlaying(uint32_t voice) const override;
    float Position(uint32_t voice) const override;
    void Tick() override;
    void StopAll() override;

    // The most recent voices (older ones are dropped past kMaxRecords), oldest first.
    const std::vector<PlayRecord>& Records() const { return records_; }
    static constexpr size_t kMaxRecords = 1024;
    // Records of voices still playing.
    std::vector<PlayRecord> Playing() const;
    void ClearRecords() {
        recordBase_ += records_.size();
        records_.clear();
    }

private:
    struct Voice {
        uint32_t id = 0;
        std::shared_ptr<AudioClip> clip;
        VoiceParams params;
        double pos = 0.0;      // seconds into the clip at posTime (unwrapped)
        double posTime = 0.0;  // clock reading of pos
        size_t record = 0;     // absolute record number
    };
    PlayRecord* RecordOf(const Voice& v);
    double PosAt(const Voice& v, double now) const;
    bool Ended(const Voice& v, double now) const;
    double EndTime(const Voice& v) const;

    Voice* Find(uint32_t id);
    const Voice* Find(uint32_t id) const;
    void Erase(Voice& v);

    // Live voices in a flat list kept between sounds (a map took a node per sound).
    std::vector<Voice> voices_;
    std::vector<PlayRecord> records_;
    size_t recordBase_ = 0;  // absolute number of records_[0]
    uint32_t next_ = 1;
};

// OpenAL Soft; null when no device can be opened.
std::unique_ptr<AudioBackend> OpenOpenAlBackend(std::string& error);

}  // namespace engine
