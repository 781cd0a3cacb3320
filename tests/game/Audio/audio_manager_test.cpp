/*
 * Plays sounds through AudioManager and its helper components on a null audio device, then reads
 * back what that device recorded. The fixture installs the device before a manager exists, so the
 * start of the music is recorded too. Tests describe their sounds with Row, start a manager with
 * Boot, and inspect the device's records or the scene. Manager, settings, log flag and time scale
 * are shared state, reset around the tests so that one cannot affect the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Selectable.h"
#include "game/Audio/AudioLoopBlock.h"
#include "game/Audio/AudioManager.h"
#include "game/Audio/UIButtonSound.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/SettingsManager.h"
#include "tests/game/GameTestSupport.h"

using Korvane::Audio::SoundType;
using Q_GameFramework::GameDebug;

namespace {

class AudioTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        // The base set-up comes first; the calls after it work on the engine it provides.
        GameTest::SetUp();
        AudioManager::ResetForTesting();
        SettingsManager::ResetForTesting();
        // Fixed frames of 10 ms make the waits exact: RunSeconds(0.03) is three frames.
        engine.SetFrameSeconds(0.01);
        device = &engine::AudioSystem::Get().UseNullDevice();
    }
    void TearDown() override {
        // Some tests change this flag and the time scale, which outlive the fixture, so both are
        // put back here.
        GameDebug::needDebugLogShow = false;
        engine::Time::SetTimeScale(1.f);
        GameTest::TearDown();
    }

    static SoundClipData Row(SoundType t, float volume = 1.f, bool ignoreCooldown = false) {
        SoundClipData r;
        r.soundType = t;
        // The clip is named after its sound type, which lets Plays find it in the records by that
        // name.
        r.audioClip = engine::AudioClip::Generate(Korvane::Audio::SoundTypeName(t));
        r.volume = volume;
        r.ignoreCooldown = ignoreCooldown;
        return r;
    }

    // The manager with a music source, an effects source and the given rows, after its first frame.
    AudioManager* Boot(std::vector<SoundClipData> rows) {
        engine::GameObject* go = engine::CreateGameObject("AudioManager");
        // Sources, music clip and rows are assigned while the object is inactive, so they are in
        // place when activation starts the manager.
        go->SetActive(false);
        auto* am = go->AddComponent<AudioManager>();
        auto* music = go->AddComponent<engine::AudioSource>();
        // Neither source may start by itself; what the device records then comes from the
        // manager's calls.
        music->playOnAwake = false;
        auto* fx = go->AddComponent<engine::AudioSource>();
        fx->playOnAwake = false;
        am->musicAudioSource = music;
        am->soundEffectAudioSource = fx;
        am->backgroundMusic = engine::AudioClip::Generate("BackgroundMusic");
        am->soundClips = std::move(rows);
        go->SetActive(true);
        engine.RunFrames(1);
        return am;
    }

    // Counts one-shot plays only, so a sound started as a source's own clip is left out.
    size_t Plays(const std::string& clip) const {
        return static_cast<size_t>(
            std::count_if(device->Records().begin(), device->Records().end(),
                          [&](const engine::PlayRecord& r) { return r.clip == clip && r.oneShot; }));
    }
    // Gives the first record of the music, or null if it was not started. The pointer leads into
    // the device's own list, so it must not be used after ClearRecords.
    const engine::PlayRecord* Music() const {
        for (const auto& r : device->Records())
            if (r.clip == "BackgroundMusic") return &r;
        return nullptr;
    }

    engine::NullAudioDevice* device = nullptr;
};

TEST_F(AudioTest, CooldownHoldsBackRepeatsOnRealTime) {
    // The slow pass shows which clock is used. At scale 0.2, the 0.06 s up to the third call are
    // 0.012 s of scaled time, less than the 0.03 s that is still held back at scale 1. A cooldown
    // on scaled time would therefore refuse that call.
    for (float scale : {1.f, 0.2f}) {
        SCOPED_TRACE(scale);
        AudioManager::ResetForTesting();
        AudioManager* am = Boot({Row(SoundType::EnemyHit, 0.5f), Row(SoundType::CoinCollect, 1.f, true)});
        am->soundEffectsVolume = 0.8f;
        engine::Time::SetTimeScale(scale);
        device->ClearRecords();
        am->PlaySound(SoundType::EnemyHit);
        engine.RunSeconds(0.03);
        am->PlaySound(SoundType::EnemyHit);
        // The call after 0.03 s is refused, so the count stays at the first play.
        EXPECT_EQ(Plays("EnemyHit"), 1u);
        engine.RunSeconds(0.03);
        am->PlaySound(SoundType::EnemyHit);
        EXPECT_EQ(Plays("EnemyHit"), 2u);
        // Row volume times effects volume: 0.5 * 0.8 = 0.4.
        EXPECT_NEAR(device->Records().back().volume, 0.4f, 1e-5);
        for (int i = 0; i < 3; ++i) am->PlaySound(SoundType::CoinCollect);
        EXPECT_EQ(Plays("CoinCollect"), 3u) << "a row that ignores the cooldown";
        engine::Destroy(am->gameObject());
        // The frame lets the destruction finish before the next pass boots another manager.
        engine.RunFrames(1);
    }
}

TEST_F(AudioTest, TableBuildingAndMissingRows) {
    GameDebug::needDebugLogShow = true;
    // The flag and the capture must be in place before Boot, because the missing clip is reported
    // while the manager builds its table.
    engine::LogCapture cap;
    SoundClipData noClip;
    noClip.soundType = SoundType::Victory;
    // Same type and clip name as the first row, so the volume, 0.25 against 1, is what tells which
    // row was kept.
    SoundClipData later = Row(SoundType::HeroKick, 0.25f);
    AudioManager* am = Boot({Row(SoundType::HeroKick, 1.f), noClip, later});
    EXPECT_TRUE(
        cap.Contains(engine::LogType::Warning, "<color=yellow>音效配置缺少音频剪辑: Victory</color>"));
    am->PlaySound(SoundType::HeroKick);
    EXPECT_NEAR(device->Records().back().volume, 0.25f, 1e-5) << "the later row of a type wins";
    device->ClearRecords();
    am->PlaySound(SoundType::Defeat);
    EXPECT_TRUE(cap.Contains(engine::LogType::Warning,
                             "<color=yellow>未找到音效类型: Defeat，请检查音效配置列表</color>"));
    EXPECT_TRUE(device->Records().empty());
}

TEST_F(AudioTest, SwitchesPersistAndTakeEffectAtOnce) {
    // Stored before the settings object is first asked for, so that it loads the music as switched
    // off.
    engine::Preferences::SetInt(SettingsManager::PREF_BGM_ENABLED, 0);
    SettingsManager* settings = SettingsManager::Instance();
    AudioManager* am = Boot({Row(SoundType::ButtonClick), Row(SoundType::PortalEnter)});
    // A record exists although the music is off: it is started muted rather than held back, so
    // switching it on needs no new start.
    const engine::PlayRecord* music = Music();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->loop);
    EXPECT_TRUE(music->muted) << "stored off: the music starts muted";
    EXPECT_NEAR(music->volume, 0.7f, 1e-5);

    settings->ToggleBackgroundMusic();
    EXPECT_FALSE(am->musicAudioSource->mute);
    EXPECT_TRUE(am->musicAudioSource->IsPlaying());
    settings->ToggleBackgroundMusic();
    EXPECT_TRUE(am->musicAudioSource->mute);
    EXPECT_TRUE(am->musicAudioSource->IsPlaying()) << "muted, still playing";
    settings->ToggleBackgroundMusic();
    // The three toggles go on, off, on, so 1 is stored. The fallback of -1 tells a missing entry
    // from a stored 0.
    EXPECT_EQ(engine::Preferences::GetInt(SettingsManager::PREF_BGM_ENABLED, -1), 1);

    settings->ToggleSoundEffects();
    EXPECT_EQ(engine::Preferences::GetInt(SettingsManager::PREF_SOUND_EFFECTS_ENABLED, -1), 0);
    device->ClearRecords();
    am->PlaySound(SoundType::ButtonClick);
    am->PlaySoundWithPitch(SoundType::PortalEnter, 1.5f);
    EXPECT_TRUE(device->Records().empty());
    // With effects off, the pitched play must not even create its temporary object.
    EXPECT_EQ(engine::GameObject::Find("TempAudio_PortalEnter"), nullptr);
    std::shared_ptr<engine::AudioClip> clip;
    float volume = 0.f;
    // Looking up a sound's data still works while effects are off.
    EXPECT_TRUE(am->GetSoundData(SoundType::ButtonClick, clip, volume));
    EXPECT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(volume, 1.f);
    // A type without a row returns false and also overwrites both outputs, here the clip and the 1
    // left by the call before.
    EXPECT_FALSE(am->GetSoundData(SoundType::Defeat, clip, volume));
    EXPECT_EQ(clip, nullptr);
    EXPECT_FLOAT_EQ(volume, 0.f);

    settings->ToggleSoundEffects();
    // No frame has run since the refused click above, so a cooldown started by that click would
    // still hold this one back.
    am->PlaySound(SoundType::ButtonClick);
    EXPECT_EQ(Plays("ButtonClick"), 1u);
}

TEST_F(AudioTest, PitchedPlaysUseATemporarySourceAtThatPitch) {
    struct Case {
        float pitch;
        // Playing at 1.5 times the speed shortens the life to length / 1.5. Pitch 0 cannot be
        // divided by; the expected life is then 100 lengths, the same as for a pitch of 0.01.
        float lifeFactor;  // of the clip's length
    };
    AudioManager* am = Boot({Row(SoundType::PortalEnter)});
    // Made just to read the length, which relies on Generate giving equal lengths for equal names.
    const float length = engine::AudioClip::Generate("PortalEnter")->Length();
    ASSERT_GT(length, 0.f);
    for (const Case c : {Case{1.5f, 1.f / 1.5f}, Case{0.f, 100.f}}) {
        SCOPED_TRACE(c.pitch);
        device->ClearRecords();
        engine.RunSeconds(0.1);
        am->PlaySoundWithPitch(SoundType::PortalEnter, c.pitch);
        engine.RunFrames(1);
        ASSERT_FALSE(device->Records().empty());
        EXPECT_FLOAT_EQ(device->Records().back().pitch, c.pitch);
        EXPECT_EQ(device->Records().back().source, "TempAudio_PortalEnter");
        ASSERT_NE(engine::GameObject::Find("TempAudio_PortalEnter"), nullptr);
        const double life = static_cast<double>(length * c.lifeFactor);
        // Checks both sides of the end of life. For a clip of 0.3 s at pitch 1.5 the life is 0.2
        // s: the object must still be there after a further 0.18 s and be gone 0.07 s later. The
        // extra 0.05 s leaves five frames for the removal.
        engine.RunSeconds(life * 0.9);
        EXPECT_NE(engine::GameObject::Find("TempAudio_PortalEnter"), nullptr);
        engine.RunSeconds(life * 0.1 + 0.05);
        EXPECT_EQ(engine::GameObject::Find("TempAudio_PortalEnter"), nullptr);
    }
}

TEST_F(AudioTest, ButtonSoundAndLoopBlock) {
    AudioManager* am = Boot({Row(SoundType::GateRetract)});
    (void)am;
    engine::GameObject* b = engine::CreateGameObject("Btn");
    auto* button = b->AddComponent<engine::Button>();
    b->AddComponent<UIButtonSound>()->clickSoundType = SoundType::GateRetract;
    // A frame passes before the click so that the new components have started.
    engine.RunFrames(1);
    button->onClick.Invoke();
    EXPECT_EQ(Plays("GateRetract"), 1u);

    engine::GameObject* block = engine::CreateGameObject("Chain");
    // Kept inactive until the source has its clip and the loop component is added, so activation
    // finds both ready.
    block->SetActive(false);
    auto* src = block->AddComponent<engine::AudioSource>();
    src->clip = engine::AudioClip::Generate("LightningChainLoop");
    block->AddComponent<Korvane::Blocks::AudioLoopBlock>();
    block->SetActive(true);
    engine.RunFrames(1);
    EXPECT_TRUE(src->loop);
    EXPECT_TRUE(src->IsPlaying());
    // Deactivating the object must stop the loop, not just mute it.
    block->SetActive(false);
    engine.RunFrames(1);
    EXPECT_FALSE(src->IsPlaying());

    GameDebug::needDebugLogShow = true;
    engine::LogCapture cap;
    // The object is active and has no AudioSource, and no frame is run, so the error must be
    // logged during AddComponent itself.
    engine::CreateGameObject("Lonely")->AddComponent<Korvane::Blocks::AudioLoopBlock>();
    EXPECT_TRUE(cap.Contains(engine::LogType::Error, "AudioLoopBlock: 未找到AudioSource组件"));
}

}  // namespace
