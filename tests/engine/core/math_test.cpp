/*
 * Checks the engine's scalar, vector, quaternion, matrix, color, rectangle and box math against
 * hand-worked values and against identities between the types. Most tests loop over a table of
 * cases and put the inputs in the failure text, so a failing row can be told apart. The helpers at
 * the top compare with a tolerance and print the values on failure. Together the tests fix the
 * conventions other code relies on: left-handed axes, Euler order Z then X then Y, column-major
 * matrices, and rectangles that exclude their upper edges while boxes include their faces. Tests
 * share no state and can run in any order.
 */
#include "engine/core/math/Math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <type_traits>

namespace engine {
namespace {

// Compares by the length of the difference, with an absolute tolerance. The default is ten times
// looser than the vectors' own ==, to leave room for chained float operations. A NaN makes the
// comparison false and so counts as a failure.
testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    if ((a - b).Magnitude() <= tol) return testing::AssertionSuccess();
    return testing::AssertionFailure() << a.ToString() << " vs " << b.ToString();
}

// Same rotation (q and -q are equal).
testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tolDeg = 1e-2f) {
    // The angle is in degrees and is measured between rotations, so the test does not depend on
    // which sign of the quaternion was produced.
    const float angle = Quaternion::Angle(a, b);
    if (angle <= tolDeg) return testing::AssertionSuccess();
    return testing::AssertionFailure() << a << " vs " << b << " differ by " << angle << " deg";
}

// The tolerance applies to each element by itself, and the first one outside it is reported by row
// and column.
testing::AssertionResult NearIdentity(const Matrix4x4& m, float tol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(m(r, c) - (r == c ? 1.0f : 0.0f)) > tol)
                return testing::AssertionFailure() << "at (" << r << "," << c << ")\n" << m;
    return testing::AssertionSuccess();
}

// ---------------------------------------------------------------- Mathf

TEST(Mathf, RoundsHalfToEven) {
    struct Case {
        float in;
        float out;
    };
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4. The values one float step from a
    // tie must round normally. The rows 0.49999997 and 8388609 catch an implementation by floor(x
    // + 0.5), because that sum itself rounds up to 1 and to 8388610.
    const Case cases[] = {
        {0.5f, 0.0f},          {1.5f, 2.0f},        {2.5f, 2.0f},
        {3.5f, 4.0f},          {-0.5f, 0.0f},       {-1.5f, -2.0f},
        {-2.5f, -2.0f},        {-3.5f, -4.0f},      {2.4999998f, 2},
        {2.5000002f, 3},       {0.49999997f, 0.0f}, {-0.49999997f, 0.0f},
        {-1.4f, -1.0f},        {-1.6f, -2.0f},      {8388607.5f, 8388608.0f},
        {8388609.0f, 8388609}, {1e9f, 1e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // Rounding -0.5 may yield negative zero, which still equals 0 here.
        EXPECT_EQ(Mathf::Round(c.in), c.out);
        EXPECT_EQ(Mathf::RoundToInt(c.in), static_cast<int>(c.out));
    }
}

TEST(Mathf, IntConversionsFloorCeilAndSaturate) {
    // Floor and ceil go down and up on the number line, whereas a cast would cut -1.5 to -1 in
    // both cases.
    EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
    EXPECT_EQ(Mathf::CeilToInt(-1.5f), -1);
    EXPECT_EQ(Mathf::FloorToInt(2.0f), 2);
    EXPECT_EQ(Mathf::CeilToInt(2.0001f), 3);
    // Casting a float outside the int range is undefined in C++, so large values must be clamped
    // to the nearest int limit and NaN turned into 0 before the cast.
    EXPECT_EQ(Mathf::RoundToInt(1e20f), INT_MAX);
    EXPECT_EQ(Mathf::FloorToInt(-1e20f), INT_MIN);
    EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
}

TEST(Mathf, Approximately) {
    struct Case {
        float a, b;
        bool equal;
    };
    // The rows fit the rule |a - b| < max(1e-6 * larger magnitude, 8 * tiny). For 1 and 1.000002
    // the gap of 2e-6 is over the limit of about 1e-6. Near zero the relative part vanishes and
    // the fixed floor decides, so 0 and 1e-30 differ while 1e-30 and 1.0000005e-30 match.
    const float tiny = Mathf::Epsilon;
    const Case cases[] = {
        {0.0f, 0.0f, true},
        {1.0f, 1.0f + 1.1920929e-7f, true},  // one ulp
        {1.0f, 1.000002f, false},
        {-1.0f, 1.0f, false},
        {0.0f, tiny, true},
        {-tiny, tiny, true},
        {0.0f, 7 * tiny, true},   // below the 8-denormal floor
        {0.0f, 8 * tiny, false},  // strict
        {0.0f, 1e-40f, false},
        {0.0f, 1e-30f, false},
        {1e-30f, 1.0000005e-30f, true},  // relative, even for tiny magnitudes
        {1e-30f, 1.00001e-30f, false},
        {1e6f, 1e6f + 0.5f, true},
        {1e6f, 1e6f + 1.0f, true},  // 1 < 1e-6 * 1000001
        {1e6f, 1e6f + 1.0625f, false},
        {1e30f, 1.0000005e30f, true},
        {1e30f, 1.00001e30f, false},
        {std::nanf(""), std::nanf(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " ~ " << c.b);
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.equal);
        // Swapping the arguments must not change the answer, so the larger magnitude has to set
        // the scale, not the first argument.
        EXPECT_EQ(Mathf::Approximately(c.b, c.a), c.equal);
    }
}

// Repeat stays in [0, length) even for negative input, so -1 over 3 gives 2 where fmod gives -1.
// PingPong(3, 2) has turned back at 2 and returns 4 - 3 = 1. DeltaAngle lies in (-180, 180]: 10 to
// 350 is 340, or -20 the short way, and exactly 180 stays positive.
TEST(Mathf, WrappingAndAngles) {
    struct Case {
        const char* what;
        float got, want;
    };
    // SmoothStep at 0.25 is 0.25^2 * (3 - 0.5) = 0.15625 of the way, or 1.5625 out of 10.
    // LerpAngle clamps t but does not wrap its result: 10 to 350 with t = 2 ends at 10 - 20 = -10,
    // which is why the other LerpAngle row is passed through Repeat. InverseLerp with equal ends
    // returns 0 instead of dividing by zero.
    const Case cases[] = {
        {"Repeat(7,3)", Mathf::Repeat(7.0f, 3.0f), 1.0f},
        {"Repeat(-1,3)", Mathf::Repeat(-1.0f, 3.0f), 2.0f},
        {"Repeat(6,3)", Mathf::Repeat(6.0f, 3.0f), 0.0f},
        {"PingPong(3,2)", Mathf::PingPong(3.0f, 2.0f), 1.0f},
        {"PingPong(5,2)", Mathf::PingPong(5.0f, 2.0f), 1.0f},
        {"PingPong(-1,2)", Mathf::PingPong(-1.0f, 2.0f), 1.0f},
        {"DeltaAngle(350,10)", Mathf::DeltaAngle(350.0f, 10.0f), 20.0f},
        {"DeltaAngle(10,350)", Mathf::DeltaAngle(10.0f, 350.0f), -20.0f},
        {"DeltaAngle(0,190)", Mathf::DeltaAngle(0.0f, 190.0f), -170.0f},
        {"DeltaAngle(0,180)", Mathf::DeltaAngle(0.0f, 180.0f), 180.0f},
        {"DeltaAngle(720,-30)", Mathf::DeltaAngle(720.0f, -30.0f), -30.0f},
        {"LerpAngle(350,10,.5)", Mathf::Repeat(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f), 0.0f},
        {"LerpAngle(10,350,2)", Mathf::LerpAngle(10.0f, 350.0f, 2.0f), -10.0f},
        {"SmoothStep(0,10,.25)", Mathf::SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f},
        {"SmoothStep(0,10,.5)", Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f},
        {"SmoothStep(2,4,-1)", Mathf::SmoothStep(2.0f, 4.0f, -1.0f), 2.0f},
        {"SmoothStep(2,4,3)", Mathf::SmoothStep(2.0f, 4.0f, 3.0f), 4.0f},
        {"Lerp(2,4,1.5)", Mathf::Lerp(2.0f, 4.0f, 1.5f), 4.0f},
        {"LerpUnclamped(2,4,1.5)", Mathf::LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f},
        {"InverseLerp(2,4,3)", Mathf::InverseLerp(2.0f, 4.0f, 3.0f), 0.5f},
        {"InverseLerp(4,2,5)", Mathf::InverseLerp(4.0f, 2.0f, 5.0f), 0.0f},
        {"InverseLerp(2,2,2)", Mathf::InverseLerp(2.0f, 2.0f, 2.0f), 0.0f},
        {"Sign(0)", Mathf::Sign(0.0f), 1.0f},
        {"Sign(-0.001)", Mathf::Sign(-0.001f), -1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-5f) << c.what;
}

// ---------------------------------------------------------------- MoveTowards family

TEST(MoveTowards, FloatStepsNeverOvershootAndLandExactly) {
    struct Case {
        float from, to, step;
    };
    // Covers both directions, a step equal to the distance, a start already on the target, a step
    // far larger than the distance, and a step of 0.1, which has no exact float form and so
    // gathers rounding error on the way.
    const Case cases[] = {{0, 10, 3}, {10, 0, 3}, {-5, 5, 10}, {1, 1, 0.5f}, {0, 1e-3f, 1}, {0, 1, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " by " << c.step);
        float v = c.from;
        // The limit of 100 turns a step that never arrives into a failed check below instead of a
        // hang.
        for (int i = 0; i < 100 && v != c.to; ++i) {
            const float next = Mathf::MoveTowards(v, c.to, c.step);
            // The small factor allows for rounding in v + step.
            EXPECT_LE(std::fabs(next - v), c.step * 1.0001f);
            EXPECT_LE(std::fabs(c.to - next), std::fabs(c.to - v));  // never past the target
            v = next;
        }
        // Exact equality holds only if the function returns the target itself once the rest is
        // within one step.
        EXPECT_EQ(v, c.to);
    }
}

TEST(MoveTowards, AngleTakesShortWayAndLands) {
    float a = 350.0f;
    int steps = 0;
    // From 350 up to 10 is 20 degrees. Six steps of 3 cover 18 and the seventh covers the last 2.
    // The loop ends on exactly 10, so the last step must return the target as given and not 370.
    for (; a != 10.0f && steps < 20; ++steps) {
        const float next = Mathf::MoveTowardsAngle(a, 10.0f, 3.0f);
        EXPECT_GT(Mathf::DeltaAngle(a, next), 0.0f);  // up through 360, not down through 180
        EXPECT_LE(Mathf::DeltaAngle(a, next), 3.0f + 1e-4f);
        a = next;
    }
    EXPECT_EQ(steps, 7);
}

TEST(MoveTowards, VectorsNeverOvershootAndLandExactly) {
    const Vector3 target{3, -4, 12};  // 13 away from the origin
    Vector3 v;
    int steps = 0;
    // Vector != has a tolerance, so leaving this loop does not prove an exact landing. The
    // component checks after it do.
    while (v != target && steps < 100) {
        const Vector3 next = Vector3::MoveTowards(v, target, 2.0f);
        EXPECT_LE(Vector3::Distance(v, next), 2.0f + 1e-4f);
        EXPECT_LT(Vector3::Distance(next, target), Vector3::Distance(v, target));
        v = next;
        ++steps;
    }
    // Six steps of 2 cover 12 of the 13 units, and the seventh lands.
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(v.x, target.x);
    EXPECT_EQ(v.z, target.z);
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {0, 1}, 5.0f).y, 1.0f);
    // The offset (3, 4) has length 5, so one unit along it is (0.6, 0.8).
    EXPECT_TRUE(Vector2::MoveTowards({0, 0}, {3, 4}, 1.0f) == Vector2(0.6f, 0.8f));
}

TEST(MoveTowards, RotateTowardsNeverOvershootsAndLands) {
    const Quaternion target = Quaternion::Euler(30, 100, -20);
    const float total = Quaternion::Angle(Quaternion::Identity(), target);
    Quaternion q;
    int steps = 0;
    // The loop waits for an angle of exactly zero, so the last step has to land on the target and
    // not merely near it.
    while (Quaternion::Angle(q, target) > 0.0f && steps < 100) {
        const Quaternion next = Quaternion::RotateTowards(q, target, 7.0f);
        EXPECT_LE(Quaternion::Angle(q, next), 7.0f + 1e-2f);
        EXPECT_LT(Quaternion::Angle(next, target), Quaternion::Angle(q, target));
        q = next;
        ++steps;
    }
    // The number of steps is the whole angle divided by 7, rounded up, which means that steps
    // before the last use their full 7 degrees.
    EXPECT_EQ(steps, static_cast<int>(std::ceil(total / 7.0f)));
    EXPECT_TRUE(SameRotation(q, target, 0.0f));
}

// ---------------------------------------------------------------- Vectors

TEST(Vector, ConversionsAndLayout) {
    // Going from 2D to 3D loses nothing and is implicit, with z set to 0. Going back drops z, so
    // it has to be written out.
    static_assert(std::is_convertible_v<Vector2, Vector3>);
    static_assert(!std::is_convertible_v<Vector3, Vector2>);
    static_assert(std::is_constructible_v<Vector2, Vector3>);
    // With no padding or extra members, these types can be handed over as plain float arrays.
    static_assert(sizeof(Vector3) == 3 * sizeof(float) && sizeof(Matrix4x4) == 16 * sizeof(float));

    const Vector3 v3 = Vector2{1, 2};
    EXPECT_EQ(v3.z, 0.0f);
    const Vector2 v2{Vector3{4, 5, 6}};
    EXPECT_EQ(v2.x, 4.0f);
    EXPECT_EQ(v2.y, 5.0f);
    Vector3 v{1, 2, 3};
    // The index operator returns a reference, so writing v[2] changes z and the sum below is 1 + 2
    // + 9.
    v[2] = 9;
    EXPECT_EQ(v[0] + v[1] + v.z, 12.0f);
}

TEST(Vector, EqualityIsWithinOneHundredThousandth) {
    // Equality looks at the length of the difference, not at single components: in the last row
    // both differ by 8e-6, under the limit, yet the vectors are unequal. Such equality is not
    // transitive, so a chain of equal vectors can drift apart.
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1.000009f, 2, 3));
    EXPECT_TRUE(Vector3(1, 2, 3) != Vector3(1.000011f, 2, 3));
    EXPECT_TRUE(Vector2(0, 0) == Vector2(6e-6f, 6e-6f));  // |d| = 8.5e-6
    EXPECT_TRUE(Vector2(0, 0) != Vector2(8e-6f, 8e-6f));  // |d| = 1.13e-5
}

TEST(Vector, ArithmeticAndFormatting) {
    Vector3 a{1, 2, 3};
    // (1, 2, 3) plus one is (2, 3, 4), and doubled it is (4, 6, 8), the value the next three
    // checks start from.
    a += Vector3{1, 1, 1};
    a *= 2.0f;
    EXPECT_TRUE(a == Vector3(4, 6, 8));
    EXPECT_TRUE(0.5f * a - Vector3::One() == Vector3(1, 2, 3));
    EXPECT_TRUE(-a / 2.0f == Vector3(-2, -3, -4));
    EXPECT_TRUE(Vector3::Scale({1, 2, 3}, {4, 5, 6}) == Vector3(4, 10, 18));
    EXPECT_TRUE(Vector3::Min({1, 5, -2}, {3, 0, -1}) == Vector3(1, 0, -2));
    EXPECT_TRUE(Vector3::Max({1, 5, -2}, {3, 0, -1}) == Vector3(3, 5, -1));
    // Text output has a fixed two decimals, so it is for reading and cannot restore the exact
    // value.
    EXPECT_EQ(Vector3(1, 2, 3).ToString(), "(1.00, 2.00, 3.00)");
    EXPECT_EQ(Vector2(2.5f, -3.14159f).ToString(), "(2.50, -3.14)");
}

TEST(Vector, NormalizeMagnitudeAndClamp) {
    EXPECT_TRUE(Vector3(3, 0, 4).Normalized() == Vector3(0.6f, 0, 0.8f));
    // A vector of length 1e-5 is treated as having no direction and becomes zero, which avoids
    // dividing by almost nothing. At 2e-5 the result is already a proper unit vector.
    EXPECT_TRUE(Vector3(1e-5f, 0, 0).Normalized() == Vector3::Zero());
    EXPECT_TRUE(Vector3(2e-5f, 0, 0).Normalized() == Vector3::Right());
    EXPECT_TRUE(Vector2(0, 1e-6f).Normalized() == Vector2::Zero());
    EXPECT_NEAR(Vector3(1e4f, -1e4f, 1e4f).Normalized().Magnitude(), 1.0f, 1e-6f);
    Vector2 v{0, -7};
    v.Normalize();
    EXPECT_TRUE(v == Vector2::Down());
    // Length 10 is cut to 5 with the direction kept. Length 5 is under the limit of 6 and is left
    // as it is, not stretched.
    EXPECT_TRUE(Vector3::ClampMagnitude({0, 6, 8}, 5) == Vector3(0, 3, 4));
    EXPECT_TRUE(Vector3::ClampMagnitude({0, 3, 4}, 6) == Vector3(0, 3, 4));
}

TEST(Vector, AnglesAndSignedAngles) {
    // In 2D a counterclockwise turn is positive, so swapping the two vectors flips the sign.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::Right(), Vector2::Up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::Up(), Vector2::Right()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::Angle({1, 0}, {-1, -1}), 135.0f, 1e-4f);
    EXPECT_TRUE(Vector2::Perpendicular(Vector2::Right()) == Vector2::Up());
    // The cosine of this angle is about 1 - 5e-9, which a float rounds to 1, so an acos of the dot
    // product would return 0.
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1e-4f, 0}), 1e-4f * Mathf::Rad2Deg, 1e-6f);  // no acos cliff
    // A zero vector has no direction, and the angle is defined as 0 instead of NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::Zero(), Vector3::Up()), 0.0f);

    // SignedAngle about an axis agrees with AngleAxis about that axis.
    const Vector3 axes[] = {Vector3::Up(), Vector3::Forward(), Vector3(1, 2, -3).Normalized()};
    // The angles stay clear of 180, where either sign would be a correct answer.
    const float angles[] = {-170.0f, -90.0f, -10.0f, 5.0f, 45.0f, 135.0f};
    for (const Vector3& axis : axes) {
        // The start vector is first made perpendicular to the axis. Otherwise it would sweep a
        // cone, and the angle between the two vectors would be smaller than deg.
        const Vector3 from = Vector3::ProjectOnPlane(Vector3(2, -1, 0.5f), axis);
        for (float deg : angles) {
            const Vector3 to = Quaternion::AngleAxis(deg, axis) * from;
            EXPECT_NEAR(Vector3::SignedAngle(from, to, axis), deg, 1e-2f) << axis << " " << deg;
            EXPECT_NEAR(Vector3::Angle(from, to), std::fabs(deg), 1e-2f);
        }
    }
}

TEST(Vector, ProjectionAndReflection) {
    const Vector3 v{3, 4, 5};
    // With length 2, this normal shows that Project divides by the squared length: the dot product
    // is 8, and 8 / 4 * 2 gives 4.
    const Vector3 normal{0, 2, 0};  // not unit
    EXPECT_TRUE(Vector3::Project(v, normal) == Vector3(0, 4, 0));
    EXPECT_TRUE(Vector3::ProjectOnPlane(v, normal) == Vector3(3, 0, 5));
    // The squared length is zero here, so the division must be avoided and the result is zero.
    EXPECT_TRUE(Vector3::Project(v, Vector3::Zero()) == Vector3::Zero());
    const Vector3 n = Vector3(1, 1, 0).Normalized();
    EXPECT_NEAR(Vector3::Dot(Vector3::ProjectOnPlane(v, n), n), 0.0f, 1e-5f);
    // Reflection is v - 2 * dot(v, n) * n. The dot product is -1, so 2 is added to y and -1
    // becomes 1.
    EXPECT_TRUE(Vector3::Reflect({1, -1, 0}, Vector3::Up()) == Vector3(1, 1, 0));
    EXPECT_TRUE(Vector2::Reflect({1, -2}, Vector2::Up()) == Vector2(1, 2));
    EXPECT_TRUE(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f) == Vector3(10, 0, 0));
    EXPECT_TRUE(Vector3::LerpUnclamped({0, 0, 0}, {10, 0, 0}, 1.5f) == Vector3(15, 0, 0));
}

TEST(Vector, SlerpRotatesDirectionAndLerpsLength) {
    // Direction and length are blended separately: the direction turns halfway to 45 degrees, and
    // the length goes from 2 and 4 to 3.
    const Vector3 mid = Vector3::Slerp(Vector3::Right() * 2.0f, Vector3::Forward() * 4.0f, 0.5f);
    EXPECT_TRUE(Near(mid, Vector3(1, 0, 1).Normalized() * 3.0f));
    // Opposite directions leave the plane of rotation open, so the test asks just for the middle
    // length (1 + 3) / 2 = 2 and a right angle to the start.
    const Vector3 opposite = Vector3::Slerp(Vector3::Up(), Vector3::Down() * 3.0f, 0.5f);
    EXPECT_NEAR(opposite.Magnitude(), 2.0f, 1e-4f);
    EXPECT_NEAR(opposite.y, 0.0f, 1e-4f);
    // Slerp clamps t, so 7 ends at the second vector.
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::Up(), Vector3::Right(), 7.0f), Vector3::Right()));
}

// ---------------------------------------------------------------- Quaternion

TEST(Quaternion, LeftHandedRotationConventions) {
    struct Case {
        Quaternion q;
        Vector3 in, out;
    };
    // AngleAxis accepts an axis of any length, as the row with Up * 5 shows, and -90 about Left
    // equals +90 about Right. As a trace of the order, Euler(90, 0, 90) first turns Right to Up by
    // z, then Up to Forward by x.
    const Case cases[] = {
        {Quaternion::Euler(0, 0, 90), Vector3::Right(), Vector3::Up()},
        {Quaternion::Euler(0, 90, 0), Vector3::Forward(), Vector3::Right()},
        {Quaternion::Euler(90, 0, 0), Vector3::Forward(), Vector3::Down()},
        {Quaternion::AngleAxis(90, Vector3::Forward()), Vector3::Right(), Vector3::Up()},
        {Quaternion::AngleAxis(90, Vector3::Up() * 5.0f), Vector3::Forward(), Vector3::Right()},
        {Quaternion::AngleAxis(-90, Vector3::Left()), Vector3::Forward(), Vector3::Down()},
        // Order: Z, then X, then Y.
        {Quaternion::Euler(90, 90, 0), Vector3::Forward(), Vector3::Down()},
        {Quaternion::Euler(90, 0, 90), Vector3::Right(), Vector3::Forward()},
        {Quaternion::Euler(0, 90, 90), Vector3::Right(), Vector3::Up()},
        {Quaternion::Euler({0, 90, 90}), Vector3::Up(), Vector3::Forward()},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(c.q * c.in, c.out, 1e-5f)) << c.q;
    EXPECT_TRUE(Vector3::Cross(Vector3::Right(), Vector3::Up()) == Vector3::Forward());

    // Euler is the product of its axis rotations.
    const Vector3 e{37, -120, 250};
    // In a product the rightmost rotation acts first, so z stands last, x in the middle and y in
    // front.
    const Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::Up()) *
                                Quaternion::AngleAxis(e.x, Vector3::Right()) *
                                Quaternion::AngleAxis(e.z, Vector3::Forward());
    EXPECT_TRUE(SameRotation(Quaternion::Euler(e), composed, 1e-3f));
}

TEST(Quaternion, EulerAnglesInvertsEulerInCanonicalRange) {
    // These rows keep x between 0 and 90 or between 270 and 360, where the angles themselves come
    // back. Other x values have a second, canonical triple and are tested as rotations in the next
    // test.
    const Vector3 table[] = {
        {0, 0, 0},      {10, 20, 30},        {330, 45, 300},  {45, 180, 270},
        {89, 10, 20},   {271, 300, 5},       {0, 359.5f, 0},  {5, 0, 359},
        {80, 170, 190}, {359.99f, 0.01f, 0}, {89.9f, 10, 20}, {270.1f, 200, 100},
    };
    for (const Vector3& e : table) {
        const Vector3 got = Quaternion::Euler(e).EulerAngles();
        // Angles are compared around the circle, so that 359.999 and 0 count as close.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Mathf::DeltaAngle(got[i], e[i]), 0.0f, 2e-3f) << e << " -> " << got;
    }
}

TEST(Quaternion, EulerRoundTripReproducesRotation) {
    // These angles may come back as different numbers for the same rotation, for example (120, 0,
    // 0) as (60, 180, 180), so the rotations are compared. The last row has a tiny negative z,
    // which must wrap to just under 360 and not round up to 360.
    const Vector3 table[] = {
        {120, 0, 0},     {-30, -45, -60},  {90, 30, 0},       {90, 30, 40},
        {-90, 10, 20},   {270, 0, 45},     {89.999f, 10, 20}, {90.001f, -50, 70},
        {180, 180, 180}, {720, -360, 400}, {200, 10, -170},   {0, 0, -0.001f},
    };
    for (const Vector3& e : table) {
        const Quaternion q = Quaternion::Euler(e);
        const Vector3 got = q.EulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(got[i], 0.0f) << e;
            EXPECT_LT(got[i], 360.0f) << e;
        }
        EXPECT_TRUE(SameRotation(Quaternion::Euler(got), q, 1e-2f)) << e << " -> " << got;
    }
    // Gimbal lock folds z into y.
    EXPECT_NEAR(Quaternion::Euler(90, 30, 40).EulerAngles().z, 0.0f, 1e-3f);
    // At x = -90 the z axis points up, so y and z add up to 70. At x = 90 it points down, and y
    // becomes 30 - 40 = -10, or 350.
    EXPECT_NEAR(Quaternion::Euler(-90, 30, 40).EulerAngles().z, 0.0f, 1e-3f);
    EXPECT_TRUE(Near(Quaternion::Euler(90, 30, 0).EulerAngles(), Vector3(90, 30, 0), 1e-3f));
}

TEST(Quaternion, LookRotationMapsForwardAndKeepsUp) {
    struct Case {
        Vector3 forward, up;
    };
    // Includes directions that are not unit length, up vectors not perpendicular to forward, and a
    // forward almost straight down, where the sideways axis comes from a very small cross product.
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0}},      {{1, 0, 0}, {0, 1, 0}},         {{0, 0, -3}, {0, 1, 0}},
        {{1, 1, 1}, {0, 1, 0}},      {{-2, 0.5f, 4}, {0, 1, 0}},     {{0, 0, 1}, {1, 1, 0}},
        {{0, -1, 0.01f}, {0, 1, 0}}, {{3, -2, 1}, {0.2f, -1, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forward << " up " << c.up);
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        const Vector3 f = c.forward.Normalized();
        EXPECT_TRUE(Near(q * Vector3::Forward(), f, 1e-5f));
        // Up stays in the plane of forward and the requested up, on the requested side.
        const Vector3 up = q * Vector3::Up();
        EXPECT_NEAR(Vector3::Dot(up, f), 0.0f, 1e-5f);
        EXPECT_NEAR(Vector3::Dot(up, Vector3::Cross(f, c.up).Normalized()), 0.0f, 1e-5f);
        EXPECT_GT(Vector3::Dot(up, c.up), 0.0f);
        // Right is up cross forward in this left-handed system. The opposite order would give a
        // mirrored frame.
        EXPECT_TRUE(Near(q * Vector3::Right(), Vector3::Cross(c.up, f).Normalized(), 1e-5f));
    }
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Right()), Quaternion::Euler(0, 90, 0), 1e-3f));
    // A zero direction gives the identity, so callers get a usable rotation without a check of
    // their own.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity(), 0.0f));
    // Up parallel to forward: still a unit rotation facing forward.
    const Case parallel[] = {
        {{0, 2, 0}, {0, 1, 0}}, {{0, -1, 0}, {0, 1, 0}}, {{1, 0, 0}, {3, 0, 0}}, {{0, 0, -1}, {0, 0, 1}}};
    // The cross product of up and forward is zero here, so some other sideways axis has to be
    // chosen. The roll is left open: the checks ask for unit length, the right facing and a
    // perpendicular up.
    for (const Case& c : parallel) {
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f) << c.forward;
        EXPECT_TRUE(Near(q * Vector3::Forward(), c.forward.Normalized(), 1e-5f)) << c.forward;
        EXPECT_NEAR(Vector3::Dot(q * Vector3::Up(), c.forward.Normalized()), 0.0f, 1e-5f) << c.forward;
    }
}

TEST(Quaternion, FromToRotationIsShortestArc) {
    struct Case {
        Vector3 from, to;
    };
    // Lengths do not matter, as (0, 0, 2) to (0, 0, -5) shows. For opposite vectors any
    // perpendicular axis is correct. The last row is almost opposite, where formulas built on the
    // sum of the two directions lose precision.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},       {{0, 0, 1}, {0, 0, 1}},  {{0, 0, 2}, {0, 0, -5}},
        {{1, 0, 0}, {-1, 0, 0}},      {{0, 1, 0}, {0, -1, 0}}, {{1, 2, 3}, {-3, 0.5f, 2}},
        {{1, 1, 0}, {-1, -1, 1e-4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        EXPECT_TRUE(Near(q * c.from.Normalized(), c.to.Normalized(), 1e-4f));
        // Many rotations carry one vector onto the other. Requiring the rotation's angle to equal
        // the angle between the vectors rules out those with an added twist.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), q), Vector3::Angle(c.from, c.to), 2e-2f);
    }
    EXPECT_TRUE(
        SameRotation(Quaternion::FromToRotation(Vector3::Zero(), Vector3::Up()), Quaternion::Identity(), 0));
}

TEST(Quaternion, AngleAxisRoundTrip) {
    struct Case {
        float angle;
        Vector3 axis;
    };
    // The axis comes back with unit length whatever was passed in, and 270 comes back as 270, not
    // as 90 about the reversed axis.
    const Case cases[] = {
        {90, {0, 1, 0}}, {10, {1, 1, 1}}, {179, {0, 0, -2}}, {0.5f, {3, -1, 2}}, {270, {1, 0, 0}}};
    for (const Case& c : cases) {
        float angle = 0;
        Vector3 axis;
        Quaternion::AngleAxis(c.angle, c.axis).ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-2f) << c.axis;
        EXPECT_TRUE(Near(axis, c.axis.Normalized(), 1e-4f));
    }
    // Starts at -1 so that the check for 0 proves the value was written. The identity has no axis
    // of its own, yet a unit vector is still returned so that callers can use it.
    float angle = -1;
    Vector3 axis;
    Quaternion::Identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_NEAR(axis.Magnitude(), 1.0f, 1e-6f);
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(50, Vector3::Zero()), Quaternion::Identity(), 0));
}

TEST(Quaternion, CompositionInverseAndEquality) {
    const Quaternion a = Quaternion::Euler(10, 20, 30);
    const Quaternion b = Quaternion::Euler(-70, 5, 140);
    const Vector3 v{1, -2, 3};
    // A product applies its right operand first, the same order as for matrices.
    EXPECT_TRUE(Near((a * b) * v, a * (b * v)));
    EXPECT_TRUE(Near(a.Inverse() * (a * v), v));
    EXPECT_TRUE(SameRotation(a * Quaternion::Inverse(a), Quaternion::Identity(), 1e-3f));
    // Three times a unit quaternion has squared length 9. The inverse has to divide by it, since
    // the conjugate alone would give w = 9 instead of 1.
    const Quaternion scaled{a.x * 3, a.y * 3, a.z * 3, a.w * 3};
    const Quaternion unit = scaled * scaled.Inverse();  // inverse of a non-unit quaternion
    EXPECT_NEAR(unit.w, 1.0f, 1e-5f);
    EXPECT_NEAR(Vector3(unit.x, unit.y, unit.z).Magnitude(), 0.0f, 1e-5f);
    EXPECT_TRUE(SameRotation(scaled.Normalized(), a, 1e-3f));
    EXPECT_TRUE(Quaternion() == Quaternion::Identity());
    EXPECT_TRUE(a == Quaternion(-a.x, -a.y, -a.z, -a.w));  // same rotation
    EXPECT_TRUE(Quaternion::Euler(0, 0, 1) != Quaternion::Identity());
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::Euler(0, 0.5f, 0)), 0.5f, 1e-4f);
}

TEST(Quaternion, SlerpAndLerpFollowShortestArc) {
    const Quaternion a = Quaternion::Identity();
    const Quaternion b = Quaternion::Euler(0, 270, 0);  // shortest way is -90 about Y
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, -45, 0), 1e-3f));
    // At the halfway point Lerp and Slerp agree by symmetry. At other values of t a normalized
    // Lerp does not keep a constant speed, so the speed check below uses Slerp alone.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, -45, 0), 1e-3f));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b, 1e-3f));
    // Without clamping, t = 2 doubles the short way: twice -90 is -180, the same rotation as 180.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0), 1e-2f));

    const Quaternion c = Quaternion::Euler(30, -60, 100);
    const Quaternion d = Quaternion::Euler(-20, 80, 10);
    const float total = Quaternion::Angle(c, d);
    for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
        const Quaternion s = Quaternion::Slerp(c, d, t);
        EXPECT_NEAR(Quaternion::Angle(c, s), t * total, 2e-2f) << t;  // constant angular speed
        EXPECT_NEAR(Quaternion::Angle(s, d), (1 - t) * total, 2e-2f) << t;
    }
    // Nearly equal inputs take the linear path without NaN.
    const Quaternion e = Quaternion::Euler(0, 0.001f, 0);
    // The sine of so small an angle is close to zero, and dividing by it is what this case guards
    // against.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, e, 0.5f), Quaternion::Euler(0, 0.0005f, 0), 1e-4f));
}

// ---------------------------------------------------------------- Matrix4x4

TEST(Matrix4x4, TrsAgreesWithQuaternionAndScale) {
    struct Case {
        Vector3 pos;
        Quaternion rot;
        Vector3 scale;
    };
    // The cases include uneven scales and a negative one, which mirrors the z axis.
    const Case cases[] = {
        {{0, 0, 0}, Quaternion::Identity(), {1, 1, 1}},
        {{1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2}},
        {{-5, 0.5f, 100}, Quaternion::Euler(33, -71, 160), {0.5f, 3, -1}},
        {{7, -8, 9}, Quaternion::AngleAxis(200, {1, -1, 2}), {1, 0.01f, 4}},
    };
    const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {0.3f, -2, 5}, {-4, 4, -4}};
    for (const Case& c : cases) {
        const Matrix4x4 m = Matrix4x4::TRS(c.pos, c.rot, c.scale);
        EXPECT_TRUE(m == Matrix4x4::Translate(c.pos) * Matrix4x4::Rotate(c.rot) * Matrix4x4::Scale(c.scale));
        for (const Vector3& p : points) {
            // The expected value is built without a matrix: scale first, then rotate, then add the
            // position.
            const Vector3 want = c.pos + c.rot * Vector3::Scale(c.scale, p);
            EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), want, 1e-3f)) << c.pos << p;
            EXPECT_TRUE(Near(m.MultiplyPoint(p), want, 1e-3f));
            // Directions take the rotation and scale but not the position.
            EXPECT_TRUE(Near(m.MultiplyVector(p), c.rot * Vector3::Scale(c.scale, p), 1e-3f));
        }
    }
}

TEST(Matrix4x4, ColumnMajorLayoutAndDecomposition) {
    const Quaternion rot = Quaternion::Euler(20, 40, 60);
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, rot, {2, 3, 4});
    EXPECT_EQ(m.data[12], 1.0f);  // translation in the last column
    EXPECT_EQ(m.data[13], 2.0f);
    EXPECT_EQ(m.data[14], 3.0f);
    EXPECT_EQ(m.data[15], 1.0f);
    Matrix4x4 w = m;
    // An element at (row, column) is stored at column * 4 + row, so (2, 1) is data[6]. Comparing
    // addresses also shows that the writable access returns a reference into the matrix.
    EXPECT_EQ(&w(2, 1), &w.data[1 * 4 + 2]);
    EXPECT_TRUE(m.GetPosition() == Vector3(1, 2, 3));
    EXPECT_TRUE(Near(m.LossyScale(), {2, 3, 4}, 1e-4f));
    EXPECT_TRUE(SameRotation(m.Rotation(), rot, 1e-2f));
    // A column is a rotated axis times its scale, here 2 for x. LossyScale and Rotation can be
    // read back from the columns because of this.
    EXPECT_TRUE(Vector3(m.GetColumn(0)) == rot * Vector3::Right() * 2.0f);
}

TEST(Matrix4x4, ProductAppliesRightOperandFirst) {
    const Matrix4x4 a = Matrix4x4::TRS({0, 5, 0}, Quaternion::Euler(0, 90, 0), Vector3::One());
    const Matrix4x4 b = Matrix4x4::TRS({1, 0, 0}, Quaternion::Identity(), {2, 2, 2});
    const Vector3 p{0, 0, 1};
    EXPECT_TRUE(Near((a * b).MultiplyPoint(p), a.MultiplyPoint(b.MultiplyPoint(p))));
    // By hand: b doubles and shifts (0, 0, 1) to (1, 0, 2), a turns that by 90 degrees about Y to
    // (2, 0, -1), and adding 5 to y gives (2, 5, -1).
    EXPECT_TRUE(Near((a * b).MultiplyPoint(p), Vector3(2, 5, -1)));
}

TEST(Matrix4x4, InverseRoundTrip) {
    Matrix4x4 general;  // not affine: a projective bottom row
    // The values fill the matrix column by column, so the bottom row is 0, 0.1, 0.3, 1. An inverse
    // that assumes a bottom row of 0, 0, 0, 1 would fail on it.
    const float values[16] = {2, 0.5f, -1, 0, 1, 3, 0.25f, 0.1f, 0, -2, 4, 0.3f, 7, 1, -3, 1};
    for (int i = 0; i < 16; ++i) general.data[i] = values[i];
    const Matrix4x4 matrices[] = {
        Matrix4x4::Identity(),
        Matrix4x4::TRS({10, -20, 30}, Quaternion::Euler(15, 250, -40), {0.5f, 2, 3}),
        Matrix4x4::TRS({0, 0, 0}, Quaternion::Euler(90, 0, 0), {-1, 1, 1}),
        Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.1f, 100),
        general,
    };
    for (const Matrix4x4& m : matrices) {
        const Matrix4x4 inv = m.Inverse();
        // Both orders are checked, and the determinants must multiply to 1.
        EXPECT_TRUE(NearIdentity(m * inv, 1e-4f)) << m;
        EXPECT_TRUE(NearIdentity(inv * m, 1e-4f)) << m;
        EXPECT_NEAR(m.Determinant() * inv.Determinant(), 1.0f, 1e-3f);
    }
    EXPECT_NEAR(Matrix4x4::Scale({2, 3, 4}).Determinant(), 24.0f, 1e-5f);
    EXPECT_TRUE(Matrix4x4::Scale({1, 0, 1}).Inverse() == Matrix4x4::Zero());  // singular
}

TEST(Matrix4x4, PerspectiveMapsNearAndFarToMinusOneAndOne) {
    // GL clip convention: eye space looks down -Z; near -> NDC z -1, far -> +1.
    const float fov = 60, aspect = 2, zn = 0.5f, zf = 50;
    const Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, zn, zf);
    // This is half the view height at distance 1. Multiplied by a depth it gives the top edge
    // there, and multiplied by the aspect as well, the side edge.
    const float halfH = std::tan(fov * 0.5f * Mathf::Deg2Rad);
    struct Case {
        Vector3 eye, ndc;
    };
    const Case cases[] = {
        {{0, 0, -zn}, {0, 0, -1}},
        {{0, 0, -zf}, {0, 0, 1}},
        {{0, halfH * zn, -zn}, {0, 1, -1}},                     // top edge of the view
        {{aspect * halfH * zf, -halfH * zf, -zf}, {1, -1, 1}},  // far bottom-right corner
    };
    for (const Case& c : cases) {
        const Vector4 clip = p * Vector4{c.eye, 1.0f};
        // The clip w is the distance in front of the eye, and MultiplyPoint divides by it, which
        // is what makes far things smaller.
        EXPECT_NEAR(clip.w, -c.eye.z, 1e-5f);
        EXPECT_TRUE(Near(p.MultiplyPoint(c.eye), c.ndc, 1e-4f)) << c.eye;
    }
    // Starts at the near plane's value, so the first sample must already lie above it.
    float last = -1.0f;
    for (float d = zn + 0.5f; d < zf; d += 0.5f) {  // depth grows with distance
        const float z = p.MultiplyPoint({0, 0, -d}).z;
        EXPECT_GT(z, last) << d;
        last = z;
    }
}

TEST(Matrix4x4, OrthoMapsBoxToCube) {
    const Matrix4x4 o = Matrix4x4::Ortho(-4, 6, -1, 3, 0.5f, 10);
    EXPECT_TRUE(Near(o.MultiplyPoint({-4, -1, -0.5f}), {-1, -1, -1}, 1e-5f));
    EXPECT_TRUE(Near(o.MultiplyPoint({6, 3, -10}), {1, 1, 1}, 1e-5f));
    // The box centre maps to the origin. Its x is (-4 + 6) / 2 = 1, its y (-1 + 3) / 2 = 1, and
    // its z -(0.5 + 10) / 2 = -5.25.
    EXPECT_TRUE(Near(o.MultiplyPoint({1, 1, -5.25f}), {0, 0, 0}, 1e-5f));
}

TEST(Matrix4x4, LookAtPlacesObjectFacingTarget) {
    const Vector3 from{1, 2, 3}, to{4, 6, 3};  // 5 away
    const Matrix4x4 m = Matrix4x4::LookAt(from, to);
    // The result places an object in the world and is not a view matrix: five units along its own
    // forward axis end at the target.
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(Vector3::Forward() * 5.0f), to));
    EXPECT_GT(m.MultiplyVector(Vector3::Up()).y, 0.0f);
}

// ---------------------------------------------------------------- Color

TEST(Color, ParsesHtmlStrings) {
    struct Case {
        const char* text;
        bool ok;
        Color32 want;
    };
    // Short forms double each digit, so #1234 means 11 22 33 44, and a missing alpha is 255.
    // Rejected texts have a wrong length, no leading #, or a character that is not a hex digit.
    // Spaces and a plus sign are included because the C number parsers would accept them.
    const Case cases[] = {
        {"#FFF", true, {255, 255, 255, 255}},
        {"#f00", true, {255, 0, 0, 255}},
        {"#1234", true, {0x11, 0x22, 0x33, 0x44}},
        {"#00FF00", true, {0, 255, 0, 255}},
        {"#AbCdEf", true, {0xAB, 0xCD, 0xEF, 255}},
        {"#0000ff80", true, {0, 0, 255, 0x80}},
        {"#12345678", true, {0x12, 0x34, 0x56, 0x78}},
        {"", false, {}},
        {"#", false, {}},
        {"FFFFFF", false, {}},
        {"#FF", false, {}},
        {"#FFFFF", false, {}},
        {"#FFFFFFF", false, {}},
        {"#FFFFFFFFF", false, {}},
        {"#GG0000", false, {}},
        {"#12 456", false, {}},
        {" #FFF", false, {}},
        {"#FFF ", false, {}},
        {"#+FFFFF", false, {}},
        {"##FFFFF", false, {}},
    };
    // A value that no row produces, so a failed parse that still wrote to the output would be
    // noticed.
    const Color sentinel{0.1f, 0.2f, 0.3f, 0.4f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Color got = sentinel;
        ASSERT_EQ(Color::TryParseHtmlString(c.text, got), c.ok);
        if (c.ok) {
            EXPECT_EQ(Color32{got}, c.want);
        } else {
            EXPECT_EQ(got.r, sentinel.r);  // untouched on failure
            EXPECT_EQ(got.a, sentinel.a);
        }
    }
}

TEST(Color, HtmlStringsAndBytes) {
    const Color c{1, 0.5f, 0, 0.25f};
    // Channels are scaled by 255 and rounded: 0.5 gives 127.5, then 128 or 80 in hex, and 0.25
    // gives 63.75, then 64 or 40 in hex.
    EXPECT_EQ(c.ToHtmlStringRGB(), "FF8000");
    EXPECT_EQ(Color::ToHtmlStringRGBA(c), "FF800040");
    EXPECT_EQ(Color(2, -1, 0.999f).ToHtmlStringRGBA(), "FF00FFFF");  // clamped, rounded
    Color parsed;
    ASSERT_TRUE(Color::TryParseHtmlString("#" + Color(0.2f, 0.4f, 0.6f, 0.8f).ToHtmlStringRGBA(), parsed));
    EXPECT_EQ(Color32{parsed}, Color32(51, 102, 153, 204));
    const Color fromBytes = Color32{0, 128, 255, 255};
    EXPECT_NEAR(fromBytes.g, 128.0f / 255.0f, 1e-6f);
    // Going from bytes to floats and back must return the same bytes.
    EXPECT_EQ(Color32{fromBytes}, Color32(0, 128, 255, 255));
}

TEST(Color, ComponentwiseOperatorsIncludeAlpha) {
    EXPECT_TRUE(Color(0.5f, 1, 0.2f, 0.5f) * Color(0.5f, 0.5f, 1, 0.5f) == Color(0.25f, 0.5f, 0.2f, 0.25f));
    // Multiplying by a number also fades the alpha, so a caller who wants just a darker color has
    // to restore it.
    EXPECT_TRUE(Color::White() * 0.5f == Color(0.5f, 0.5f, 0.5f, 0.5f));
    // The alphas are added too: 1 + 1 - 1 = 1.
    EXPECT_TRUE(Color::Red() + Color::Green() - Color::Black() == Color(1, 1, 0, 1));
    EXPECT_TRUE(Color::Lerp(Color::Black(), Color::White(), 2.0f) == Color::White());
    EXPECT_TRUE(Color::Lerp(Color::Clear(), Color::White(), 0.5f) == Color(0.5f, 0.5f, 0.5f, 0.5f));
}

// ---------------------------------------------------------------- Rect / Bounds

TEST(Rect, ContainsIsHalfOpen) {
    // The same area written three ways. The last one starts at the top right corner with a
    // negative size, so Min, Max and Contains have to sort the edges first.
    const Rect rects[] = {Rect{0, 0, 10, 5}, Rect::MinMaxRect(0, 0, 10, 5), Rect{10, 5, -10, -5}};
    struct Case {
        Vector2 p;
        bool inside;
    };
    // The lower edges belong to the rectangle and the upper ones do not, so rectangles laid side
    // by side never both claim a point on their shared edge.
    const Case cases[] = {
        {{0, 0}, true},  {{5, 2.5f}, true}, {{9.999f, 4.999f}, true}, {{10, 0}, false},
        {{0, 5}, false}, {{10, 5}, false},  {{-0.001f, 1}, false},    {{5, -0.001f}, false},
    };
    for (const Rect& r : rects) {
        EXPECT_EQ(r.Min(), Vector2(0, 0));
        EXPECT_EQ(r.Max(), Vector2(10, 5));
        EXPECT_EQ(r.Center(), Vector2(5, 2.5f));
        for (const Case& c : cases) EXPECT_EQ(r.Contains(c.p), c.inside) << r << " " << c.p;
    }
    // With no width, the single candidate point is also on the excluded upper edge, so nothing is
    // inside.
    EXPECT_FALSE(Rect(1, 1, 0, 0).Contains(Vector2{1, 1}));  // empty
    EXPECT_TRUE(Rect(0, 0, 1, 1).Contains(Vector3{0.5f, 0.5f, -100}));
}

TEST(Rect, OverlapsExcludesTouchingEdges) {
    const Rect r{0, 0, 10, 10};
    struct Case {
        Rect other;
        bool overlaps;
    };
    const Case cases[] = {
        {{10, 0, 5, 5}, false},                               // shares the right edge
        {{0, -5, 5, 5}, false},                               // shares the bottom edge
        {{10, 10, 1, 1}, false},                              // corner touch
        {{9.9f, 9.9f, 5, 5}, true}, {{2, 2, 1, 1}, true},     // inside
        {{-5, -5, 20, 20}, true},                             // contains
        {{-5, 4, 20, 1}, true},                               // crosses
        {{11, 0, 5, 5}, false},     {{5, 12, -4, -4}, true},  // negative size, spans y 8..12
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.Overlaps(c.other), c.overlaps) << c.other;
        // Overlap must not depend on which rectangle is asked, including those with a negative
        // size.
        EXPECT_EQ(c.other.Overlaps(r), c.overlaps) << c.other;
    }
}

TEST(Rect, EdgeSettersKeepOppositeEdge) {
    Rect r = Rect::MinMaxRect(1, 2, 4, 6);
    EXPECT_EQ(r.Size(), Vector2(3, 4));
    // Moving one edge changes the size: x now runs from 0 to 4, then y from 2 to 10. SetCenter in
    // contrast keeps the size of 4 by 8 and moves both corners.
    r.SetXMin(0);
    r.SetYMax(10);
    EXPECT_EQ(r, Rect::MinMaxRect(0, 2, 4, 10));
    r.SetCenter({0, 0});
    EXPECT_EQ(r.Size(), Vector2(4, 8));
    EXPECT_EQ(r.Min(), Vector2(-2, -4));
}

TEST(Bounds, ConstructorTakesSize) {
    // The second argument is the full size, while the stored extents are half of it. EXPECT_EQ on
    // vectors uses their tolerant ==, so these are not bit-exact checks.
    const Bounds b{{1, 2, 3}, {2, 4, 6}};
    EXPECT_EQ(b.extents, Vector3(1, 2, 3));
    EXPECT_EQ(b.Min(), Vector3(0, 0, 0));
    EXPECT_EQ(b.Max(), Vector3(2, 4, 6));
    EXPECT_EQ(Bounds::FromMinMax({-1, -1, -1}, {3, 1, 1}), Bounds({1, 0, 0}, {4, 2, 2}));
}

TEST(Bounds, ContainsAndIntersectIncludeFaces) {
    // Both ends of a box count as inside, unlike the upper edges of a Rect, so code that moves
    // between the two types must expect different answers on the border.
    const Bounds b = Bounds::FromMinMax({0, 0, 0}, {2, 2, 2});
    struct PointCase {
        Vector3 p;
        bool inside;
    };
    const PointCase points[] = {
        {{1, 1, 1}, true},       {{0, 0, 0}, true},        {{2, 2, 2}, true},       {{2, 1, 0}, true},
        {{2.001f, 1, 1}, false}, {{1, -0.001f, 1}, false}, {{1, 1, 2.001f}, false},
    };
    for (const PointCase& c : points) EXPECT_EQ(b.Contains(c.p), c.inside) << c.p;

    struct BoxCase {
        Bounds other;
        bool hit;
    };
    const BoxCase boxes[] = {
        {Bounds::FromMinMax({2, 0, 0}, {3, 2, 2}), true},  // touching face
        {Bounds::FromMinMax({2, 2, 2}, {3, 3, 3}), true},  // touching corner
        {Bounds::FromMinMax({2.01f, 0, 0}, {3, 2, 2}), false},
        {Bounds::FromMinMax({0.5f, 0.5f, 0.5f}, {1, 1, 1}), true},  // inside
        {Bounds::FromMinMax({-1, -1, -1}, {3, 3, 3}), true},        // around
        {Bounds::FromMinMax({0, 0, 3}, {2, 2, 4}), false},          // x, y overlap but z apart
        {Bounds({1, 1, 1}, {0, 0, 0}), true},                       // a point inside
    };
    // Boxes that merely share a face or a corner count as hits, and the answer is the same from
    // either side. The boxes must meet on all three axes, so a gap in z alone is a miss.
    for (const BoxCase& c : boxes) {
        EXPECT_EQ(b.Intersects(c.other), c.hit) << c.other;
        EXPECT_EQ(c.other.Intersects(b), c.hit) << c.other;
    }
}

TEST(Bounds, EncapsulateExpandAndClosestPoint) {
    // The box starts as the single point at the origin, which stays part of it. Growing from this
    // start therefore gives a box around the origin and the added points, not around the points
    // alone.
    Bounds b{{0, 0, 0}, {0, 0, 0}};
    b.Encapsulate(Vector3{1, -2, 0.5f});
    b.Encapsulate(Vector3{-1, 0, 0});
    EXPECT_EQ(b.Min(), Vector3(-1, -2, 0));
    EXPECT_EQ(b.Max(), Vector3(1, 0, 0.5f));
    // This box spans 4 to 6 on each axis, so it raises the maximum and leaves the minimum where it
    // was.
    b.Encapsulate(Bounds({5, 5, 5}, {2, 2, 2}));
    EXPECT_EQ(b.Max(), Vector3(6, 6, 6));
    EXPECT_EQ(b.Min(), Vector3(-1, -2, 0));
    b.Expand(2.0f);  // size grows by 2, each face moves out by 1
    EXPECT_EQ(b.Min(), Vector3(-2, -3, -1));
    EXPECT_EQ(b.Max(), Vector3(7, 7, 7));

    const Bounds unit = Bounds::FromMinMax({0, 0, 0}, {1, 1, 1});
    struct Case {
        Vector3 p, closest;
    };
    // The closest point comes from clamping each coordinate to the box on its own, so (-3, -3, 9)
    // gives (0, 0, 1).
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},  // inside: itself
        {{2, 0.5f, 0.5f}, {1, 0.5f, 0.5f}},        // face
        {{2, 2, 0.5f}, {1, 1, 0.5f}},              // edge
        {{-3, -3, 9}, {0, 0, 1}},                  // corner
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit.ClosestPoint(c.p), c.closest) << c.p;
        // The distance is squared, which needs no root: 9 + 9 + 64 = 82 for the corner case, and 0
        // for a point inside.
        EXPECT_NEAR(unit.SqrDistance(c.p), (c.p - c.closest).SqrMagnitude(), 1e-5f);
    }
}

}  // namespace
}  // namespace engine
