/*
 * Checks JSON reading and writing, value conversions, the HTTP client and the server-time and
 * address lookups, the last two against a web server running inside the test process. The JSON
 * tests need no server: they map two sample structs through field tables and check both accepted
 * and refused text. The network tests share a fixture whose routes answer from its own fields, so
 * a test sets those fields first and then starts a request. Callbacks arrive only while the test
 * pumps the HTTP module and engine frames, except where an answer is expected before the call
 * returns.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/net/Http.h"
#include "game/Runtime/ZHttpClient.h"
#include "game/Runtime/ZJson.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/game/Runtime/SdkTestSupport.h"

using namespace Zandro;

namespace {

// The default of 7 differs from the 3 used in the parsing test, so a value that was never read
// would show.
struct Inner {
    int a = 7;
};
// Mixes the member kinds the mapper must handle: optional, 32-bit and 64-bit integers, list,
// shared pointer and enum. The initial values matter, because a member absent from the text keeps
// them.
struct Rec {
    std::string name = "d";
    std::optional<std::string> nick;
    int32_t n = 0;
    int64_t big = 0;
    float f = 0.f;
    bool flag = false;
    std::vector<int> list;
    std::shared_ptr<Inner> inner;
    DeviceType type = DeviceType::UnKnown;
};

}  // namespace

// A specialization has to be declared in a namespace that encloses the template's own, so the
// unnamed namespace is closed before this point and reopened afterwards.
template <>
struct Zandro::ZJsonFields<Inner> {
    static auto Get() { return std::make_tuple(ZField{"a", &Inner::a}); }
};
template <>
struct Zandro::ZJsonFields<Rec> {
    // The tuple order is the output order, and the exact string expected by the first test depends
    // on it.
    static auto Get() {
        return std::make_tuple(ZField{"name", &Rec::name}, ZField{"nick", &Rec::nick}, ZField{"n", &Rec::n},
                               ZField{"big", &Rec::big}, ZField{"f", &Rec::f}, ZField{"flag", &Rec::flag},
                               ZField{"list", &Rec::list}, ZField{"inner", &Rec::inner},
                               ZField{"type", &Rec::type});
    }
};

namespace {

TEST(ZJsonTest, WritesCompactInDeclarationOrder) {
    Rec r;
    // Must print as 0.1. Widening the float to double and printing that in full would give
    // 0.10000000149011612.
    r.f = 0.1f;
    r.type = DeviceType::Android;
    EXPECT_EQ(
        ZJson::ToJson(r),
        "{\"name\":\"d\",\"nick\":null,\"n\":0,\"big\":0,\"f\":0.1,\"flag\":false,\"list\":[],\"inner\":null,"
        "\"type\":2}");
    EXPECT_EQ(ZJson::ToJson(std::shared_ptr<Rec>()), "null");
    const Rec d = ZJson::FromJson<Rec>("{}");
    EXPECT_EQ(d.name, "d");
    EXPECT_EQ(d.inner, nullptr);
    // An exact name beats one that differs in case, even when it comes second: "NAME" gives "ci"
    // but "name" wins. With no exact match, "N" still fills n, and the text "12" becomes 12. The
    // big value is 2^53 + 1, which a detour through double would round to 9007199254740992.
    // Unknown names are skipped.
    const Rec x = ZJson::FromJson<Rec>(
        "{\"NAME\":\"ci\",\"name\":\"exact\",\"N\":\"12\",\"big\":9007199254740993,\"list\":[1,\"2\"],"
        "\"inner\":{\"A\":3},\"unknown\":[{}],\"type\":3}");
    EXPECT_EQ(x.name, "exact");
    EXPECT_EQ(x.n, 12);
    EXPECT_EQ(x.big, 9007199254740993LL);
    EXPECT_EQ(x.list, (std::vector<int>{1, 2}));
    ASSERT_NE(x.inner, nullptr);
    EXPECT_EQ(x.inner->a, 3);
    EXPECT_EQ(x.type, DeviceType::Ios);
    // Keys stay in source order, "b" before "a", rather than being sorted.
    ZJsonObject o = ZJsonObject::FromJson("{\"b\":1,\"a\":[true,2.5,\"t\",{\"m\":null}]}");
    EXPECT_EQ(o.ToJson(), "{\"b\":1,\"a\":[true,2.5,\"t\",{\"m\":null}]}");
}

TEST(ZJsonTest, HostileInputsRaiseAClearError) {
    // Covers cut-off text, wrong types, trailing text and bytes that are not UTF-8. 1.5 is refused
    // rather than truncated, and 99999999999 exceeds the int32 limit of 2147483647. 1e400 is
    // beyond double range and is refused even when the target is a string. The deep nesting under
    // "extra" shows that skipping an unknown member needs a depth limit too.
    const std::vector<std::string> bad = {
        "",
        "{",
        "nul",
        "{\"n\":true}",
        "{\"n\":\"12x\"}",
        "{\"n\":1.5}",
        "{\"n\":99999999999}",
        "{\"n\":{}}",
        "{\"flag\":1}",
        "{\"list\":{}}",
        "{\"list\":[1,[2]]}",
        "{\"inner\":[]}",
        "[1,2]",
        "\"text\"",
        "{\"name\":\"\xff\xfe\"}",
        std::string(100000, '['),
        "{\"extra\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
        "{\"n\":1e400}",
        "{\"name\":-1e400}",
        "{\"name\":\"a\"}garbage",
    };
    for (const auto& text : bad) {
        // Cut to 40 characters so that a failure does not print the 100000-bracket inputs.
        SCOPED_TRACE(text.substr(0, 40));
        try {
            ZJson::FromJson<Rec>(text);
            ADD_FAILURE() << "accepted";
        } catch (const ZJsonError& e) {
            // rfind with position 0 is a prefix test: it returns 0 only if the message starts with
            // "ZJson: ".
            EXPECT_EQ(std::string(e.what()).rfind("ZJson: ", 0), 0u) << e.what();
            // Some inputs exceed 100000 characters, so a message that quoted its whole input would
            // fail here.
            EXPECT_LT(std::string(e.what()).size(), 500u);
        }
    }
    EXPECT_THROW(ZJsonObject::FromJson("[1]"), ZJsonError);
    // Held whole (copied): a document nested too deep to copy is refused, not a stack overflow.
    EXPECT_THROW(ZJsonObject::FromJson("{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"),
                 ZJsonError);
    EXPECT_THROW(ZJsonObject::FromJson("{\"a\":1e400}"), ZJsonError);
}

// Integers widen and numeric text is parsed, but bool and integer never convert into each other,
// and a default-built value throws instead of becoming 0.
TEST(ExtensionTest, Conversions) {
    EXPECT_EQ(Extension::ToZLong(KVValue(int32_t{5})), 5);
    EXPECT_EQ(Extension::ToZInt(KVValue(std::string("12"))), 12);
    EXPECT_FLOAT_EQ(Extension::ToZFloat(KVValue(std::string("2.5"))), 2.5f);
    EXPECT_DOUBLE_EQ(Extension::ToZDouble(KVValue(0.25)), 0.25);
    EXPECT_TRUE(Extension::ToZBool(KVValue(true)));
    EXPECT_THROW(Extension::ToZInt(KVValue(true)), std::invalid_argument);
    EXPECT_THROW(Extension::ToZBool(KVValue(int32_t{1})), std::invalid_argument);
    EXPECT_THROW(Extension::ToZLong(KVValue{}), std::invalid_argument);
    EXPECT_EQ(Extension::ToZJson(KVValue(std::string("x"))), "\"x\"");
}

class LoopbackTest : public korvane_test::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        auto& s = server.server();
        s.Get("/ok",
              [](const httplib::Request&, httplib::Response& r) { r.set_content("body", "text/plain"); });
        s.Get("/nocontent", [](const httplib::Request&, httplib::Response& r) { r.status = 204; });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
        // Holds the reply back long enough for a request with a timeout of 1 to fail first.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& r) {
            server.Stall(4000);
            r.set_content("late", "text/plain");
        });
        s.Post("/echo",
               [](const httplib::Request& q, httplib::Response& r) { r.set_content(q.body, "text/plain"); });
        // This date is 1700000000 in Unix seconds, the number the overseas test expects.
        s.Get("/date", [](const httplib::Request&, httplib::Response& r) {
            r.set_header("Date", "Tue, 14 Nov 2023 22:13:20 GMT");
            r.set_content("home", "text/html");
        });
        s.Get(HttpApi::MINI_GAME_SERVER_TIME_PATH, [this](const httplib::Request&, httplib::Response& r) {
            r.status = miniStatus;
            r.set_content(miniBody, "application/json");
        });
        s.Get(HttpApi::APP_SERVER_TIME_PATH, [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(appBody, "application/json");
        });
        s.Get(HttpApi::OLD_SERVER_TIME_PATH, [this](const httplib::Request&, httplib::Response& r) {
            ++oldHits;
            r.set_content(oldBody, "text/plain");
        });
        server.Start();
        // Built after Start, once the server has its port.
        base = "http://127.0.0.1:" + std::to_string(server.port());
    }
    // Alternates network polling with one engine frame, for at most 1000 rounds. The condition is
    // evaluated again at the end, so one met in the last round still counts. It runs many times
    // and should have no side effects.
    template <typename P>
    bool RunUntil(P&& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            engine::HttpModule::Get().WaitAndPoll(10);
            engine.RunFrames(1);
        }
        return done();
    }

    korvane_test::LoopbackServer server;
    std::string base;
    // Handlers read these when a request arrives, so a test can change them between requests
    // without registering routes again.
    int miniStatus = 200;
    std::string miniBody, appBody, oldBody;
    // Counts requests to the old time route, so a test can tell a cached answer from a second
    // lookup.
    int oldHits = 0;
};

TEST_F(LoopbackTest, ClientOutcomes) {
    ZHttpClient* c = ZHttpClient::CreateInstance();
    EXPECT_EQ(c->gameObject()->name, "ZHttpClient");
    struct Case {
        std::string path;
        int timeout;
        std::string expect;  // "ok:<status>:<body>" or "fail"
    };
    // Nothing listens on this port, so the failure comes from the connection and not from an HTTP
    // status.
    const std::string closed = "http://127.0.0.1:" + std::to_string(korvane_test::ClosedLoopbackPort());
    // A 204 without a body counts as success, while a 404 goes to the failure callback just like a
    // refused connection or a timeout.
    const std::vector<Case> cases = {
        {base + "/ok", 60, "ok:200:body"}, {base + "/nocontent", 0, "ok:204:"},
        {base + "/missing", 60, "fail"},   {closed + "/x", 60, "fail"},
        {base + "/slow", 1, "fail"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        std::optional<std::string> got;
        int calls = 0;
        c->Get(
            k.path,
            [&](const HttpGetSuccessResult& r) {
                ++calls;
                got = "ok:" + std::to_string(r.StatusCode) + ":" + r.Data;
            },
            [&](const std::string& e) {
                ++calls;
                EXPECT_FALSE(e.empty());
                got = "fail";
            },
            nullptr, k.timeout);
        ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
        EXPECT_EQ(*got, k.expect);
        // Extra frames give a wrong second callback time to show up before the count is checked.
        engine.RunFrames(2);
        EXPECT_EQ(calls, 1);
    }

    // Non-ASCII text must come back byte for byte.
    const std::string body = "{\"名字\":\"雷霆侠\",\"分数\":100}";
    std::string echoed;
    int64_t state = 0;
    c->Post(
        base + "/echo", body,
        [&](const HttpPostSuccessResult& r) {
            echoed = r.Data;
            state = r.StateCode;
        },
        nullptr);
    ASSERT_TRUE(RunUntil([&] { return !echoed.empty(); }));
    EXPECT_EQ(echoed, body);
    EXPECT_EQ(state, 200);

    // A client destroyed mid-request never calls back.
    bool late = false;
    c->Get(
        base + "/slow", [&](const HttpGetSuccessResult&) { late = true; },
        [&](const std::string&) { late = true; });
    // One frame with the request under way, so that the destroy interrupts it.
    engine.RunFrames(1);
    engine::Destroy(c->gameObject());
    engine.RunFrames(2);
    // The request must be dropped with its client, not left pending until the slow route answers.
    EXPECT_EQ(engine::HttpModule::Get().PendingCount(), 0u);
    EXPECT_FALSE(late);
}

TEST_F(LoopbackTest, OverseasTimeFromTheDateHeader) {
    AppConfig::SetChannelOverride(AppChannel::LumioSdk);
    // The first endpoint answers 200 but its handler sets no Date, and the second gives 404, so
    // the expected time can only come from the third.
    HttpApi::SetSeaEndpoints({base + "/ok", base + "/missing", base + "/date"});
    std::optional<int64_t> secs;
    ZandroSdk::Instance()->GetNTP([&](int64_t s) { secs = s; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return secs.has_value(); }));
    EXPECT_EQ(*secs, 1700000000);
    std::string ip = "unset";
    ZandroSdk::Instance()->GetIp([&](const std::string& s) { ip = s; }, nullptr);
    EXPECT_EQ(ip, "127.0.0.1");  // overseas: no lookup, empty becomes the loopback text

    HttpApi::SetSeaEndpoints({base + "/ok", base + "/missing"});
    std::string error;
    HttpApi::GetNTP(nullptr, [&](const std::string& e) { error = e; });
    ASSERT_TRUE(RunUntil([&] { return !error.empty(); }));
    EXPECT_NE(error.find("404"), std::string::npos);  // the last endpoint's error
}

TEST_F(LoopbackTest, DomesticChainAndAddressCache) {
    HttpApi::SetServerHosts(base, base, base);
    miniStatus = 500;
    appBody = "{\"code\":0,\"data\":null}";
    oldBody = "203.0.113.9|1700000000.5";
    std::optional<int64_t> secs;
    HttpApi::GetNTP([&](int64_t s) { secs = s; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return secs.has_value(); }));
    EXPECT_EQ(*secs, 1700000000);
    std::string ip;
    // The time lookup above also stored the address, so this answers without pumping and the hit
    // count stays at 1.
    HttpApi::GetIp([&](const std::string& s) { ip = s; }, nullptr);
    EXPECT_EQ(ip, "203.0.113.9");  // cached: answered at once
    EXPECT_EQ(oldHits, 1);

    // Unparseable bodies move on to the next endpoint; the last error is reported.
    HttpApi::ResetForTesting();
    HttpApi::SetServerHosts(base, base, base);
    miniStatus = 200;
    miniBody = "{not json";
    appBody = "[]";
    oldBody = "no bar here";
    std::string error;
    HttpApi::GetIp(nullptr, [&](const std::string& e) { error = e; });
    ASSERT_TRUE(RunUntil([&] { return !error.empty(); }));
    EXPECT_NE(error.find("返回内容无法解析"), std::string::npos) << error;
    EXPECT_NE(error.find(HttpApi::OLD_SERVER_TIME_PATH), std::string::npos);

    miniBody =
        "{\"succeed\":true,\"data\":{\"clientIp\":\"\",\"serverTimeMillis\":5000,\"serverTimeSeconds\":5}}";
    std::string answered = "unset";
    ZandroSdk::Instance()->GetIp([&](const std::string& s) { answered = s; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return answered != "unset"; }));
    EXPECT_EQ(answered, "127.0.0.1");

    // A 204 is a success for the client but carries no time, so the lookup still reports an error.
    // The exact match shows that it names the mini-game address.
    miniStatus = 204;
    miniBody.clear();
    HttpApi::SetServerHosts(base, "", "");
    error.clear();
    HttpApi::GetNTP(nullptr, [&](const std::string& e) { error = e; });
    ASSERT_TRUE(RunUntil([&] { return !error.empty(); }));
    EXPECT_EQ(error, base + HttpApi::MINI_GAME_SERVER_TIME_PATH + " 域名出错了");
}

// The error must arrive before GetNTP returns, since nothing is pumped here. Hosts left over from
// another test would break this, so it relies on starting with none set.
TEST_F(LoopbackTest, NothingConfiguredMeansNoRequest) {
    std::string error;
    HttpApi::GetNTP(nullptr, [&](const std::string& e) { error = e; });
    EXPECT_EQ(error, "no server-time endpoint configured");
    EXPECT_EQ(engine::HttpModule::Get().PendingCount(), 0u);
}

}  // namespace
