/*
 * Checks the web line drawn during a flight and the weapons' change of mount around it. The web
 * tests set a direction with SetWebState and then run frames: the first casts the shot and fixes
 * its end point, the next draws the line, so most tests run two frames before reading the
 * LineRenderer. Walls are placed by their near face, which makes the expected ends and point
 * counts easy to work out. The last test builds a whole hero with hand and back mounts and reads
 * the weapons' parents before, during and after flights.
 */
#include "game/Weapons/WeaponMountManager.h"
#include "tests/game/Characters/HeroTestSupport.h"

namespace hero_test {
namespace {

using Korvane::Weapons::SkeinWeb;
using Korvane::Weapons::WeaponMountManager;

// One web line whose palm sits at the origin.
class SkeinWebTest : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        GameObject* go = engine::CreateGameObject("SkeinWebRight");
        line = go->AddComponent<engine::LineRenderer>();
        web = go->AddComponent<SkeinWeb>();
        // The palm is the web's own transform, so a test can move the palm just by moving the web
        // object.
        web->palmTransform = go->transform();
        web->wallLayerMask = kWallMask;
    }
    engine::LineRenderer* line = nullptr;
    SkeinWeb* web = nullptr;
};

TEST_F(SkeinWebTest, ANearWallShowsNoLine) {
    Wall("Near", {2.0f, 0, 0}, {1, 4, 2});  // face 1.5 ahead
    web->SetWebState(true, {1, 0, 0});
    engine.RunFrames(2);
    EXPECT_FALSE(line->Enabled());
    EXPECT_FALSE(web->IsShooting());
}

TEST_F(SkeinWebTest, SegmentCountFollowsTheLengthWithinItsBounds) {
    struct Case {
        float wallFace;  // 0 = no wall
        int points;
        float end;
    };
    // A line has one more point than segments, so these cases mean 15, 80 and 10 segments. The
    // 3-unit line gets five segments per unit, while the 20-unit line gets only four: it has
    // reached the upper bound. A line that meets a wall ends 0.01 short of the face; with no wall
    // it ends at 20.
    for (Case c : {Case{3.f, 16, 3.f - 0.01f}, Case{0.f, 81, 20.f}, Case{2.1f, 11, 2.1f - 0.01f}}) {
        GameObject* wall = c.wallFace > 0 ? Wall("W", {c.wallFace + 0.5f, 0, 0}, {1, 4, 2}) : nullptr;
        web->SetWebState(true, {1, 0, 0});
        engine.RunFrames(1);  // shot
        ASSERT_TRUE(web->IsShooting()) << c.wallFace;
        EXPECT_NEAR(web->EndPoint().x, c.end, 1e-3f);
        engine.RunFrames(1);  // drawn
        EXPECT_TRUE(line->Enabled());
        EXPECT_EQ(line->PositionCount(), c.points) << c.wallFace;
        ExpectNear(line->GetPosition(0), {0, 0, 0}, 1e-5f, "starts at the palm");
        // Each case aims the same way, and an unchanged direction keeps the running shot, so the
        // web is switched off to make the next case cast a new ray.
        web->SetWebState(false, {});
        engine.RunFrames(1);
        EXPECT_FALSE(line->Enabled());
        // The wall has to go at once, or the next case's ray, the one without a wall above all,
        // would hit it.
        if (wall) engine::DestroyImmediate(wall);
    }
}

TEST_F(SkeinWebTest, TheCurveStraightensIntoATautLine) {
    Wall("W", {10.5f, 0, 0}, {1, 4, 2});
    web->SetWebState(true, {1, 0, 0});
    engine.RunFrames(2);
    // This index lies a quarter of the way along the line, not at its middle.
    const int mid = line->PositionCount() / 4;
    EXPECT_GT(std::abs(line->GetPosition(mid).y), 0.1f) << "a wave at first";
    engine.RunFrames(30);  // progress = elapsed / (10 / 20) reaches 1 after 0.5 s
    for (int i = 0; i < line->PositionCount(); ++i) EXPECT_NEAR(line->GetPosition(i).y, 0.f, 1e-4f);
    ExpectNear(line->GetPosition(line->PositionCount() - 1), {10.f - 0.01f, 0, 0}, 1e-3f);
}

TEST_F(SkeinWebTest, SameDirectionKeepsTheShotAndAnotherRestartsIt) {
    // The wall is 40 high so that the later diagonal ray meets it too: at 45 degrees it reaches
    // the face x = 10 at y = 10, well below the top at 20.
    Wall("W", {10.5f, 0, 0}, {1, 40, 2});
    web->SetWebState(true, {1, 0, 0});
    engine.RunFrames(2);
    const int points = line->PositionCount();
    web->SetWebState(true, {1, 0, 0});
    EXPECT_TRUE(web->IsShooting()) << "kept";
    engine.RunFrames(1);
    EXPECT_EQ(line->PositionCount(), points);
    web->SetWebState(true, Vector3(1, 1, 0).Normalized());
    EXPECT_FALSE(web->IsShooting());
    engine.RunFrames(1);
    EXPECT_TRUE(web->IsShooting());
    EXPECT_GT(web->EndPoint().y, 5.f) << "a new ray";
}

TEST_F(SkeinWebTest, NoLineForASteepDownwardFlightOrWhenThePalmReachesTheEnd) {
    // The floor's top is at -10 and the steep ray would meet it after about 10.05 units, within
    // the 20-unit reach. The missing line is therefore due to the direction and not to a ray that
    // found nothing.
    Wall("Floor", {0, -10.5f, 0}, {40, 1, 2});
    web->SetWebState(true, Vector3(0.1f, -1, 0).Normalized());
    engine.RunFrames(2);
    EXPECT_FALSE(line->Enabled());

    Wall("W", {5.5f, 0, 0}, {1, 4, 2});
    web->SetWebState(true, {1, 0, 0});
    engine.RunFrames(2);
    ASSERT_TRUE(line->Enabled());
    // The end is at 4.99, so the palm at 4.2 has 0.79 left.
    web->transform()->SetPosition({4.2f, 0, 0});  // within 1 of the end
    engine.RunFrames(1);
    EXPECT_FALSE(line->Enabled());
    EXPECT_FALSE(web->IsShooting());
}

TEST_F(HeroTest, WeaponsMoveToTheHandsForAFlightAndToTheBackAtArrival) {
    Floor();
    Wall("Right", {4.5f, 0, 0}, {1, 40, 2});
    GameObject* go = engine::CreateGameObject("Korvane");
    // The object stays inactive until the mounts, weapons and manager are wired, so the components
    // start with their references set.
    go->SetActive(false);
    go->transform()->SetPosition({0, kOnFloor, 0});
    go->AddComponent<engine::Rigidbody>()->useGravity = false;
    auto mount = [&](const char* name) {
        return engine::CreateGameObject(name, go->transform())->transform();
    };
    engine::Transform* handL = mount("HandL");
    engine::Transform* handR = mount("HandR");
    engine::Transform* backL = mount("BackL");
    engine::Transform* backR = mount("BackR");
    // The offset gives the check of the local position below its meaning: a weapon that kept its
    // world position when moved to the hand would show this offset there instead of zero.
    backL->SetLocalPosition({-0.1f, 0.4f, -0.1f});
    GameObject* weaponL = engine::CreateGameObject("WeaponL", backL);
    GameObject* weaponR = engine::CreateGameObject("WeaponR", backR);
    auto* wm = go->AddComponent<WeaponMountManager>();
    wm->leftWeapon = weaponL;
    wm->rightWeapon = weaponR;
    wm->leftHandMount = handL;
    wm->rightHandMount = handR;
    wm->leftBackMount = backL;
    wm->rightBackMount = backR;
    Hero* hero = go->AddComponent<Hero>();
    hero->weaponMountManager = wm;
    go->SetActive(true);
    engine.RunFrames(1);

    hero->HandleMove({1, 0.2f, 0});
    EXPECT_EQ(weaponL->transform()->Parent(), backL) << "the first flight leaves the template's placement";
    ASSERT_TRUE(RunUntilLanded(hero));
    EXPECT_EQ(weaponL->transform()->Parent(), backL);
    EXPECT_FALSE(wm->IsOnHand());

    engine.RunFrames(10);
    hero->HandleMove({-1, 0.2f, 0});
    // No frame has run since HandleMove, so the weapons must change parent within that call.
    EXPECT_EQ(weaponL->transform()->Parent(), handL);
    EXPECT_EQ(weaponR->transform()->Parent(), handR);
    ExpectNear(weaponL->transform()->LocalPosition(), {0, 0, 0}, 1e-6f);
    EXPECT_TRUE(wm->IsOnHand());
    ASSERT_TRUE(RunUntilLanded(hero, 2000));
    EXPECT_EQ(weaponR->transform()->Parent(), backR);
}

}  // namespace
}  // namespace hero_test
