/*
 * Feeds pointer and key events into the static Input state and checks what can be read back frame
 * by frame. Events are queued and take effect when a frame runs, so the tests queue events, call
 * Frame() and then read touches, mouse buttons or keys. Because Input is shared by the whole
 * process, the fixture resets it before and after each test.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        eng.GetModule<InputModule>();
    }
    void TearDown() override { Input::Reset(); }
    void Frame() { eng.RunFrames(1); }
    // Looks a touch up by finger id, not by index. A missing touch records a failure and yields
    // Canceled, so the test goes on without dereferencing null.
    TouchPhase Phase(int id) {
        const Touch* t = Input::FindTouch(id);
        EXPECT_NE(t, nullptr);
        return t ? t->phase : TouchPhase::Canceled;
    }
    Engine eng;
};

TEST_F(InputTest, PointerGoesThroughEachPhaseOneFrameAtATime) {
    Input::PointerDown(0, {10, 20});
    EXPECT_EQ(Input::TouchCount(), 0) << "events wait for the next frame";
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Phase(0), TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetTouch(0).tapCount, 1);

    Frame();
    EXPECT_EQ(Phase(0), TouchPhase::Stationary);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));

    // The delta runs from the position of the previous frame, (10,20), to the last move: (3,4)
    // plus (2,6) gives (5,10).
    Input::PointerMove(0, {13, 24});
    Input::PointerMove(0, {15, 30});
    Frame();
    EXPECT_EQ(Phase(0), TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(15, 30));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 10)) << "moves of one frame add up";
    EXPECT_EQ(Input::MousePosition(), Vector3(15, 30, 0));

    Frame();
    EXPECT_EQ(Phase(0), TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));

    // An ended touch stays readable for one frame, so that its release can be seen, and leaves the
    // list on the next.
    Input::PointerUp(0, {15, 30});
    Frame();
    EXPECT_EQ(Phase(0), TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));

    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

// A frame shows at most one phase step of a touch. The first frame therefore reports the press at
// (1,1), and the move to (4,5) appears only with the release on the second.
TEST_F(InputTest, PressAndReleaseInOneFrameStillShowsBeganThenEnded) {
    Input::PointerDown(3, {1, 1});
    Input::PointerMove(3, {4, 5});
    Input::PointerUp(3, {4, 5});
    Frame();
    EXPECT_EQ(Phase(3), TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(1, 1));
    Frame();
    EXPECT_EQ(Phase(3), TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(4, 5));
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, CancelEndsTheTouchWithoutRelease) {
    Input::PointerDown(0, {1, 1});
    Frame();
    Input::PointerCancel(0);
    Frame();
    EXPECT_EQ(Phase(0), TouchPhase::Canceled);
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, SeveralFingersKeepTheirOrderAndIds) {
    Input::PointerDown(1, {1, 1});
    Input::PointerDown(2, {50, 50});
    Frame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
    EXPECT_FALSE(Input::GetMouseButton(0)) << "only pointer 0 is the mouse";
    Input::PointerUp(1, {1, 1});
    Input::PointerMove(2, {60, 50});
    Frame();
    EXPECT_EQ(Phase(1), TouchPhase::Ended);
    EXPECT_EQ(Phase(2), TouchPhase::Moved);
    // Finger 1 has left the list, so finger 2 moves from index 1 to index 0; an index is not a
    // stable handle, the finger id is.
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0) << "out of range gives a default touch";
}

TEST_F(InputTest, QuickSecondTapNearbyCountsTwo) {
    const struct {
        int framesBetween;
        Vector2 second;
        int expected;
    } cases[] = {{1, {12, 10}, 2}, {60, {12, 10}, 1}, {1, {200, 10}, 1}};
    int id = 10;
    for (const auto& c : cases) {
        Input::PointerDown(id, {10, 10});
        Frame();
        Input::PointerUp(id, {10, 10});
        Frame();
        for (int i = 0; i < c.framesBetween; ++i) Frame();
        Input::PointerDown(id, c.second);
        Frame();
        EXPECT_EQ(Input::FindTouch(id)->tapCount, c.expected) << "frames " << c.framesBetween;
        Input::PointerUp(id, c.second);
        Frame();
        ++id;
    }
}

// Press and release queued together are spread over two frames, so a key tapped within one frame
// is still seen as held once.
TEST_F(InputTest, KeysAreDownForOneFrameAndHeldUntilReleased) {
    Input::KeyDown(KeyCode::Space);
    Input::KeyUp(KeyCode::Space);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST_F(InputTest, HoverMovesTheMouseWithoutATouch) {
    Input::PointerMove(0, {7, 8});
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_EQ(Input::MousePosition(), Vector3(7, 8, 0));
}

}  // namespace
