/*
 * Runs work in real copies of the test process and checks what comes back: a string through
 * RunIsolated or a ChildProcess handle, while the caller's own memory stays as it was. What must
 * be visible across copies goes through shared pages or a pipe instead. Several tests end with
 * NoChildrenLeft, which holds when collected and dropped handles alike have reaped their children,
 * so a child left over by one test can also fail a later one.
 */
#include "engine/platform/Process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

namespace engine {
namespace {

// No child of the test process is left unreaped.
bool NoChildrenLeft() {
    int status = 0;
    // With a child still running waitpid returns 0, and with a finished one its pid, which also
    // reaps it. Failure with ECHILD is the answer when there is no child at all.
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(ProcessTest, AChildAnswersWithItsWholeResultFromACopyOfTheCaller) {
    std::string state = "before";
    // More than a pipe holds, with bytes of every value.
    std::string big(3 << 20, '\0');
    // Since 7 is odd, 256 bytes in a row take all 256 values, zero included. The i / 4096 term
    // shifts the pattern by one after each 4096 bytes, so a lost block or two swapped neighbours
    // would not compare equal.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
    const std::string answer = RunIsolated([&] {
        const std::string seen = state;
        state = "changed in the copy";
        return seen + "|" + big;
    });
    EXPECT_EQ(answer.size(), 7 + big.size());
    EXPECT_EQ(answer.substr(0, 7), "before|");
    EXPECT_TRUE(answer.compare(7, std::string::npos, big) == 0);
    EXPECT_EQ(state, "before") << "the copy's writes stay in the copy";
    EXPECT_TRUE(NoChildrenLeft());
}

TEST(ProcessTest, ChildrenRunTogetherAndEachAnswerGoesToItsOwnHandle) {
    std::vector<ChildProcess> running;
    // Child 0 sleeps 120 ms and child 5 just 20 ms, yet they are collected from 0 up, so a late
    // Collect must still find the answer of a child that finished long before.
    for (int i = 0; i < 6; ++i)
        running.push_back(ChildProcess::Start([i] {
            ::usleep(static_cast<useconds_t>((6 - i) * 20000));  // later ones finish first
            return "child " + std::to_string(i);
        }));
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(running[i].Started());
        EXPECT_EQ(running[i].Collect(), "child " + std::to_string(i));
        EXPECT_EQ(running[i].Collect(), "") << "a second collect has nothing";
    }
    // A handle dropped without collecting still waits for its copy.
    {
        ChildProcess dropped = ChildProcess::Start([] { return std::string("unread"); });
    }
    EXPECT_TRUE(NoChildrenLeft());
}

TEST(ProcessTest, WaitAnyReturnsTheCopiesInTheOrderTheyFinish) {
    std::vector<ChildProcess> running(4);
    EXPECT_EQ(ChildProcess::WaitAny(running), running.size()) << "none started";
    const int delays[] = {800, 150, 400, 0};  // ms; the last one dies without an answer
    for (int i = 0; i < 4; ++i)
        running[i] = ChildProcess::Start([i, &delays]() -> std::string {
            ::usleep(static_cast<useconds_t>(delays[i] * 1000));
            if (i == 3) ::_exit(2);
            return "child " + std::to_string(i);
        });
    std::vector<size_t> order;
    for (size_t done = 0; done < 4; ++done) {
        const size_t i = ChildProcess::WaitAny(running);
        ASSERT_LT(i, running.size());
        // Collecting inside the loop takes the handle out of the next wait. Child 3 exits before
        // answering and still gets its turn, with an empty string.
        EXPECT_EQ(running[i].Collect(), i == 3 ? "" : "child " + std::to_string(i));
        order.push_back(i);
    }
    EXPECT_EQ(order, (std::vector<size_t>{3, 1, 2, 0}));
    EXPECT_EQ(ChildProcess::WaitAny(running), running.size()) << "all collected";
    EXPECT_TRUE(NoChildrenLeft());
}

TEST(ProcessTest, LargePagesKeepTheMemoryAndWhatCopiesSee) {
    std::vector<uint32_t> block(6 << 18);  // 6 MB: at least two whole 2 MB pages
    // The multiplier is odd, so no two indices here share a value, and a page put back in the
    // wrong place would be noticed.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint32_t>(i * 2654435761u);
    PreferLargePages();  // may move nothing where the system has no large pages
    bool same = true;
    for (size_t i = 0; i < block.size(); ++i)
        same = same && block[i] == static_cast<uint32_t>(i * 2654435761u);
    EXPECT_TRUE(same);
    const std::string answer = RunIsolated([&] {
        uint64_t sum = 0;
        for (uint32_t v : block) sum += v;
        block[7] = 0;  // the copy's write stays in the copy
        return std::to_string(sum);
    });
    uint64_t sum = 0;
    for (uint32_t v : block) sum += v;
    EXPECT_EQ(answer, std::to_string(sum));
    EXPECT_EQ(block[7], static_cast<uint32_t>(7 * 2654435761u));
}

TEST(ProcessTest, AChildThatDiesWithoutAnsweringGivesNothing) {
    EXPECT_EQ(RunIsolated([]() -> std::string {
                  std::raise(SIGKILL);
                  return "never";
              }),
              "");
    EXPECT_EQ(RunIsolated([]() -> std::string { ::_exit(3); }), "");
    EXPECT_EQ(ChildProcess().Collect(), "") << "a handle that never started";
    EXPECT_TRUE(NoChildrenLeft());
}

TEST(ProcessTest, AChildDiesWithTheProcessThatStartedIt) {
    // The grandchild holds the only other write end of `alive`: its end of file is its death.
    int alive[2];
    ASSERT_EQ(::pipe(alive), 0);
    SharedObject<std::atomic<pid_t>> grandchild;
    ASSERT_TRUE(grandchild);
    ChildProcess middle = ChildProcess::Start([&]() -> std::string {
        // The handle is on the heap and never deleted, because destroying it would wait for a
        // child that pauses forever.
        ChildProcess* g = new ChildProcess(ChildProcess::Start([&]() -> std::string {
            grandchild->store(::getpid());
            for (;;) ::pause();
        }));
        while (grandchild->load() == 0) ::usleep(1000);
        (void)g;
        ::_exit(0);  // the parent goes without waiting for its child
    });
    ::close(alive[1]);
    ASSERT_TRUE(middle.Started());
    pollfd p{alive[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 10000);
    char c = 0;
    // A read of 0 bytes means that the last write end has closed. A timeout after 10 seconds or a
    // failed poll leaves gone false, and the grandchild is then killed by hand.
    const bool gone = ready == 1 && ::read(alive[0], &c, 1) == 0;
    // A live grandchild also holds the middle's answer pipe open.
    if (!gone && grandchild->load() > 0) ::kill(grandchild->load(), SIGKILL);
    ::close(alive[0]);
    EXPECT_TRUE(gone) << "the orphaned grandchild was still running";
    EXPECT_EQ(middle.Collect(), "");
}

TEST(ProcessTest, SharedPagesAreZeroedAndSeenByEveryCopy) {
    struct Counters {
        std::atomic<int> total;
        int untouched[1000];
    };
    SharedObject<Counters> shared;
    ASSERT_TRUE(shared);
    std::vector<ChildProcess> workers;
    for (int i = 0; i < 4; ++i)
        workers.push_back(ChildProcess::Start([&] {
            // Nothing sets total before the children start, so 4 children adding 1000 each reach
            // 4000 when the pages begin as zeros and the additions are atomic across processes.
            for (int k = 0; k < 1000; ++k) shared->total.fetch_add(1);
            return std::string();
        }));
    for (ChildProcess& w : workers) w.Collect();
    EXPECT_EQ(shared->total.load(), 4000);
    int nonZero = 0;
    for (int v : shared->untouched) nonZero += v != 0;
    EXPECT_EQ(nonZero, 0);
    SharedPages none(0);
    EXPECT_EQ(none.Data(), nullptr);
}

}  // namespace
}  // namespace engine
