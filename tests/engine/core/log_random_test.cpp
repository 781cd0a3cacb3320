/*
 * Tests the engine's logger, random generator and id maker through their static calls. The log
 * tests share a fixture that makes the running thread the main one and empties the queue first, so
 * counts cover just the test's own messages. They watch two outlets: a LogCapture sees an entry at
 * once from whichever thread logs it, while a HookRecorder sees it when the main thread dispatches
 * it. The generator is global state, so the Random tests seed it or set its state before drawing.
 * The Guid tests include a check that making ids leaves that state alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"

namespace engine {
namespace {

using ::testing::HasSubstr;

// One hook call. The thread is the one the hook ran on, which for queued messages differs from the
// one that logged.
struct Received {
    std::string message;
    std::string stack;
    LogType type;
    std::thread::id thread;
};

// Records what reaches the hook while alive.
class HookRecorder {
public:
    // The lambda keeps a pointer to this recorder, so the object must stay at one address for as
    // long as it is registered.
    HookRecorder() {
        token_ = Log::MessageReceived().Add([this](const std::string& m, const std::string& s, LogType t) {
            received.push_back({m, s, t, std::this_thread::get_id()});
        });
    }
    // The destructor body runs before the members are destroyed, so the hook is gone before the
    // vector it writes to.
    ~HookRecorder() { Log::MessageReceived().Remove(token_); }
    std::vector<Received> received;

private:
    EventToken token_;
};

class LogTest : public ::testing::Test {
protected:
    // The order matters: Flush does nothing off the main thread, so the thread is set first.
    // Flushing here, before a test adds its hook, drops messages that worker threads of earlier
    // tests left queued.
    void SetUp() override {
        Log::SetMainThread();
        Log::Flush();
        saved_ = Log::StderrLevel();
    }
    // The level is shared by the whole process, and one test below changes it.
    void TearDown() override { Log::SetStderrLevel(saved_); }
    LogLevelFilter saved_{};
};

TEST_F(LogTest, HookGetsMessageStackWithLocationAndType) {
    struct Case {
        // Lambdas without captures convert to plain function pointers, so Write with a fixed type
        // fits the same table as the named calls.
        void (*log)(std::string_view);
        LogType type;
    };
    const Case cases[] = {
        {[](std::string_view m) { Log::Info(m); }, LogType::Log},
        {[](std::string_view m) { Log::Warning(m); }, LogType::Warning},
        {[](std::string_view m) { Log::Error(m); }, LogType::Error},
        {[](std::string_view m) { Log::Write(LogType::Assert, m); }, LogType::Assert},
    };
    LogCapture quiet;
    for (const Case& c : cases) {
        // A fresh recorder per case keeps the expected count at exactly one.
        HookRecorder hook;
        c.log("攻击 failed: 3");
        ASSERT_EQ(hook.received.size(), 1u) << Log::TypeName(c.type);
        EXPECT_EQ(hook.received[0].message, "攻击 failed: 3");
        EXPECT_EQ(hook.received[0].type, c.type);
        // The lambdas above are the callers.
        EXPECT_THAT(hook.received[0].stack, HasSubstr("log_random_test.cpp:"));
    }

    HookRecorder hook;
    // The number is that of the next line, so this line and the Warning call must stay adjacent.
    const int line = __LINE__ + 1;
    Log::Warning("here");
    ASSERT_EQ(hook.received.size(), 1u);
    const std::string expected = "(at tests/engine/core/log_random_test.cpp:" + std::to_string(line) + ")";
    EXPECT_THAT(hook.received[0].stack, HasSubstr(expected));
    EXPECT_THAT(hook.received[0].stack, HasSubstr("HookGetsMessageStackWithLocationAndType"));
}

TEST_F(LogTest, ExceptionCarriesTypeAndWhat) {
    LogCapture capture;
    HookRecorder hook;
    Log::Exception(std::out_of_range("index 7"));
    ASSERT_EQ(hook.received.size(), 1u);
    EXPECT_EQ(hook.received[0].type, LogType::Exception);
    // The message is the readable type name, a colon and the what() text. A raw typeid name would
    // be mangled on GCC and Clang.
    EXPECT_EQ(hook.received[0].message, "std::out_of_range: index 7");
}

TEST_F(LogTest, HandlerThatLogsIsNotDispatchedAgain) {
    LogCapture capture;
    int calls = 0;
    // Logging "first" calls the handler once. Its own error is still captured but not dispatched,
    // which gives two captured errors and one call.
    const EventToken token =
        Log::MessageReceived().Add([&](const std::string& m, const std::string&, LogType) {
            ++calls;
            Log::Error("reporting: " + m);  // would recurse without the guard
        });
    Log::Error("first");
    Log::MessageReceived().Remove(token);

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(capture.Count(LogType::Error), 2u);
    EXPECT_TRUE(capture.Contains(LogType::Error, "reporting: first"));

    // Dispatch works normally again afterwards.
    HookRecorder hook;
    Log::Info("later");
    EXPECT_EQ(hook.received.size(), 1u);
}

TEST_F(LogTest, HandlerThatThrowsDoesNotEscapeTheLogCall) {
    LogCapture capture;
    const EventToken token = Log::MessageReceived().Add(
        [](const std::string&, const std::string&, LogType) { throw std::runtime_error("bad handler"); });
    // The exception stops inside the logger, and its text comes back as a separate Error entry.
    EXPECT_NO_THROW(Log::Warning("w"));
    Log::MessageReceived().Remove(token);
    EXPECT_TRUE(capture.Contains(LogType::Error, "bad handler"));
}

TEST_F(LogTest, OtherThreadsAreQueuedUntilFlushOnMainThread) {
    LogCapture capture;
    HookRecorder hook;
    std::thread worker([] {
        for (int i = 0; i < 3; ++i) Log::Warning("worker " + std::to_string(i));
        Log::Flush();  // not the main thread: does nothing
    });
    // Joining first means all three messages are already queued when the checks run.
    worker.join();

    EXPECT_TRUE(hook.received.empty());
    EXPECT_EQ(capture.Count(LogType::Warning), 3u);  // captured at once, from any thread

    // Delivery happens here, on the flushing thread and in the order of logging.
    Log::Flush();
    ASSERT_EQ(hook.received.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hook.received[i].message, "worker " + std::to_string(i));
        EXPECT_EQ(hook.received[i].thread, std::this_thread::get_id());
    }
    // A second flush must add nothing, which shows that the first one emptied the queue.
    Log::Flush();
    EXPECT_EQ(hook.received.size(), 3u);
}

TEST_F(LogTest, ConcurrentLoggingKeepsEveryEntry) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) Log::Info("x");
        });
    for (auto& th : threads) th.join();
    // The hook is added after the logging is over and still gets all 4 * 200 = 800 messages, so
    // handlers are looked up at flush time, not at log time.
    HookRecorder hook;
    Log::Flush();
    EXPECT_EQ(capture.Count(LogType::Log), 800u);
    EXPECT_EQ(hook.received.size(), 800u);
}

TEST_F(LogTest, CaptureRecordsTypeMessageAndContext) {
    Object obj;
    obj.name = "Hero";
    LogCapture capture;
    Log::Info("a", &obj);
    Log::Warning("b");
    Log::Warning("c");
    {
        // Captures nest: "d" reaches both, so the inner one holds 1 entry and the outer one ends
        // with 4.
        LogCapture inner;
        Log::Error("d");
        EXPECT_EQ(inner.entries().size(), 1u);
    }
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].type, LogType::Log);
    EXPECT_EQ(entries[0].message, "a");
    EXPECT_EQ(entries[0].context, &obj);
    EXPECT_EQ(entries[1].context, nullptr);
    EXPECT_EQ(capture.Count(LogType::Warning), 2u);
    EXPECT_EQ(capture.Count(LogType::Exception), 0u);
    EXPECT_TRUE(capture.Contains("d"));
    EXPECT_FALSE(capture.Contains("e"));
    // "b" was logged, but as a Warning. Type and text must match in the same entry.
    EXPECT_FALSE(capture.Contains(LogType::Log, "b"));
    capture.Clear();
    EXPECT_TRUE(capture.entries().empty());
}

TEST_F(LogTest, StderrFollowsLevelAndCaptureSilencesIt) {
    struct Case {
        LogLevelFilter level;
        bool info, warning, error;
    };
    const Case cases[] = {
        {LogLevelFilter::Off, false, false, false},
        {LogLevelFilter::Error, false, false, true},
        {LogLevelFilter::Warning, false, true, true},
        {LogLevelFilter::Info, true, true, true},
    };
    // No LogCapture may be alive in this loop, since it would silence the output under test.
    for (const Case& c : cases) {
        Log::SetStderrLevel(c.level);
        ::testing::internal::CaptureStderr();
        Log::Info("i-msg");
        Log::Warning("w-msg");
        Log::Error("e-msg");
        const std::string out = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.find("i-msg") != std::string::npos, c.info) << out;
        EXPECT_EQ(out.find("w-msg") != std::string::npos, c.warning) << out;
        EXPECT_EQ(out.find("e-msg") != std::string::npos, c.error) << out;
    }

    // The newline inside the message is written as a backslash and an n, so one entry stays on one
    // line of output.
    Log::SetStderrLevel(LogLevelFilter::Info);
    ::testing::internal::CaptureStderr();
    const int line = __LINE__ + 1;
    Log::Info("two\nlines");
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "[info] two\\nlines (tests/engine/core/log_random_test.cpp:" + std::to_string(line) + ")\n");

    ::testing::internal::CaptureStderr();
    {
        // The level is still Info here, so it is the capture alone that keeps the error off
        // stderr.
        LogCapture capture;
        Log::Error("silenced");
    }
    out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
}

TEST(LogLevel, Parse) {
    EXPECT_EQ(Log::ParseLevel("info"), LogLevelFilter::Info);
    EXPECT_EQ(Log::ParseLevel("WARNING"), LogLevelFilter::Warning);
    EXPECT_EQ(Log::ParseLevel("error"), LogLevelFilter::Error);
    EXPECT_EQ(Log::ParseLevel("off"), LogLevelFilter::Off);
    // The whole text has to match: a short form or a trailing space gives nullopt, not a nearby
    // level.
    for (const char* bad : {"", "warn", "debug", "info "})
        EXPECT_EQ(Log::ParseLevel(bad), std::nullopt) << bad;
}

// ---- Random ----

std::vector<float> Draws(int n) {
    // Mixes the three kinds of draw, giving 3 * n values. Integers below 1000 are exact as floats,
    // so sequences can be compared with ==.
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<float>(Random::Range(0, 1000)));
        out.push_back(Random::Value());
        out.push_back(Random::Range(-5.f, 5.f));
    }
    return out;
}

TEST(Random, SameSeedSameSequenceAndStateReplays) {
    Random::InitState(1234);
    const auto a = Draws(100);
    Random::InitState(1234);
    EXPECT_EQ(Draws(100), a);
    Random::InitState(1235);
    EXPECT_NE(Draws(100), a);

    Random::InitState(7);
    Draws(10);
    // The state is saved mid-sequence, after 30 values, to show that replay does not depend on
    // going back to a seed.
    const RandomState saved = Random::State();
    const auto next = Draws(50);
    Random::SetState(saved);
    EXPECT_EQ(Draws(50), next);
}

TEST(Random, ZeroStateIsNotStuck) {
    // A xoshiro generator whose words are all zero would return zero forever, so this state needs
    // special handling.
    Random::SetState(RandomState{});
    std::set<uint32_t> seen;
    for (int i = 0; i < 10; ++i) seen.insert(Random::NextUInt());
    EXPECT_GT(seen.size(), 5u);
}

TEST(Random, IntRangeExcludesMaxAndCoversTheRest) {
    Random::InitState(99);
    struct Case {
        int min, max;
    };
    // The widest range here has 7 values, so 2000 draws practically cannot miss one. For -3 to 4
    // the set must hold -3 through 3. The last case sits against INT_MAX to expose overflow.
    for (const Case c : {Case{0, 1}, Case{0, 2}, Case{-3, 4}, Case{10, 17}, Case{INT_MAX - 2, INT_MAX}}) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min)) << c.min << ".." << c.max;
    }
    for (int i = 0; i < 2000; ++i) {
        // This width is 2^32 - 1, which does not fit in an int, so the subtraction cannot be done
        // in plain int.
        const int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
    EXPECT_EQ(Random::Range(5, 5), 5);
    // An empty or reversed integer range returns its first argument.
    EXPECT_EQ(Random::Range(5, -3), 5);
}

TEST(Random, IntRangeIsEvenlySpread) {
    Random::InitState(3);
    const int n = 6, draws = 60000;
    std::vector<int> counts(n);
    for (int i = 0; i < draws; ++i) ++counts[Random::Range(0, n)];
    // Each count should be near 10000. The allowed 1000 is about eleven standard deviations, so a
    // fair generator practically never fails.
    for (int c : counts) EXPECT_NEAR(c, draws / n, draws / n / 10);
}

TEST(Random, FloatsStayWithinTheirEnds) {
    Random::InitState(5);
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = Random::Value();
        ASSERT_GE(v, 0.f);
        ASSERT_LE(v, 1.f);
        sum += v;
        const float r = Random::Range(-2.5f, 7.f);
        ASSERT_GE(r, -2.5f);
        ASSERT_LE(r, 7.f);
        // Reversed float ends still span the interval, unlike the integer overload.
        const float swapped = Random::Range(3.f, 1.f);
        ASSERT_GE(swapped, 1.f);
        ASSERT_LE(swapped, 3.f);
        // Here max - min overflows to infinity, so the simple min + (max - min) * t would not stay
        // finite.
        const float wide = Random::Range(-FLT_MAX, FLT_MAX);
        ASSERT_TRUE(std::isfinite(wide));
    }
    EXPECT_NEAR(sum / 20000, 0.5, 0.02);
    EXPECT_EQ(Random::Range(2.f, 2.f), 2.f);
}

// States whose next output is all zero bits and all one bits (xoshiro128** scrambles s[1]).
RandomState StateGivingOutput(uint32_t out) {
    // Undoes the scrambler rotl(s[1] * 5, 7) * 9 from the outside in: multiply by inv9, rotate
    // right by 7, multiply by inv5.
    uint32_t inv9 = 0x38E38E39u, inv5 = 0xCCCCCCCDu;  // 9 * inv9 == 5 * inv5 == 1 (mod 2^32)
    const uint32_t rotated = out * inv9;
    const uint32_t times5 = (rotated >> 7) | (rotated << 25);
    // For an output of 0 the second word is 0 as well, so the leading 1 keeps the state from being
    // all zeros.
    return RandomState{{1u, times5 * inv5, 0u, 0u}};
}

TEST(Random, BothFloatEndsAreReachable) {
    // Random draws would hardly ever hit the exact ends, so the state is forced. It is set again
    // before each draw because drawing advances it.
    Random::SetState(StateGivingOutput(0));
    EXPECT_EQ(Random::Value(), 0.f);
    Random::SetState(StateGivingOutput(0xFFFFFFFFu));
    EXPECT_EQ(Random::Value(), 1.f);
    Random::SetState(StateGivingOutput(0));
    EXPECT_EQ(Random::Range(-1.5f, 4.25f), -1.5f);
    Random::SetState(StateGivingOutput(0xFFFFFFFFu));
    EXPECT_EQ(Random::Range(-1.5f, 4.25f), 4.25f);
}

TEST(Random, PointsInAndOnUnitShapes) {
    Random::InitState(11);
    // A coordinate's mean over 5000 points strays by about 0.008 at most in one standard
    // deviation, well inside the 0.05 allowed below.
    Vector3 meanIn{}, meanOn{};
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        const Vector2 c = Random::InsideUnitCircle();
        ASSERT_LE(c.x * c.x + c.y * c.y, 1.f);
        const Vector3 in = Random::InsideUnitSphere();
        ASSERT_LE(in.SqrMagnitude(), 1.f);
        const Vector3 on = Random::OnUnitSphere();
        ASSERT_NEAR(on.Magnitude(), 1.f, 1e-5f);
        const Quaternion q = Random::RotationUniform();
        ASSERT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.f, 1e-5f);
        meanIn += in;
        meanOn += on;
    }
    // Centred: a lopsided formula shows up in the mean.
    for (float m : {meanIn.x / n, meanIn.y / n, meanIn.z / n, meanOn.x / n, meanOn.y / n, meanOn.z / n})
        EXPECT_NEAR(m, 0.f, 0.05f);
}

// ---- Guid ----

TEST(Guid, NewGuidIsVersion4LowerHexAndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string g = Guid::NewGuid();
        ASSERT_TRUE(Guid::IsValid(g)) << g;
        // In the 8-4-4-4-12 layout, index 14 starts the third group and holds the version. Index
        // 19 starts the fourth, whose top bits 10 allow 8, 9, a or b.
        ASSERT_EQ(g[14], '4') << g;
        ASSERT_NE(std::string("89ab").find(g[19]), std::string::npos) << g;
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Guid, ShortHexHasTheAskedLength) {
    // A negative length acts as 0, 17 is odd, and 40 is more than the 32 hex digits of one guid.
    for (int n : {-1, 0, 1, 8, 17, 40}) {
        const std::string h = Guid::ShortHex(n);
        EXPECT_EQ(h.size(), static_cast<size_t>(std::max(n, 0)));
        EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos) << h;
    }
    EXPECT_NE(Guid::ShortHex(16), Guid::ShortHex(16));
}

TEST(Guid, DoesNotDisturbTheGameplaySequence) {
    Random::InitState(77);
    const auto a = Draws(5);
    Random::InitState(77);
    // If either call drew from Random, the replayed sequence would be shifted and differ from the
    // first.
    Guid::NewGuid();
    Guid::ShortHex(8);
    EXPECT_EQ(Draws(5), a);
}

TEST(Guid, IsValid) {
    EXPECT_TRUE(Guid::IsValid("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // In order: empty, one digit short, upper case, first dash one place late, and a final
    // character that is not hex.
    for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0F8FAD5B-D9CB-469F-A165-70867728950E",
                            "0f8fad5bd-9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950g"})
        EXPECT_FALSE(Guid::IsValid(bad)) << bad;
}

}  // namespace
}  // namespace engine
