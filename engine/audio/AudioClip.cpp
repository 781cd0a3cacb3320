/*
 * Makes 16-bit sound clips, either by decoding a WAV file or by synthesising one of a fixed set of
 * named effects. A loader registered during static initialisation ties both routes to the asset
 * system: its load callback goes through LoadWav, its generate callback through Generate. For a
 * generated clip, Make picks a recipe by name, mixes its tones into a Synth buffer of doubles and
 * converts the sum to PCM. Both routes end in Create, and the callbacks then set the asset path.
 */
#include "engine/audio/AudioClip.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace engine {

// Channel count and frequency are raised to at least 1, so a clip made here has a usable frame
// count and length even when given zero or negative values.
std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<int16_t> pcm, int channels,
                                             int frequency) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->channels = std::max(1, channels);
    c->frequency = std::max(1, frequency);
    c->samples = std::move(pcm);
    return c;
}

// Decodes the file with SDL, converts it in place to native-endian 16-bit samples and names the
// clip after the file. The sample rate is kept, so only the format and the channel count can
// change.
std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& file, std::string& error) {
    SDL_AudioSpec info{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(file.c_str(), &info, &buf, &len)) {
        error = std::string("cannot read WAV: ") + SDL_GetError();
        return nullptr;
    }
    // Mono stays mono and anything wider than stereo is mixed down to two channels.
    const int channels = std::clamp<int>(info.channels, 1, 2);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, info.format, info.channels, info.freq, AUDIO_S16SYS,
                          static_cast<Uint8>(channels), info.freq) < 0) {
        SDL_FreeWAV(buf);
        error = std::string("unsupported WAV format: ") + SDL_GetError();
        return nullptr;
    }
    // SDL converts in place and the data can grow on the way, so the buffer is len_mult times the
    // source size. For example, 8-bit input needs twice its bytes as 16-bit. The decoded bytes are
    // copied over and SDL's own buffer is freed before converting.
    std::vector<Uint8> work(static_cast<size_t>(len) * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::copy(buf, buf + len, work.begin());
    SDL_FreeWAV(buf);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        error = std::string("cannot convert WAV: ") + SDL_GetError();
        return nullptr;
    }
    // len_cvt is the size after conversion; without a conversion the source length stands. The
    // division below drops a trailing odd byte.
    const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len;
    std::vector<int16_t> pcm(bytes / sizeof(int16_t));
    std::memcpy(pcm.data(), work.data(), pcm.size() * sizeof(int16_t));
    std::string stem = file;
    if (auto slash = stem.find_last_of('/'); slash != std::string::npos) stem = stem.substr(slash + 1);
    // Cuts at the first dot, not the last: "sfx/hit.loop.wav" becomes "hit".
    if (auto dot = stem.find('.'); dot != std::string::npos) stem = stem.substr(0, dot);
    return Create(stem, std::move(pcm), channels, info.freq);
}

namespace {

constexpr int kRate = 22050;
constexpr double kPi = std::numbers::pi;

enum class Wave { Sine, Square, Triangle, Noise };

// One synthesised voice: a tone sweeping f0 -> f1 with an attack and an exponential decay.
struct Tone {
    // Make fills these by position, so reordering the fields would silently change every recipe.
    // Trailing fields left out keep the defaults here, which means no added noise and no filter.
    double start = 0, length = 0.2;
    double f0 = 440, f1 = 440;
    Wave wave = Wave::Sine;
    double gain = 0.6;
    double decay = 6;    // per second
    double noise = 0;    // 0..1 noise mixed in
    double lowpass = 0;  // one-pole low-pass cut-off in Hz (0: none); softens noise and square edges
};

// Mixes tones into one mono buffer of fixed length. Add can be called repeatedly and sums into
// what is there; Pcm then reads the result without changing it.
class Synth {
public:
    // The length is rounded down to whole samples: 0.07 s at 22050 Hz gives 1543.
    explicit Synth(double seconds) : out_(static_cast<size_t>(seconds * kRate), 0.0) {}
    // Adds one tone sample by sample: oscillator, noise mix, low-pass, then envelope. Whatever
    // would run past the end of the buffer is cut off, so a recipe must give the Synth enough
    // seconds for its latest tone.
    void Add(const Tone& t) {
        double phase = 0;
        double filtered = 0;
        // Share of the gap to the input that the filter closes per sample. A cut-off of 2500 Hz
        // gives about 0.51; 1 passes the input through unchanged.
        const double smooth = t.lowpass > 0 ? 1.0 - std::exp(-2 * kPi * t.lowpass / kRate) : 1.0;
        const size_t first = static_cast<size_t>(t.start * kRate);
        const size_t n = static_cast<size_t>(t.length * kRate);
        for (size_t i = 0; i < n && first + i < out_.size(); ++i) {
            const double u = static_cast<double>(i) / static_cast<double>(n);
            const double sec = static_cast<double>(i) / kRate;
            const double f = t.f0 + (t.f1 - t.f0) * u;
            // Phase is accumulated in cycles rather than computed from the time, so the wave stays
            // continuous while the frequency sweeps. Dropping the whole part keeps it in 0..1,
            // which the square and triangle formulas rely on.
            phase += f / kRate;
            phase -= std::floor(phase);
            double s = 0;
            switch (t.wave) {
                case Wave::Sine:
                    s = std::sin(2 * kPi * phase);
                    break;
                case Wave::Square:
                    s = phase < 0.5 ? 0.6 : -0.6;
                    break;
                case Wave::Triangle:
                    // Runs from 1 at phase 0 through 0 at 0.25 down to -1 at 0.5, then back up.
                    s = 4 * std::abs(phase - 0.5) - 1;
                    break;
                case Wave::Noise:
                    s = Noise();
                    break;
            }
            // A crossfade, not a sum: at 0.25 the wave keeps three quarters of its level.
            if (t.noise > 0) s = s * (1 - t.noise) + Noise() * t.noise;
            filtered += (s - filtered) * smooth;
            s = filtered;
            // A 5 ms fade-in and a 10 ms fade-out bring the tone's ends to near zero, which avoids
            // clicks. Between them the exponential rules: with decay 16 the level falls to about
            // 37% after 1/16 s.
            const double attack = std::min(1.0, sec / 0.005);
            const double release = std::min(1.0, (t.length - sec) / 0.01);
            out_[first + i] += s * t.gain * attack * std::max(0.0, release) * std::exp(-t.decay * sec);
        }
    }
    // Overlapping tones can sum past full scale, so samples are clamped before scaling. The
    // largest result is 32000, within the int16_t range.
    std::vector<int16_t> Pcm() const {
        std::vector<int16_t> pcm(out_.size());
        for (size_t i = 0; i < out_.size(); ++i)
            pcm[i] = static_cast<int16_t>(std::clamp(out_[i], -1.0, 1.0) * 32000.0);
        return pcm;
    }

private:
    // Pseudo-random value from -1 up to but not including 1. The seed wraps as unsigned arithmetic
    // allows, and its top 24 bits divided by 2^23 span 0 to 2. Each Synth starts from the same
    // seed, so a recipe gives the same samples every time; reordering its noisy tones changes
    // them.
    double Noise() {
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<double>(seed_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
    std::vector<double> out_;
    uint32_t seed_ = 12345;
};

// Equal temperament: 12 semitones double the frequency, so 12 gives 880 Hz and -12 gives 220 Hz.
double Note(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// Builds the samples for one effect name. Names are matched exactly, including case, and an
// unknown one gives an empty vector, which Generate turns into null. A new recipe also needs an
// entry in GeneratedNames, since nothing links the two.
std::vector<int16_t> Make(const std::string& n) {
    // Tone fields: start, length, f0, f1, wave, gain, decay, noise, lowpass.
    if (n == "ButtonClick") {  // a soft wooden tick
        Synth s(0.07);
        s.Add({0, 0.07, 1400, 1100, Wave::Sine, 0.5, 55});
        s.Add({0, 0.03, 2800, 2600, Wave::Triangle, 0.2, 90});
        return s.Pcm();
    }
    if (n == "HeroKick") {  // a punchy thump with a little snap
        Synth s(0.22);
        s.Add({0, 0.22, 170, 55, Wave::Sine, 0.9, 16});
        s.Add({0, 0.05, 2000, 900, Wave::Noise, 0.35, 50, 0, 2500});
        return s.Pcm();
    }
    if (n == "HeroDeath") {  // a falling wail over a low thud
        Synth s(0.9);
        s.Add({0, 0.9, 520, 110, Wave::Triangle, 0.6, 2.5});
        s.Add({0, 0.9, 780, 165, Wave::Sine, 0.2, 3});
        s.Add({0, 0.25, 90, 45, Wave::Sine, 0.6, 10});
        return s.Pcm();
    }
    if (n == "EnemyHit") {  // a meaty smack
        Synth s(0.16);
        s.Add({0, 0.16, 340, 120, Wave::Triangle, 0.6, 18});
        s.Add({0, 0.08, 0, 0, Wave::Noise, 0.45, 35, 0, 1800});
        return s.Pcm();
    }
    if (n == "Victory" || n == "Defeat") {
        const bool win = n == "Victory";
        const int notes[] = {0, 4, 7, 12};
        const int sad[] = {7, 3, 0, -5};
        Synth s(1.3);
        // Notes start 0.18 s apart but last 0.2 s, so neighbours overlap slightly. The last starts
        // at 0.54 s and rings for 0.7 s, ending at 1.24 s, inside the 1.3 s buffer. The second
        // tone of each pair adds the octave above.
        for (int i = 0; i < 4; ++i) {
            const double f = Note(win ? notes[i] : sad[i]);
            const double len = i == 3 ? 0.7 : 0.2;
            s.Add({i * 0.18, len, f, f, Wave::Triangle, 0.45, win ? 2.0 : 3.0});
            s.Add({i * 0.18, len, f * 2, f * 2, Wave::Sine, 0.12, 4});
        }
        return s.Pcm();
    }
    if (n == "GlassBreak") {  // a bright shatter with ringing shards
        Synth s(0.55);
        s.Add({0, 0.5, 0, 0, Wave::Noise, 0.5, 9, 0, 6000});
        s.Add({0, 0.35, 3520, 3400, Wave::Sine, 0.18, 9});
        s.Add({0.04, 0.3, 4690, 4600, Wave::Sine, 0.14, 11});
        s.Add({0.09, 0.25, 2960, 2900, Wave::Sine, 0.12, 12});
        return s.Pcm();
    }
    if (n == "WoodBreak") {  // a dull crack and splinters
        Synth s(0.32);
        s.Add({0, 0.12, 160, 90, Wave::Triangle, 0.6, 20});
        s.Add({0, 0.3, 0, 0, Wave::Noise, 0.45, 12, 0, 900});
        return s.Pcm();
    }
    if (n == "GateRetract") {  // a rising mechanical slide
        Synth s(0.6);
        s.Add({0, 0.6, 90, 150, Wave::Square, 0.35, 2, 0.25, 600});
        s.Add({0, 0.6, 180, 300, Wave::Triangle, 0.15, 2});
        return s.Pcm();
    }
    if (n == "SkeinWebShoot") {  // a quick "thwip"
        Synth s(0.22);
        s.Add({0, 0.22, 1500, 350, Wave::Sine, 0.5, 9});
        s.Add({0, 0.1, 0, 0, Wave::Noise, 0.2, 25, 0, 4000});
        return s.Pcm();
    }
    if (n == "BombExplosion") {  // a deep boom with a rumbling tail
        Synth s(0.9);
        s.Add({0, 0.9, 0, 0, Wave::Noise, 0.8, 4, 0, 500});
        s.Add({0, 0.5, 80, 30, Wave::Sine, 0.7, 5});
        return s.Pcm();
    }
    if (n == "BombThrow") {  // a rising whoosh
        Synth s(0.3);
        s.Add({0, 0.3, 400, 900, Wave::Sine, 0.3, 4, 0.5, 2500});
        return s.Pcm();
    }
    if (n == "CoinCollect") {  // the two-note chime
        Synth s(0.3);
        s.Add({0, 0.08, Note(14), Note(14), Wave::Square, 0.3, 4, 0, 5000});
        s.Add({0.08, 0.22, Note(19), Note(19), Wave::Square, 0.3, 8, 0, 5000});
        return s.Pcm();
    }
    // The prefix is 10 characters, so the digit sits at index 10 and must be the last character.
    // Each step raises both ends of the sweep by two semitones: "KillStreak3" has step 2 and
    // slides from Note(7) to Note(14).
    if (n.rfind("KillStreak", 0) == 0 && n.size() == 11 && n[10] >= '1' && n[10] <= '6') {
        const int step = n[10] - '1';
        Synth s(0.35);
        s.Add({0, 0.35, Note(3 + step * 2), Note(10 + step * 2), Wave::Triangle, 0.6, 5});
        return s.Pcm();
    }
    if (n == "PortalEnter" || n == "PortalExit") {
        const bool in = n == "PortalEnter";
        Synth s(0.6);
        s.Add({0, 0.6, in ? 300.0 : 1200.0, in ? 1200.0 : 300.0, Wave::Sine, 0.45, 3});
        s.Add({0, 0.6, in ? 450.0 : 1800.0, in ? 1800.0 : 450.0, Wave::Sine, 0.15, 4});
        return s.Pcm();
    }
    if (n == "LightningChainLoop") {
        Synth s(1.0);  // whole cycles so the loop has no click
        // Decay 0 holds the level for the whole second apart from the short fades at both ends.
        s.Add({0, 1.0, 60, 60, Wave::Square, 0.25, 0, 0.5, 1500});
        return s.Pcm();
    }
    if (n == "BackgroundMusic") {
        // Eight bars of a slow arpeggio over a bass line; loops seamlessly.
        const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {-7, -3, 0}, {-5, -1, 2}};
        // Four chords of two seconds each fill the buffer exactly.
        Synth s(8.0);
        for (int bar = 0; bar < 4; ++bar) {
            const double t0 = bar * 2.0;
            s.Add({t0, 2.0, Note(chords[bar][0] - 24), Note(chords[bar][0] - 24), Wave::Triangle, 0.35, 0.6});
            for (int k = 0; k < 8; ++k) {
                // Cycles through the three chord notes and moves up an octave for the second half.
                // The first chord plays 0, 3, 7, 0, 15, 19, 12, 15.
                const int note = chords[bar][k % 3] + (k >= 4 ? 12 : 0);
                s.Add({t0 + k * 0.25, 0.25, Note(note), Note(note), Wave::Sine, 0.2, 5});
            }
        }
        return s.Pcm();
    }
    return {};
}

}  // namespace

const std::vector<std::string>& AudioClip::GeneratedNames() {
    static const std::vector<std::string> names = {
        "ButtonClick", "HeroKick",    "HeroDeath",   "EnemyHit",           "Victory",        "Defeat",
        "GlassBreak",  "WoodBreak",   "GateRetract", "SkeinWebShoot",      "BombExplosion",  "BombThrow",
        "CoinCollect", "KillStreak1", "KillStreak2", "KillStreak3",        "KillStreak4",    "KillStreak5",
        "KillStreak6", "PortalEnter", "PortalExit",  "LightningChainLoop", "BackgroundMusic"};
    return names;
}

// Generated clips are mono at kRate, the rate Synth counts its samples in.
std::shared_ptr<AudioClip> AudioClip::Generate(const std::string& name) {
    std::vector<int16_t> pcm = Make(name);
    if (pcm.empty()) return nullptr;
    return Create(name, std::move(pcm), 1, kRate);
}

namespace {
// Removes directories only; an extension would remain part of the name.
std::string Stem(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The initialiser is run for its side effect of registering the loader; the variable itself is not
// read.
[[maybe_unused]] const bool registered = [] {
    AssetLoader l;
    l.type = std::type_index(typeid(AudioClip));
    l.kind = "sound";
    l.extensions = {".wav"};
    l.load = [](const std::string& file, const std::string& path,
                std::string& error) -> std::shared_ptr<Asset> {
        auto clip = AudioClip::LoadWav(file, error);
        if (clip) clip->path = path;
        return clip;
    };
    l.generate = [](const std::string& path) -> std::shared_ptr<Asset> {
        auto clip = AudioClip::Generate(Stem(path));
        if (clip) clip->path = path;
        return clip;
    };
    AssetLoaders::Register(std::move(l));
    return true;
}();
}  // namespace

}  // namespace engine
