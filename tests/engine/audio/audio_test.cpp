/*
 * Tests sound at three levels: sources in an engine whose null device records each play, clips
 * that are generated or read from WAV files, and the OpenAL backend driven directly. The source
 * tests let engine time pass and then compare the device's records and its list of playing voices
 * with the state the source reports. The backend tests ask for OpenAL's null output, work on voice
 * ids, and skip when no backend opens.
 */
#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

using namespace engine;

namespace {

// Builds a mono clip at 1000 samples a second, so 0.5 seconds gives 500 samples. The value 100 in
// each sample is arbitrary, as the tests using these clips look at timing and voices and not at
// the sound.
std::shared_ptr<AudioClip> Tone(const char* name, float seconds) {
    return AudioClip::Create(name, std::vector<int16_t>(static_cast<size_t>(seconds * 1000), 100), 1, 1000);
}

class NullAudio : public ::testing::Test {
protected:
    Engine engine;
    // Must stay below the engine member: members are initialised in declaration order and this
    // initialiser calls into the engine. It also puts the null device in place before a test body
    // can start a sound.
    NullAudioDevice& dev = engine.GetModule<AudioSystem>().UseNullDevice();
    AudioSource* MakeSource(const char* name = "Speaker") {
        GameObject* g = CreateGameObject(name);
        return g->AddComponent<AudioSource>();
    }
};

TEST_F(NullAudio, OneShotsOverlapAndRecordVolumeAndPitch) {
    AudioSource* s = MakeSource();
    s->volume = 0.8f;
    s->pitch = 1.5f;
    auto clip = Tone("Hit", 1.f);
    s->PlayOneShot(clip, 0.5f);
    engine.RunSeconds(0.2);
    s->PlayOneShot(clip, 1.f);
    ASSERT_EQ(dev.Playing().size(), 2u);
    EXPECT_TRUE(s->IsPlaying());

    // The recorded volume is the source's volume times the scale given to the one-shot: 0.8 * 0.5
    // = 0.4 for the first and 0.8 * 1 = 0.8 for the second.
    ASSERT_EQ(dev.Records().size(), 2u);
    const PlayRecord& a = dev.Records()[0];
    EXPECT_EQ(a.clip, "Hit");
    EXPECT_EQ(a.source, "Speaker");
    EXPECT_TRUE(a.oneShot);
    EXPECT_FLOAT_EQ(a.volume, 0.4f);
    EXPECT_FLOAT_EQ(a.pitch, 1.5f);
    EXPECT_FLOAT_EQ(dev.Records()[1].volume, 0.8f);

    // At pitch 1.5 a 1 s clip lasts 2/3 s: the first ends, the second still plays.
    engine.RunSeconds(0.55);
    EXPECT_EQ(dev.Playing().size(), 1u);
    EXPECT_NEAR(dev.Records()[0].stopTime - dev.Records()[0].startTime, 1.0 / 1.5, 1e-3);
    // The second one-shot began near 0.2 s and lasts 2/3 s, so it ends near 0.87 s. This step
    // takes the clock to about 1.05 s, past both.
    engine.RunSeconds(0.3);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(NullAudio, LoopedSourcePlaysUntilStopped) {
    AudioSource* s = MakeSource();
    s->clip = Tone("Music", 0.5f);
    s->loop = true;
    s->Play();
    engine.RunSeconds(3.0);
    EXPECT_TRUE(s->IsPlaying());
    // The playback position wraps at the end of the clip, so it stays below 0.5 s even after six
    // rounds.
    EXPECT_LT(s->Time(), 0.5f);
    // A negative stop time marks a voice that is still running; stopping the source replaces it
    // with the time of the stop, here about 3 s.
    EXPECT_LT(dev.Records()[0].stopTime, 0.0);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_GT(dev.Records()[0].stopTime, 2.9);
    EXPECT_TRUE(dev.Records()[0].loop);
}

TEST_F(NullAudio, PlayRestartsAndMuteKeepsPlaying) {
    AudioSource* s = MakeSource();
    s->clip = Tone("Music", 1.f);
    s->loop = true;
    s->Play();
    engine.RunSeconds(0.5);
    s->mute = true;
    engine.RunFrames(1);
    EXPECT_TRUE(s->IsPlaying());
    // Mute works through the gain and leaves the voice running, so the source still counts as
    // playing while it is silent.
    EXPECT_FLOAT_EQ(s->Gain(1.f), 0.f);
    s->Play();  // restarts: the old voice ends, a new one starts at 0
    EXPECT_LT(s->Time(), 0.01f);
    ASSERT_EQ(dev.Records().size(), 2u);
    // A stop time that is no longer negative shows that the restart closed the first voice instead
    // of layering a second one over it, as a one-shot does.
    EXPECT_GE(dev.Records()[0].stopTime, 0.0);
    EXPECT_TRUE(dev.Records()[1].muted);
}

TEST_F(NullAudio, ZeroPitchHoldsTheSound) {
    AudioSource* s = MakeSource();
    s->clip = Tone("Blip", 0.1f);
    // At pitch 0 the playback position does not advance, so a clip of 0.1 s is still unfinished
    // after a whole second.
    s->pitch = 0.f;
    s->Play();
    engine.RunSeconds(1.0);
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(NullAudio, DisabledOrDestroyedSourceIsSilent) {
    AudioSource* s = MakeSource();
    s->clip = Tone("Blip", 5.f);
    s->loop = true;
    s->Play();
    s->SetEnabled(false);
    EXPECT_TRUE(dev.Playing().empty());
    {
        LogCapture log;
        s->Play();
        s->PlayOneShot(s->clip);
        EXPECT_TRUE(log.Contains(LogType::Warning, "disabled"));
    }
    // Both calls on the disabled source were refused with a warning, so the one record is from the
    // first Play.
    EXPECT_EQ(dev.Records().size(), 1u);

    s->SetEnabled(true);
    s->Play();
    // Destroy takes effect at the end of a frame, which is why one frame runs before the device is
    // checked.
    Destroy(s->gameObject());
    engine.RunFrames(1);
    EXPECT_TRUE(dev.Playing().empty());
}

TEST_F(NullAudio, PlayOnAwakeStartsOnEnable) {
    GameObject* g = CreateGameObject("Loop");
    // The object is switched off before the source is added, so that the clip and the loop flag
    // are set by the time the source is first enabled. On an active object it would be enabled
    // while still without a clip. Nothing here calls Play: activation alone starts the sound.
    g->SetActive(false);
    auto* s = g->AddComponent<AudioSource>();
    s->clip = Tone("Hum", 1.f);
    s->loop = true;
    EXPECT_TRUE(dev.Records().empty());
    g->SetActive(true);
    EXPECT_TRUE(s->IsPlaying());
    g->SetActive(false);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(NullAudio, SpatialBlendAttenuatesWithListenerDistance) {
    GameObject* ears = CreateGameObject("Ears");
    // The listener's object is not moved, so the source's x coordinate serves as the distance
    // between them.
    ears->AddComponent<AudioListener>();
    AudioSource* s = MakeSource();
    s->minDistance = 2.f;
    s->maxDistance = 10.f;
    struct Case {
        float blend, distance, gain;
    };
    // The fully spatial gain is minDistance over the distance, with the distance held between 2
    // and 10: at 4 it is 2 / 4 = 0.5, at 40 it is 2 / 10 = 0.2, and at 1 it stays 1. A blend of
    // 0.5 lies halfway between the flat gain 1 and the spatial 0.5, which gives 0.75.
    for (const Case& c : {Case{0.f, 8.f, 1.f}, Case{1.f, 1.f, 1.f}, Case{1.f, 4.f, 0.5f},
                          Case{1.f, 40.f, 0.2f}, Case{0.5f, 4.f, 0.75f}}) {
        s->spatialBlend = c.blend;
        s->transform()->SetPosition({c.distance, 0, 0});
        EXPECT_NEAR(s->Gain(1.f), c.gain, 1e-5) << c.blend << " at " << c.distance;
    }
}

TEST_F(NullAudio, SourceIsCreatableByNameForTemplates) {
    // Types and fields are looked up by string here, so a member that is renamed or left
    // unregistered shows up as a failure carrying its name.
    const ComponentType* t = TypeRegistry::Find("AudioSource");
    ASSERT_TRUE(t);
    for (const char* f :
         {"clip", "loop", "mute", "volume", "pitch", "spatialBlend", "minDistance", "maxDistance"})
        EXPECT_TRUE(t->FindField(f)) << f;
    EXPECT_TRUE(TypeRegistry::AddComponent(CreateGameObject("S"), "AudioListener"));
}

TEST(AudioClips, EveryGameSoundIsGenerated) {
    for (const std::string& name : AudioClip::GeneratedNames()) {
        auto clip = AudioClip::Generate(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->name, name);
        EXPECT_GT(clip->Length(), 0.04f) << name;
        EXPECT_LT(clip->Length(), 10.f) << name;
        // One sample beyond 3000, roughly a tenth of the 16-bit range, is enough to tell a sound
        // from near silence.
        const bool audible = std::any_of(clip->samples.begin(), clip->samples.end(),
                                         [](int16_t v) { return v > 3000 || v < -3000; });
        EXPECT_TRUE(audible) << name;
    }
    EXPECT_FALSE(AudioClip::Generate("NoSuchSound"));

    // Each sound is its own and none is distorted: no two clips share their samples, and hardly
    // any sample sits at the clamp.
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const std::string& name : AudioClip::GeneratedNames()) clips.push_back(AudioClip::Generate(name));
    for (size_t i = 0; i < clips.size(); ++i) {
        const auto clamped = std::count_if(clips[i]->samples.begin(), clips[i]->samples.end(),
                                           [](int16_t v) { return v >= 32000 || v <= -32000; });
        // Allows at most one sample in 200 near the limit, so a clip of 1000 samples may have
        // five. Multiplying the count avoids the rounding of an integer division.
        EXPECT_LE(clamped * 200, static_cast<long>(clips[i]->samples.size())) << clips[i]->name;
        for (size_t j = i + 1; j < clips.size(); ++j)
            EXPECT_NE(clips[i]->samples, clips[j]->samples) << clips[i]->name << " " << clips[j]->name;
    }

    const AssetLoader* loader = AssetLoaders::Find(std::type_index(typeid(AudioClip)));
    ASSERT_TRUE(loader);
    // The loader takes an asset path: the clip is named after its last part, while the whole path
    // is kept in the clip's path field.
    auto asset = std::dynamic_pointer_cast<AudioClip>(loader->generate("sounds/CoinCollect"));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->name, "CoinCollect");
    EXPECT_EQ(asset->path, "sounds/CoinCollect");
}

// Writes a 44-byte header followed by the samples as mono 16-bit PCM. The integers go out in the
// host's byte order, which is the order WAV uses when the machine is little-endian.
void WriteWav(const std::string& file, const std::vector<int16_t>& pcm, int rate) {
    std::ofstream f(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes for the WAVE tag, 24 for the format chunk, 8
    // for the data chunk's header, then the samples. Four samples take 8 bytes, so the field holds
    // 44.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    // Bytes per second: one channel of two bytes for each sample, so a rate of 8000 gives 16000.
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

TEST(AudioClips, LoadsWavAndReportsBadFiles) {
    // The process id in the directory name keeps test runs going on at the same time from deleting
    // each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("korvane_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "Beep.wav").string();
    WriteWav(good, {0, 1000, -1000, 2000}, 8000);
    std::string error;
    auto clip = AudioClip::LoadWav(good, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name, "Beep");
    EXPECT_EQ(clip->frequency, 8000);
    EXPECT_EQ(clip->samples, (std::vector<int16_t>{0, 1000, -1000, 2000}));

    const std::string bad = (dir / "Bad.wav").string();
    // The text starts with the right tag, so the loader has to look past the first four bytes to
    // refuse it. The temporary stream closes at the end of the statement, which puts the text on
    // disk before the load.
    std::ofstream(bad) << "RIFF not really";
    EXPECT_FALSE(AudioClip::LoadWav(bad, error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(dir);
}

// Does not ask for the null device, so the audio system chooses its own; playing, stopping and
// one-shots must behave the same on whatever it opens.
TEST(AudioDevice, OpenedDevicePlaysLoopUntilStopped) {
    Engine engine;
    AudioSystem& sys = engine.GetModule<AudioSystem>();
    LogCapture log;  // the fallback warning, when there is no device at all
    GameObject* g = CreateGameObject("Speaker");
    auto* s = g->AddComponent<AudioSource>();
    s->clip = AudioClip::Generate("LightningChainLoop");
    s->loop = true;
    s->Play();
    engine.RunFrames(3);
    EXPECT_TRUE(s->IsPlaying()) << sys.DeviceName();
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    s->PlayOneShot(AudioClip::Generate("ButtonClick"));
    EXPECT_TRUE(s->IsPlaying());
}

}  // namespace

namespace {

// OpenAL's null output (no sound card needed): finished and stopped voices hand their sources
// on, and the voices left keep theirs.
TEST(OpenAlVoices, StoppedAndFinishedVoicesMakeRoomAndTheRestPlayOn) {
    // The last argument 0 keeps a driver already chosen in the environment. The variable has to be
    // set before the backend is opened.
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::string error;
    std::unique_ptr<AudioBackend> al = OpenOpenAlBackend(error);
    if (!al) GTEST_SKIP() << error;
    const auto longClip = Tone("long", 30.f);
    VoiceParams loop;
    loop.loop = true;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 64; ++i) ids.push_back(al->Start(longClip, loop, false, "s"));
    for (uint32_t id : ids) EXPECT_NE(id, 0u);
    EXPECT_EQ(al->Start(longClip, loop, false, "s"), 0u);  // all voices busy
    // Stops the 32 voices at even indexes. Those at odd indexes must play on, and the 32 started
    // next fill the backend up to 64 again, so one more is refused with id 0.
    for (size_t i = 0; i < ids.size(); i += 2) al->Stop(ids[i]);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(al->IsPlaying(ids[i]), i % 2 == 1) << i;
    // The freed room takes new voices, on the kept sources.
    std::vector<uint32_t> again;
    for (int i = 0; i < 32; ++i) again.push_back(al->Start(longClip, loop, false, "s"));
    for (uint32_t id : again) EXPECT_TRUE(al->IsPlaying(id));
    for (size_t i = 1; i < ids.size(); i += 2) EXPECT_TRUE(al->IsPlaying(ids[i])) << i;
    EXPECT_EQ(al->Start(longClip, loop, false, "s"), 0u);
    al->StopAll();
    for (uint32_t id : again) EXPECT_FALSE(al->IsPlaying(id));
    EXPECT_NE(al->Start(longClip, loop, false, "s"), 0u);
}

// A finished voice's source keeps its buffer for the next voice of that clip; a clip dropped
// meanwhile still has its buffer deleted (OpenAL refuses to delete a buffer set on a source).
TEST(OpenAlVoices, ClipsTakeTheirKeptSourcesAndDroppedClipsFreeTheirBuffers) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::string error;
    std::unique_ptr<AudioBackend> al = OpenOpenAlBackend(error);
    if (!al) GTEST_SKIP() << error;
    VoiceParams p;
    auto a = Tone("a", 30.f), b = Tone("b", 30.f);
    for (int round = 0; round < 3; ++round) {  // each clip on kept sources, in turns
        const uint32_t va = al->Start(a, p, true, "s"), vb = al->Start(b, p, true, "s");
        ASSERT_NE(va, 0u);
        ASSERT_NE(vb, 0u);
        EXPECT_TRUE(al->IsPlaying(va));
        EXPECT_TRUE(al->IsPlaying(vb));
        al->Stop(va);
        al->Stop(vb);
    }
    // Reading the error also clears it, so the check after Tick sees just what happened from here
    // on.
    alGetError();
    a.reset();
    al->Tick();  // a's buffer is still set on a stopped source
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    const uint32_t vb = al->Start(b, p, true, "s");
    EXPECT_TRUE(al->IsPlaying(vb));
    auto c = Tone("c", 30.f);  // a new clip takes a source that held another buffer
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(al->IsPlaying(al->Start(c, p, true, "s"))) << i;
    auto d = Tone("d", 1.f);  // made ready before it plays, then played, then dropped
    al->Preload(d);
    EXPECT_TRUE(al->IsPlaying(al->Start(d, p, true, "s")));
    al->StopAll();
    b.reset();
    c.reset();
    d.reset();
    al->Tick();
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// Readied clips hold sources of their own; readying more clips than there are sources for still
// leaves every clip, readied or not, a source to play on, and every overlapping voice plays.
TEST(OpenAlVoices, ManyReadiedClipsStillPlayEveryVoice) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::string error;
    std::unique_ptr<AudioBackend> al = OpenOpenAlBackend(error);
    if (!al) GTEST_SKIP() << error;
    VoiceParams p;
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < 60; ++i) {
        clips.push_back(Tone(("clip" + std::to_string(i)).c_str(), 30.f));
        al->Preload(clips.back());
    }
    const auto fresh = Tone("fresh", 30.f);
    // The braced list holds references to its clips only while the loop runs, so clearing the
    // vector afterwards lets go of the last ones the test has. Stopping everything at the end of
    // each round gives the next clip's 12 overlapping voices an empty backend.
    for (const auto& clip : {clips.front(), clips.back(), fresh}) {
        std::vector<uint32_t> ids;
        for (int i = 0; i < 12; ++i) ids.push_back(al->Start(clip, p, true, "s"));
        for (uint32_t id : ids) EXPECT_TRUE(al->IsPlaying(id)) << clip->name;
        al->StopAll();
    }
    clips.clear();
    al->Tick();
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

}  // namespace
