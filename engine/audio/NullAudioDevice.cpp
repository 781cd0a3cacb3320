/*
 * Plays no sound but keeps the books as if it did: a voice is a position plus the moment it was
 * taken, and all later positions and ends are worked out from these, the clock and the pitch.
 * Start adds a voice and a play record, and Update rebases the position when parameters change.
 * Stop and Tick take voices out and write the stop time into the record. Voices refer to records
 * by a running number, since old records are dropped from the front.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
double Now() {
    return Time::UnscaledTimeAsDouble();
}
// A negative pitch counts as 0, so the position stands still and never runs backwards.
double Rate(const VoiceParams& p) {
    return std::max(0.0, static_cast<double>(p.pitch));
}
}  // namespace

// Room for the voices of a busy scene and every record kept, so that sounds in play take nothing.
NullAudioDevice::NullAudioDevice() {
    voices_.reserve(64);
    records_.reserve(kMaxRecords);
}

NullAudioDevice::Voice* NullAudioDevice::Find(uint32_t id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const NullAudioDevice::Voice* NullAudioDevice::Find(uint32_t id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

// The last voice fills the gap, so the order of voices_ is not kept and pointers from Find are
// stale afterwards.
void NullAudioDevice::Erase(Voice& v) {
    if (&v != &voices_.back()) v = std::move(voices_.back());
    voices_.pop_back();
}

// v.record counts from the first record made. With recordBase_ at 100, record 103 is at index 3
// and record 99 has been dropped, which gives null.
PlayRecord* NullAudioDevice::RecordOf(const Voice& v) {
    if (v.record < recordBase_ || v.record - recordBase_ >= records_.size()) return nullptr;
    return &records_[v.record - recordBase_];
}

// Position 1.0 taken 2 s ago at pitch 1.5 gives 4.0. Loops are not wrapped here; Position does
// that.
double NullAudioDevice::PosAt(const Voice& v, double now) const {
    return v.pos + std::max(0.0, now - v.posTime) * Rate(v.params);
}

bool NullAudioDevice::Ended(const Voice& v, double now) const {
    if (v.params.loop) return false;
    const double len = v.clip ? v.clip->Length() : 0.0;
    return PosAt(v, now) >= len;
}

// The computed end, not the time it was noticed: length 3, position 1 and pitch 2 at time 10 end
// at 11. Callers check Ended first, so at rate 0 the voice was already past its end at posTime.
double NullAudioDevice::EndTime(const Voice& v) const {
    const double len = v.clip ? v.clip->Length() : 0.0;
    const double rate = Rate(v.params);
    if (rate <= 0.0) return v.posTime;
    return v.posTime + std::max(0.0, len - v.pos) / rate;
}

uint32_t NullAudioDevice::Start(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, bool oneShot,
                                std::string_view sourceName) {
    if (!clip) return 0;
    PlayRecord r;
    r.clip = clip->name;
    r.source = std::string(sourceName);
    r.volume = p.volume;
    r.pitch = p.pitch;
    r.loop = p.loop;
    r.oneShot = oneShot;
    r.muted = p.muted;
    r.startTime = Now();
    // The older half goes at once, and recordBase_ grows by as much, so numbers held by voices
    // keep their meaning.
    if (records_.size() >= kMaxRecords) {
        const size_t drop = kMaxRecords / 2;
        records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(drop));
        recordBase_ += drop;
    }
    records_.push_back(std::move(r));
    const uint32_t id = next_++;
    voices_.push_back(Voice{id, clip, p, 0.0, records_.back().startTime, recordBase_ + records_.size() - 1});
    return id;
}

void NullAudioDevice::Stop(uint32_t voice) {
    Voice* v = Find(voice);
    if (!v) return;
    const double now = Now();
    if (PlayRecord* r = RecordOf(*v)) r->stopTime = Ended(*v, now) ? EndTime(*v) : now;
    Erase(*v);
}

void NullAudioDevice::Update(uint32_t voice, const VoiceParams& p) {
    Voice* found = Find(voice);
    if (!found) return;
    Voice& v = *found;
    const double now = Now();
    // The time so far is counted at the old pitch, so this must come before the new parameters are
    // stored.
    v.pos = PosAt(v, now);
    v.posTime = now;
    v.params = p;
}

bool NullAudioDevice::IsPlaying(uint32_t voice) const {
    const Voice* v = Find(voice);
    return v && !Ended(*v, Now());
}

float NullAudioDevice::Position(uint32_t voice) const {
    const Voice* v = Find(voice);
    if (!v || !v->clip) return 0.f;
    const double len = v->clip->Length();
    const double pos = PosAt(*v, Now());
    if (len <= 0.0) return 0.f;
    if (!v->params.loop) return static_cast<float>(std::min(pos, len));
    const float wrapped = static_cast<float>(std::fmod(pos, len));
    return wrapped >= static_cast<float>(len) ? 0.f : wrapped;  // rounding at the wrap
}

void NullAudioDevice::Tick() {
    const double now = Now();
    for (size_t i = 0; i < voices_.size();) {
        // After Erase another voice sits at i, so i only advances when nothing was removed.
        if (Ended(voices_[i], now)) {
            if (PlayRecord* r = RecordOf(voices_[i])) r->stopTime = EndTime(voices_[i]);
            Erase(voices_[i]);
        } else {
            ++i;
        }
    }
}

void NullAudioDevice::StopAll() {
    while (!voices_.empty()) Stop(voices_.back().id);
}

std::vector<PlayRecord> NullAudioDevice::Playing() const {
    std::vector<size_t> live;
    const double now = Now();
    for (const Voice& v : voices_)
        if (!Ended(v, now) && v.record >= recordBase_ && v.record - recordBase_ < records_.size())
            live.push_back(v.record - recordBase_);
    // Erase shuffles the voices; sorting the record indices brings back the order of starting.
    std::sort(live.begin(), live.end());
    std::vector<PlayRecord> out;
    for (size_t i : live) out.push_back(records_[i]);
    return out;
}

}  // namespace engine
