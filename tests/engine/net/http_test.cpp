/*
 * Runs HttpModule against a loopback server and checks what reaches the response callback. A test
 * builds an HttpRequest, and Run sends it and alternates polling with engine frames until the
 * callback has stored the response. Two results are kept apart: completed says that an HTTP answer
 * arrived at all, while Succeeded() also depends on its status. Transport failures, time-outs and
 * rejected requests arrive through the same callback, with completed false and an error text.
 */
#include "engine/net/Http.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "tests/engine/net/LoopbackServer.h"

using engine::HttpModule;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {

class HttpTest : public ::testing::Test {
protected:
    // Handlers are registered before Start(), which launches the listening thread that will call
    // them.
    void SetUp() override {
        auto& s = server.server();
        s.Get("/ok", [](const httplib::Request&, httplib::Response& r) {
            r.set_header("X-Test", "yes");
            r.set_content("hello", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& r) {
            r.status = 404;
            r.set_content("nope", "text/plain");
        });
        s.Get("/empty", [](const httplib::Request&, httplib::Response& r) { r.status = 204; });
        // Stalls for up to 4 seconds, longer than the 1 and 2 second limits the tests set, so
        // those limits expire first. Stopping the server cuts the stall short.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& r) {
            server.Stall(4000);
            r.set_content("late", "text/plain");
        });
        s.Get("/headers", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content(q.get_header_value("X-A") + "|" + q.get_header_value("X-B"), "text/plain");
        });
        // Returns the request's Content-Type in a header of its own, since the reply's content
        // type is fixed here.
        s.Post("/echo", [](const httplib::Request& q, httplib::Response& r) {
            r.set_header("X-Content-Type", q.get_header_value("Content-Type"));
            r.set_content(q.body, "application/octet-stream");
        });
        server.Start();
    }

    // Runs frames until the response arrives (bounded).
    std::optional<HttpResponse> Run(HttpRequest q) {
        std::optional<HttpResponse> got;
        HttpModule::Get().Send(std::move(q), [&](const HttpResponse& r) { got = r; });
        // The loop is bounded so that a lost callback cannot hang the test; the result is then
        // empty.
        for (int i = 0; i < 1000 && !got; ++i) {
            HttpModule::Get().WaitAndPoll(10);
            engine.RunFrames(1);
        }
        return got;
    }

    // Members are destroyed in reverse order, so the server stops and joins its thread before the
    // engine goes.
    engine::Engine engine;
    korvane_test::LoopbackServer server;
};

// Scans the Linux list of this process's mappings, where a loaded library appears with its file
// path. Returns false if the list cannot be read.
bool LibcurlMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/libcurl") != std::string::npos) return true;
    return false;
}

// Before any test ran: a library linked in is mapped at start.
const bool kLibcurlMappedAtStart = LibcurlMapped();

// A timeout of 0 means the request sets none, and the module's limits apply.
HttpRequest Get(std::string url, int timeout = 0) {
    HttpRequest q;
    q.url = std::move(url);
    q.timeoutSeconds = timeout;
    return q;
}

TEST_F(HttpTest, StatusOutcomes) {
    struct Case {
        const char* path;
        bool succeeded;
        long status;
        const char* body;
        const char* error;
    };
    // A 404 is a completed exchange that keeps its body but does not count as success; a 204
    // succeeds with an empty body.
    const Case cases[] = {
        {"/ok", true, 200, "hello", ""},
        {"/empty", true, 204, "", ""},
        {"/missing", false, 404, "nope", "404 Not Found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = Run(Get(server.Url(c.path)));
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->completed);
        EXPECT_EQ(r->Succeeded(), c.succeeded);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->body, c.body);
        EXPECT_NE(r->error.find(c.error), std::string::npos) << r->error;
    }
    auto ok = Run(Get(server.Url("/ok")));
    // The server sent "X-Test"; finding it as "x-test" shows that header lookup ignores case.
    EXPECT_EQ(ok->Header("x-test").value_or(""), "yes");
}

TEST_F(HttpTest, TransportFailuresReportAnError) {
    auto refused = Run(Get("http://127.0.0.1:" + std::to_string(korvane_test::ClosedLoopbackPort()) + "/"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->completed);
    EXPECT_FALSE(refused->error.empty());

    auto timedOut = Run(Get(server.Url("/slow"), 1));
    ASSERT_TRUE(timedOut);
    EXPECT_FALSE(timedOut->completed);
    // The first letter is left out so that both "Timed out" and "timed out" match.
    EXPECT_NE(timedOut->error.find("imed out"), std::string::npos) << timedOut->error;

    // Other schemes and malformed URLs must still reach the callback with an error, or a caller
    // would wait forever.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "not a url"}) {
        auto bad = Run(Get(url));
        ASSERT_TRUE(bad) << url;
        EXPECT_FALSE(bad->completed);
        EXPECT_FALSE(bad->error.empty());
    }
    HttpRequest injected = Get(server.Url("/ok"));
    // A line break inside a value would end the header and start a second one, so the request is
    // rejected instead of being sent.
    injected.headers = {{"X-A", "1\r\nX-Evil: 2"}};
    auto inj = Run(injected);
    EXPECT_FALSE(inj->completed);
    EXPECT_NE(inj->error.find("invalid header"), std::string::npos);
}

TEST_F(HttpTest, PostSendsBodyBytesAndHeadersInOrder) {
    HttpRequest q;
    q.method = HttpRequest::Method::Post;
    q.url = server.Url("/echo");
    q.body = "{\"名字\":\"雷霆\",\"n\":1}";
    auto r = Run(q);
    ASSERT_TRUE(r && r->Succeeded());
    EXPECT_EQ(r->body, q.body);
    // Without a Content-Type from the caller, a post is labelled as plain bytes; the next request
    // shows that a given type replaces this default, even with an empty body.
    EXPECT_EQ(r->Header("X-Content-Type").value_or(""), "application/octet-stream");

    q.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    q.body.clear();
    r = Run(q);
    ASSERT_TRUE(r && r->Succeeded());
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(r->Header("X-Content-Type").value_or(""), "application/json; charset=utf-8");

    HttpRequest h = Get(server.Url("/headers"));
    h.headers = {{"X-A", "first"}, {"X-B", "second"}};
    EXPECT_EQ(Run(h)->body, "first|second");
}

// "ok" is sent second but finishes first, so a stalled request does not hold up the others. The
// slow one still calls back when its 2 second limit ends it.
TEST_F(HttpTest, ParallelRequestsAndCancel) {
    std::vector<std::string> order;
    auto& http = HttpModule::Get();
    http.Send(Get(server.Url("/slow"), 2), [&](const HttpResponse&) { order.push_back("slow"); });
    http.Send(Get(server.Url("/ok")), [&](const HttpResponse&) { order.push_back("ok"); });
    const uint64_t cancelled =
        http.Send(Get(server.Url("/ok")), [&](const HttpResponse&) { order.push_back("x"); });
    // A cancelled request must not call back: an "x" in the list would break the exact comparison
    // below, and the request must no longer count as pending.
    http.Cancel(cancelled);
    for (int i = 0; i < 1000 && order.size() < 2; ++i) http.WaitAndPoll(10);
    EXPECT_EQ(order, (std::vector<std::string>{"ok", "slow"}));
    EXPECT_EQ(http.PendingCount(), 0u);
}

// A request without its own time-out still gets one, and a stalled transfer fails on the
// low-speed limit before the whole-request limit.
TEST_F(HttpTest, DefaultLimitsApplyWhenTheRequestSetsNone) {
    auto& http = HttpModule::Get();
    EXPECT_EQ(http.Limits().timeoutSeconds, 60);
    EXPECT_EQ(http.Limits().connectTimeoutSeconds, 10);
    EXPECT_GT(http.Limits().lowSpeedSeconds, 0);

    engine::HttpLimits limits;
    limits.timeoutSeconds = 1;
    http.SetLimits(limits);
    auto timedOut = Run(Get(server.Url("/slow"), 0));
    ASSERT_TRUE(timedOut);
    EXPECT_FALSE(timedOut->completed);
    EXPECT_NE(timedOut->error.find("imed out"), std::string::npos) << timedOut->error;

    // The whole-request limit of 30 seconds now lies beyond the 4 second stall, so only the
    // low-speed rule, under 100 bytes per second for 1 second, can end the transfer early.
    limits.timeoutSeconds = 30;
    limits.lowSpeedBytesPerSecond = 100;
    limits.lowSpeedSeconds = 1;
    http.SetLimits(limits);
    auto slow = Run(Get(server.Url("/slow"), 0));
    ASSERT_TRUE(slow);
    EXPECT_FALSE(slow->completed);
    EXPECT_NE(slow->error.find("too slow"), std::string::npos) << slow->error;
}

// A process that sends no request does not map libcurl (nor what it needs): every fork of the
// automatic player's search copies each mapping.
TEST_F(HttpTest, LibcurlIsOpenedByTheFirstRequest) {
    ASSERT_FALSE(kLibcurlMappedAtStart) << "linked in";
    // A library stays mapped once a request has loaded it, so this test can only judge a process
    // in which no request came before.
    if (LibcurlMapped()) GTEST_SKIP() << "an earlier test in this process sent a request";
    auto& http = HttpModule::Get();
    EXPECT_FALSE(LibcurlMapped()) << "the module alone";
    auto ok = Run(Get(server.Url("/ok")));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->Succeeded()) << ok->error;
    EXPECT_TRUE(LibcurlMapped());
    EXPECT_EQ(http.PendingCount(), 0u);
}

// The date is read as GMT and returned as Unix seconds; text that is no date gives an empty
// optional, not zero.
TEST(HttpDate, Parses) {
    EXPECT_EQ(engine::ParseHttpDate("Tue, 14 Nov 2023 22:13:20 GMT"), 1700000000);
    EXPECT_FALSE(engine::ParseHttpDate("yesterday-ish").has_value());
}

}  // namespace
