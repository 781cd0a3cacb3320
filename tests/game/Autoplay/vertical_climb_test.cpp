#include <gtest/gtest.h>

#include "game/Autoplay/VerticalClimb.h"

using namespace Korvane::Autoplay;

// The automatic player enters the endless mode through the home screen's card and climbs a
// short run with a fixed seed: past the intro, alive at the end, well up the tower.
TEST(VerticalClimb, AShortSeededClimbFromTheHomeCardGoesUpAndSurvives) {
    ClimbOptions o;
    o.seconds = 40.0;
    o.seed = 1;
    o.workers = 6;
    const ClimbResult r = Climb(o);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.died) << "died at " << r.height << " m after " << r.launches << " launches";
    EXPECT_FALSE(r.stuck);
    EXPECT_DOUBLE_EQ(r.gameSeconds, 40.0);
    EXPECT_GE(r.height, 100) << r.launches << " launches";  // 170 m with this seed today
    EXPECT_EQ(r.best, r.height);                            // a fresh store: this run is the best
}
