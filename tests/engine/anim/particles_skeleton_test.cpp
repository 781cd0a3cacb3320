/*
 * Checks particle systems and skeletal animation, first through their state and then through
 * rendered pixels. The particle tests set up emitters, advance them by engine frames of 0.1 s or
 * by direct Simulate calls, and compare counts, play state and motion. The skeleton tests play
 * built-in or JSON-made data on tracks, listening to the track callbacks and measuring bone
 * positions. A headless drawing test puts both kinds of component before a camera and samples the
 * captured frame, and the last test reaches the components and the skeleton loader through the
 * registries. Objects are configured before they are activated where activation itself starts
 * playback.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/anim/ParticleSystem.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

using namespace engine;

namespace {

class Particles : public ::testing::Test {
protected:
    Engine engine;
    // Makes an emitter with a single burst at time 0 and no steady rate, so the particle count is
    // known exactly. The cycle lasts 0.5 s, whatever the lifetime of the particles.
    ParticleSystem* MakeBurst(Transform* parent = nullptr, int count = 5, float lifetime = 1.f) {
        GameObject* g = CreateGameObject("Burst", parent);
        // Adding the component to an active object would let it start with default settings; it
        // stays inactive until the fields are set.
        g->SetActive(false);
        auto* ps = g->AddComponent<ParticleSystem>();
        ps->looping = false;
        ps->duration = 0.5f;
        ps->rateOverTime = 0.f;
        ps->bursts = {{0.f, count}};
        ps->startLifetime = lifetime;
        g->SetActive(true);  // plays on awake
        return ps;
    }
    void SetUp() override { engine.SetFrameSeconds(0.1); }
};

TEST_F(Particles, NonLoopingBurstDiesAfterTheLastLifetime) {
    ParticleSystem* ps = MakeBurst(nullptr, 5, 1.f);
    EXPECT_TRUE(ps->IsPlaying());
    engine.RunFrames(1);
    EXPECT_EQ(ps->ParticleCount(), 5);
    // 9 frames make 0.9 s: emission ended at 0.5 s, but the particles live for 1 s. Two more
    // frames pass that limit, and the system then stops by itself.
    engine.RunFrames(8);  // 0.9 s
    EXPECT_TRUE(ps->IsAlive());
    EXPECT_FALSE(ps->IsEmitting());  // the 0.5 s cycle is over
    engine.RunFrames(2);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_TRUE(ps->IsStopped());
}

TEST_F(Particles, StopKeepsParticlesUnlessCleared) {
    ParticleSystem* ps = MakeBurst(nullptr, 5, 2.f);
    engine.RunFrames(1);
    ps->Stop();
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_TRUE(ps->IsAlive());
    // 0.6 s in all is well within the 2 s lifetime, so the particles left behind by Stop are still
    // there.
    engine.RunFrames(5);
    EXPECT_EQ(ps->ParticleCount(), 5);

    ps->Play();
    engine.RunFrames(1);
    // Play after Stop fires the burst again and adds 5 to the 5 still alive.
    EXPECT_EQ(ps->ParticleCount(), 10);
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(ps->IsAlive());
    EXPECT_EQ(ps->ParticleCount(), 0);

    // Stop, clear, rewind, play: the pool's reuse of a burst.
    ps->Play();
    engine.RunFrames(1);
    ps->Stop(true, ParticleSystemStopBehavior::StopEmitting);
    ps->Clear();
    ps->SetTime(0.f);
    ps->Play();
    engine.RunFrames(1);
    // 5 rather than 10 shows that Clear removed the old particles, and that the rewind to 0 made
    // the burst due again, once.
    EXPECT_EQ(ps->ParticleCount(), 5);
}

TEST_F(Particles, ChildrenFollowPlayStopAndCountForIsAlive) {
    ParticleSystem* parent = MakeBurst(nullptr, 1, 0.3f);
    ParticleSystem* child = MakeBurst(parent->transform(), 1, 3.f);
    // After 0.5 s the parent's 0.3 s particle has died and the child's 3 s one has not, so the
    // flag of IsAlive decides the answer.
    engine.RunFrames(5);  // the parent's particle is gone, the child's lives on
    EXPECT_FALSE(parent->IsAlive(false));
    EXPECT_TRUE(parent->IsAlive(true));

    // With false the clear stays with the parent and the child's particle survives; with true it
    // reaches the child as well.
    parent->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_TRUE(child->IsAlive());
    parent->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(parent->IsAlive(true));

    parent->Play(false);
    EXPECT_TRUE(parent->IsPlaying());
    EXPECT_FALSE(child->IsPlaying());
    parent->Play(true);
    EXPECT_TRUE(child->IsPlaying());
    // Gives the child a fresh particle, so that the Clear below has something to remove.
    engine.RunFrames(1);
    parent->Clear(true);
    EXPECT_EQ(child->ParticleCount(), 0);
}

TEST_F(Particles, LoopingRateGravityAndInactiveObjects) {
    GameObject* g = CreateGameObject("Fire");
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->duration = 1.f;
    ps->rateOverTime = 10.f;
    ps->startLifetime = 10.f;
    ps->startSpeed = 0.f;
    ps->gravityModifier = 1.f;
    // 10 a second for 2.5 s gives 25, and none die within their 10 s lifetime. The cycle time
    // wraps, so 2.5 s reads as 0.5 s.
    engine.RunFrames(25);  // 2.5 s of a looping 1 s cycle
    EXPECT_NEAR(ps->ParticleCount(), 25, 1);
    EXPECT_NEAR(ps->Time(), 0.5f, 0.01f);
    EXPECT_LT(ps->Particles().front().velocity.y, -20.f);  // ~2.5 s of fall

    // Another second would add about 10 particles; the cap lets the count reach 26 and no further.
    ps->maxParticles = 26;
    engine.RunFrames(10);
    EXPECT_EQ(ps->ParticleCount(), 26);

    // Deactivating drops the living particles as well as stopping emission, and activating the
    // object starts it playing again.
    g->SetActive(false);
    EXPECT_FALSE(ps->IsAlive());
    g->SetActive(true);
    EXPECT_TRUE(ps->IsPlaying());
}

// The motion of particles nobody looks at is applied when they are next read: the same
// positions and velocities, exactly, as a system read after every step, whatever the steps,
// the emitter's turns, emissions, deaths, stops and the length of the backlog.
TEST_F(Particles, MotionAppliedLaterMatchesStepByStep) {
    struct Case {
        const char* name;
        ParticleSystemSimulationSpace space;
        float lifetime;
        int steps;
        bool clearHalfway;
    };
    const Case cases[] = {
        {"local, turning, deaths", ParticleSystemSimulationSpace::Local, 0.35f, 120, false},
        {"world, long backlog", ParticleSystemSimulationSpace::World, 100.f, 2500, false},
        {"cleared halfway", ParticleSystemSimulationSpace::Local, 2.f, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twins with the same settings and steps: the first is read after every step, the second
        // has its particles read once, at the end.
        ParticleSystem* sys[2];
        for (ParticleSystem*& ps : sys) {
            GameObject* g = CreateGameObject("Emitter");
            g->SetActive(false);
            ps = g->AddComponent<ParticleSystem>();
            ps->simulationSpace = c.space;
            ps->shapeAngle = 0.f;  // straight up: the random draws do not show
            ps->shapeRadius = 0.f;
            ps->startSpeed = 3.f;
            ps->startLifetime = c.lifetime;
            ps->rateOverTime = 40.f;
            // Falls in the middle of the 0.5 s cycle, so bursts mix with the steady rate on every
            // loop.
            ps->bursts = {{0.25f, 3}};
            ps->duration = 0.5f;
            ps->gravityModifier = 0.7f;
            ps->maxParticles = 100000;
            g->SetActive(true);
        }
        for (int i = 0; i < c.steps; ++i) {
            // Steps run from 0.004 to 0.022 s in a cycle of seven that adds up to 0.091 s. The
            // 2500 steps therefore cover about 32.5 s, below the 100 s lifetime, so no particle
            // dies in that case and the backlog keeps growing.
            const float dt = 0.004f + 0.003f * static_cast<float>(i % 7);
            for (int k = 0; k < 2; ++k) {
                ParticleSystem* ps = sys[k];
                // The emitter turns and moves on each step, so motion applied late from the final
                // transform alone could end up somewhere else.
                ps->transform()->SetRotation(Quaternion::Euler(0, 0, 3.f * static_cast<float>(i)));
                ps->transform()->SetPosition({0.01f * static_cast<float>(i), 0, 0});
                ps->Simulate(dt);
                if (i == 40) ps->Emit(5);
                if (i == 60) ps->Stop();
                if (i == 80) ps->Play();
                if (c.clearHalfway && i == c.steps / 2) ps->Clear();
                if (k == 0) (void)ps->Particles();  // looked at every step
                // Emissions, deaths and clears must show in the count at once, even while the
                // second system's motion is still waiting.
                ASSERT_EQ(ps->ParticleCount(), sys[0]->ParticleCount());
            }
        }
        const auto& a = sys[0]->Particles();
        const auto& b = sys[1]->Particles();
        ASSERT_EQ(a.size(), b.size());
        // Two empty lists would match without proving anything.
        ASSERT_FALSE(a.empty());
        for (size_t i = 0; i < a.size(); ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                // Exact equality, not a tolerance: applying the backlog must give the same float
                // results as stepping, so a formula that jumps over several steps could fail by
                // rounding alone.
                EXPECT_EQ(a[i].position[axis], b[i].position[axis]) << i;
                EXPECT_EQ(a[i].velocity[axis], b[i].velocity[axis]) << i;
            }
            EXPECT_EQ(a[i].age, b[i].age) << i;
        }
    }
}

TEST(Skeleton, TracksLoopQueueAndReportCompletion) {
    Engine engine;
    engine.SetFrameSeconds(0.1);
    GameObject* g = CreateGameObject("Creature");
    g->SetActive(false);
    auto* sk = g->AddComponent<SkeletonAnimation>();
    sk->skeletonDataAsset = SkeletonData::Builtin("DeadZoneCreature");
    sk->animationName = "gongji1";
    // Activation starts the named animation on track 0, which is why GetCurrent has an entry
    // before a frame has run.
    g->SetActive(true);
    AnimationState& st = sk->state();
    ASSERT_TRUE(st.GetCurrent(0));
    EXPECT_EQ(st.GetCurrent(0)->animationName, "gongji1");

    std::vector<std::string> log;
    // The handlers are added after gongji1 began, so the log has no start line for it. They run in
    // the order things happen: the old entry ends before the new one starts.
    st.Complete.Add([&](TrackEntry* e) { log.push_back("complete " + e->animationName); });
    st.End.Add([&](TrackEntry* e) { log.push_back("end " + e->animationName); });
    st.Start.Add([&](TrackEntry* e) { log.push_back("start " + e->animationName); });

    TrackEntry* e = st.SetAnimation(0, "gongji3", true);  // 0.6 s per pass
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->loop);
    // Passes finish at 0.6 and 1.2 s, and the third is still running at 1.3 s.
    engine.RunFrames(13);  // 1.3 s: two passes
    EXPECT_EQ(log, (std::vector<std::string>{"end gongji1", "start gongji3", "complete gongji3",
                                             "complete gongji3"}));

    // Queued after the current pass (ends at 1.8 s), half speed on the whole state.
    log.clear();
    // A delay of 0 does not cut in: idle waits for the running pass, and 5 more frames bring the
    // track to 1.8 s, where that pass ends.
    st.AddAnimation(0, "idle", false, 0.f);
    engine.RunFrames(5);
    EXPECT_EQ(st.GetCurrent(0)->animationName, "idle");
    sk->timeScale = 0.5f;
    const float before = st.GetCurrent(0)->trackTime;
    engine.RunFrames(2);
    // Two frames of 0.1 s at half speed move the track by 0.1 s.
    EXPECT_NEAR(st.GetCurrent(0)->trackTime - before, 0.1f, 1e-4);

    LogCapture capture;
    // An unknown name returns null and warns with that name, leaving the current track as it was.
    EXPECT_FALSE(st.SetAnimation(0, "fly", true));
    EXPECT_TRUE(capture.Contains(LogType::Warning, "fly"));
    EXPECT_EQ(st.GetCurrent(0)->animationName, "idle");
}

TEST(Skeleton, PoseMovesTheBones) {
    Engine engine;
    GameObject* g = CreateGameObject("Creature");
    auto* sk = g->AddComponent<SkeletonAnimation>();
    sk->skeletonDataAsset = SkeletonData::Builtin("DeadZoneCreature");
    sk->state().SetAnimation(0, "gongji2", true);
    // A zero step works out the pose at the start of the animation without moving time, giving a
    // base to compare with.
    sk->Update(0.f);
    const auto rest = sk->BoneSegments();
    ASSERT_EQ(rest.size(), sk->skeletonDataAsset->bones.size());
    // The body stands up from the object's origin.
    EXPECT_GT(rest[1].second.y, rest[1].first.y + 0.5f);
    sk->Update(0.25f);
    const auto moved = sk->BoneSegments();
    // Compares the end point of the last bone, which has to shift by more than 0.05 units in a
    // quarter of a second.
    EXPECT_GT(Vector3::Distance(rest.back().second, moved.back().second), 0.05f);
}

TEST(Skeleton, JsonFormat) {
    const char* text = R"({
      "bones": [{"name": "root"}, {"name": "tail", "parent": "root", "length": 1, "rotation": 90, "color": "#FF0000"}],
      "animations": {"wag": {"bones": {"tail": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 30}]}}}}
    })";
    std::string error;
    auto d = SkeletonData::FromJson(text, error);
    ASSERT_TRUE(d) << error;
    // The parent is given by name in the JSON but stored as an index into the bone list, here 0
    // for "root".
    EXPECT_EQ(d->bones[1].parent, 0);
    // The text gives no duration; it comes from the last key, at 0.5 s.
    EXPECT_FLOAT_EQ(d->FindAnimation("wag")->duration, 0.5f);
    EXPECT_FALSE(SkeletonData::FromJson(R"({"bones": [{"name": "a", "parent": "b"}]})", error));
    // An animation may move only bones that exist, and the error must name the one that is
    // missing.
    EXPECT_FALSE(
        SkeletonData::FromJson(R"({"bones": [], "animations": {"x": {"bones": {"nope": {}}}}})", error));
    EXPECT_NE(error.find("nope"), std::string::npos);
    EXPECT_FALSE(SkeletonData::FromJson(R"({"bones": [{"name": "a", "x": 1e400}]})", error));
    // The same depth limit as for controllers: the input has to be refused with a message, not
    // overflow the stack.
    EXPECT_FALSE(SkeletonData::FromJson(std::string(100000, '[') + std::string(100000, ']'), error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
}

TEST(AnimDrawing, ParticlesAndSkeletonShowInTheFrame) {
    Engine engine;
    auto& rs = engine.GetModule<RenderSystem>();
    ASSERT_TRUE(rs.InitHeadless(160, 160));
    GameObject* camObj = CreateGameObject("Camera");
    camObj->tag = "MainCamera";
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 4.f;
    cam->backgroundColor = Color::Black();
    camObj->transform()->SetPosition({0, 0, -10});

    GameObject* creature = CreateGameObject("Creature");
    creature->transform()->SetPosition({-2, -3, 0});
    auto* sk = creature->AddComponent<SkeletonAnimation>();
    sk->skeletonDataAsset = SkeletonData::Builtin("DeadZoneCreature");
    sk->state().SetAnimation(0, "gongji1", true);

    GameObject* sparks = CreateGameObject("Sparks");
    sparks->transform()->SetPosition({2, 2, 0});
    auto* ps = sparks->AddComponent<ParticleSystem>();
    ps->startSpeed = 0.f;
    ps->startSize = 1.f;
    ps->startColor = Color::Green();
    // Fading would darken the green over the particle's life and make the colour check depend on
    // timing.
    ps->fadeOut = false;
    ps->bursts = {{0.f, 3}};
    engine.RunFrames(2);

    SDL_Surface* frame = rs.CaptureLastFrame();
    ASSERT_TRUE(frame);
    // Reads the colour at a world position. Screen y counts from the bottom and surface rows from
    // the top, hence the flip, and x * 4 assumes four bytes a pixel. It holds frame by reference,
    // so after the second capture it reads the new surface; points must lie in view and frame must
    // not have been freed.
    auto pixel = [&](float wx, float wy) {
        const Vector3 s = cam->WorldToScreenPoint({wx, wy, 0});
        const int x = static_cast<int>(s.x), y = frame->h - 1 - static_cast<int>(s.y);
        const auto* p = static_cast<const uint8_t*>(frame->pixels) + y * frame->pitch + x * 4;
        Uint8 r, g, b, a;
        SDL_GetRGBA(*reinterpret_cast<const Uint32*>(p), frame->format, &r, &g, &b, &a);
        return std::array<int, 3>{r, g, b};
    };
    const auto spark = pixel(2, 2);
    EXPECT_GT(spark[1], 150);
    EXPECT_LT(spark[0], 60);
    const auto body = pixel(-2, -2.5f);  // the first body bone
    EXPECT_GT(body[0] + body[2], 80);
    // A spot away from both objects must stay near black, so the checks above cannot pass on a
    // frame filled with colour.
    const auto empty = pixel(3.5f, -3.5f);
    EXPECT_LT(empty[0] + empty[1] + empty[2], 30);
    SDL_FreeSurface(frame);

    // Bones later in the list cover earlier ones where they overlap, whatever their length; a
    // tip of 0 ends in a point, 1 keeps the full width.
    std::string error;
    // Placed at x = 1 and turned upright, "back" covers x -0.5 to 2.5 and y -1.5 to 1.5. "front"
    // is 1 wide at y -0.5 and narrows to a point at y 0.5, wholly inside it.
    auto layered = SkeletonData::FromJson(R"({"bones": [{"name": "root"},
        {"name": "back", "parent": "root", "x": 0, "y": -1.5, "rotation": 90, "length": 3, "width": 3,
         "color": "#ff0000", "tip": 1},
        {"name": "front", "parent": "root", "x": 0, "y": -0.5, "rotation": 90, "length": 1, "width": 1,
         "color": "#0000ff", "tip": 0}]})",
                                          error);
    ASSERT_TRUE(layered) << error;
    // Hides the earlier objects so that the layered bones alone give the sampled colours.
    creature->SetActive(false);
    sparks->SetActive(false);
    GameObject* stack = CreateGameObject("Layered");
    stack->transform()->SetPosition({1, 0, 0});
    stack->AddComponent<SkeletonAnimation>()->skeletonDataAsset = layered;
    engine.RunFrames(1);
    frame = rs.CaptureLastFrame();
    ASSERT_TRUE(frame);
    const auto front = pixel(1, -0.3f);
    EXPECT_GT(front[2], 200);
    EXPECT_LT(front[0], 60);
    const auto wide = pixel(2.3f, 1.4f);  // the back bone's far corner: not narrowed
    EXPECT_GT(wide[0], 200);
    // At y 0.45 the front bone has almost run out at x = 1, so 0.4 to the side is red. With its
    // full width it would reach x = 1.5 and this spot would be blue.
    const auto past = pixel(1.4f, 0.45f);  // beside the front bone's point: the back bone shows
    EXPECT_GT(past[0], 200);
    SDL_FreeSurface(frame);
}

}  // namespace

namespace {
// Looks up types and fields by string, so renaming a registered component or field fails here. The
// components all go on one object, and ParticleSystem is listed twice, so adding a second one must
// succeed too.
TEST(AnimRegistration, ComponentsAreCreatableByNameWithTheirFields) {
    Engine engine;
    GameObject* g = CreateGameObject("T");
    struct Case {
        const char* type;
        const char* field;
    };
    for (const Case& c :
         {Case{"Animator", "runtimeAnimatorController"}, Case{"ParticleSystem", "bursts"},
          Case{"ParticleSystem", "sortingOrder"}, Case{"SkeletonAnimation", "animationName"}}) {
        const ComponentType* t = TypeRegistry::Find(c.type);
        ASSERT_TRUE(t) << c.type;
        EXPECT_TRUE(t->FindField(c.field)) << c.type << "." << c.field;
        EXPECT_TRUE(TypeRegistry::AddComponent(g, c.type)) << c.type;
    }
    // Loaders are keyed by the C++ asset type. This one must also be able to generate a skeleton
    // from a path that ends in the built-in's name.
    const AssetLoader* l = AssetLoaders::Find(std::type_index(typeid(SkeletonData)));
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->generate("creatures/DeadZoneCreature"));
}
}  // namespace
