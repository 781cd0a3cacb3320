/*
 * Checks the lifetime rules of the two singleton bases, one for components and one for plain
 * objects, and then the text GameDebug writes under its switches. The component tests run on a
 * real Engine with the playing flag on, because Instance creates nothing without it.
 * Registrations, the Service counters and the log switches are static and outlive a test, so they
 * are reset before use or put back afterwards.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Framework/Singleton.h"

using namespace engine;
using Korvane::Framework::MonoSingleton;
using Korvane::Framework::Singleton;
using Q_GameFramework::GameDebug;

namespace {

class AudioManager : public MonoSingleton<AudioManager> {
public:
    // Counted per object, so a second initialisation of the same component would show as 2, while
    // a rejected duplicate stays at 0.
    int inits = 0;
    float volume = 0.7f;

protected:
    void OnSingletonInit() override { ++inits; }
};

// Looks AudioManager up from its own creation step, before a later AudioManager on the same
// object has run its own.
class EarlyCaller : public Component {
public:
    AudioManager* seen = nullptr;
    void Awake() override { seen = AudioManager::Instance(); }
};

// The registration is cleared before each test because a pointer left by an earlier test would
// refer to an object of an engine that is gone.
class SingletonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AudioManager::ResetForTesting();
        Application::SetIsPlaying(true);
    }
    void TearDown() override { Application::SetIsPlaying(false); }
    Engine engine;
};

}  // namespace

TEST_F(SingletonFixture, MissingInstanceIsCreatedAndInitialisedOnce) {
    AudioManager* a = AudioManager::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gameObject()->name, "AudioManager");
    EXPECT_EQ(a->inits, 1);
    EXPECT_FLOAT_EQ(a->volume, 0.7f);
    EXPECT_TRUE(AudioManager::IsInitialized());
    EXPECT_EQ(AudioManager::Instance(), a);
    // Not playing: nothing is created.
    DestroyImmediate(a->gameObject());
    // Destroying the object also ends the registration, so the next Instance call in play mode
    // builds a new component with its own count of 1.
    EXPECT_FALSE(AudioManager::IsInitialized());
    Application::SetIsPlaying(false);
    EXPECT_EQ(AudioManager::Instance(), nullptr);
    Application::SetIsPlaying(true);
    AudioManager* b = AudioManager::Instance();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->inits, 1);
}

TEST_F(SingletonFixture, DuplicateWarnsAndIsDestroyedAtEndOfFrame) {
    AudioManager* first = CreateGameObject("A")->AddComponent<AudioManager>();
    // Switched on before the duplicate is added, since the warning is written during AddComponent
    // and the capture must already be listening.
    GameDebug::needDebugLogShow = true;
    LogCapture cap;
    GameObject* dupObj = CreateGameObject("B");
    AudioManager* dup = dupObj->AddComponent<AudioManager>();
    EXPECT_TRUE(cap.Contains("[MonoSingleton] 检测到重复实例：AudioManager，已自动销毁较晚创建的对象：B"));
    EXPECT_EQ(AudioManager::Instance(), first);
    GameDebug::needDebugLogShow = false;
    // Read before any frame runs: the duplicate is refused at once but its memory stays valid
    // until the end of the frame.
    EXPECT_EQ(dup->inits, 0);
    // Follows the object's lifetime, so it can be tested after the destruction, when dupObj and
    // dup must no longer be dereferenced.
    Ref<GameObject> r(dupObj);
    EXPECT_TRUE(r);
    engine.RunFrames(1);
    EXPECT_FALSE(r);
    EXPECT_EQ(AudioManager::Instance(), first);
}

TEST_F(SingletonFixture, EarlyLookupAdoptsAndInitialisesExactlyOnce) {
    GameObject* g = CreateGameObject("Managers");
    // Keeps both components from waking while they are added. Added to an active object,
    // EarlyCaller would look for an AudioManager that is not there yet and cause a separate one to
    // be created.
    g->SetActive(false);
    auto* early = g->AddComponent<EarlyCaller>();
    AudioManager* am = g->AddComponent<AudioManager>();
    g->SetActive(true);  // EarlyCaller's Awake runs first and finds the not-yet-created AudioManager
    EXPECT_EQ(early->seen, am);
    // The early lookup has already initialised the component, so its own Awake, which follows,
    // must not do it a second time.
    EXPECT_EQ(am->inits, 1);
    EXPECT_EQ(AudioManager::Instance(), am);
}

TEST_F(SingletonFixture, QuitFreezesInstanceButTryGetStillAnswers) {
    AudioManager* a = AudioManager::Instance();
    // After quitting, Instance answers null even though the component still exists, while TryGet
    // and IsInitialized go on reporting it.
    engine.Quit();
    EXPECT_EQ(AudioManager::Instance(), nullptr);
    AudioManager* got = nullptr;
    EXPECT_TRUE(AudioManager::TryGet(got));
    EXPECT_EQ(got, a);
    EXPECT_TRUE(AudioManager::IsInitialized());
}

TEST_F(SingletonFixture, TryGetFindsAnUnregisteredSceneInstanceWithoutRegistering) {
    GameObject* g = CreateGameObject("Holder");
    g->SetActive(false);
    AudioManager* am = g->AddComponent<AudioManager>();
    // Active but never created: make it findable by activating a parent-less copy path.
    AudioManager* got = nullptr;
    EXPECT_FALSE(AudioManager::TryGet(got));  // inactive objects are not found
    g->SetActive(true);
    // The component stays in the scene but the static pointer is gone, so TryGet has to search for
    // it. IsInitialized staying false shows that the search result was not stored.
    AudioManager::ResetForTesting();  // forget the registration its creation made
    EXPECT_TRUE(AudioManager::TryGet(got));
    EXPECT_EQ(got, am);
    EXPECT_FALSE(AudioManager::IsInitialized());
}

namespace {
struct Service : Singleton<Service> {
    // Static because a discarded object must still be counted: made reaches 2 for one Instance
    // call while inits reaches 1.
    static inline int made = 0;
    static inline int inits = 0;
    Service() { ++made; }

protected:
    void OnSingletonInit() override { ++inits; }
};
}  // namespace

TEST(PlainSingleton, CreateDisposeAndQuit) {
    Service::ResetForTesting();
    Service::made = Service::inits = 0;
    Service* s = Service::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Service::made, 2);  // the base CreateInstance makes a second object
    EXPECT_EQ(Service::inits, 1);
    EXPECT_EQ(Service::Instance(), s);
    Service::DisposeInstance();
    EXPECT_FALSE(Service::IsInitialized());
    Service* t = Service::Instance();
    EXPECT_NE(t, nullptr);
    // The counters run on across disposal, so 2 means one initialisation for each of the two
    // instances.
    EXPECT_EQ(Service::inits, 2);
    Service::NotifyApplicationQuit();
    EXPECT_EQ(Service::Instance(), nullptr);
    Service* got = nullptr;
    EXPECT_TRUE(Service::TryGet(got));
    // Quitting blocks Instance but keeps the object, so TryGet still hands out the one made after
    // the disposal.
    EXPECT_EQ(got, t);
    Service::ResetForTesting();
}

TEST(GameDebugTest, SwitchesShapeTheEntries) {
    struct Case {
        bool show, format;
        std::function<void()> call;
        const char* expected;  // nullptr: nothing written
    };
    // The format switch alone writes nothing. With both on, the colour tags wrap the title and
    // leave the message as it is, and a call without a title is unchanged. A divider is one space
    // plus the dashes, so length 0 leaves " " and length 3 gives " ---".
    const std::vector<Case> cases = {
        {false, false, [] { GameDebug::LogWarning("T", "m"); }, nullptr},
        {false, true, [] { GameDebug::LogDivider(); }, nullptr},
        {true, false, [] { GameDebug::LogWarning("T", "m"); }, "T：m"},
        {true, true, [] { GameDebug::LogWarning("T", "m"); }, "<color=#FFA500><b>T</b></color>：m"},
        {true, true, [] { GameDebug::LogError("T", "m"); }, "<color=#ff0000><b>T</b></color>：m"},
        {true, false, [] { GameDebug::LogDivider(); }, " --------------------------------------------------"},
        {true, false, [] { GameDebug::LogDivider(0); }, " "},
        {true, true, [] { GameDebug::LogDivider(3, "#123456"); }, "<color=#123456> ---</color>"},
        {true, true, [] { GameDebug::Log("[X] plain"); }, "[X] plain"},
        {true, false, [] { GameDebug::LogError(std::runtime_error("boom")); }, "boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "(silent)");
        GameDebug::needDebugLogShow = c.show;
        GameDebug::needFormatLog = c.format;
        // A new capture for each row keeps the entry count at exactly one for the rows that write.
        LogCapture cap;
        c.call();
        auto entries = cap.entries();
        if (!c.expected) {
            EXPECT_TRUE(entries.empty());
        } else {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message, c.expected);
        }
    }
    GameDebug::needDebugLogShow = false;
    GameDebug::needFormatLog = false;
}
