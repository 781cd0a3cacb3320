/*
 * Runs the cloud archive client against a real HTTP server on the loopback address and checks that
 * a player's data is neither lost nor overwritten by an older copy. The client compares its cached
 * copy with the server's, queues operations until that is settled, and uploads changes at
 * intervals. ArchiveServer plays the server and picks its answer from a header; the fixture's HTTP
 * functions fill that header from a script and count the requests. Game time moves only when
 * frames are run, so the tests alternate between polling the network and running frames. The last
 * test ends a helper process by force to check what survives in the store.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/Http.h"
#include "engine/platform/Preferences.h"
#include "game/Runtime/CloudArchive/ZSDKCloudArchive.h"
#include "game/Runtime/ZHttpClient.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/game/GameTestSupport.h"

using namespace Zandro;
using Archive = ZSDKCloudArchive;
using Json = nlohmann::ordered_json;
using engine::Preferences;

namespace {

constexpr int64_t kNowMs = 1700000000000;  // the server's time handed to Initialize
// WriteTime decides which copy is newer, here 5000 against 6000, and the content of "best" tells
// which of the two was kept.
const std::string kLocal = R"({"WriteTime":5000,"Items":[{"key":"best","version":1,"content":"local"}]})";
const std::string kServer = R"({"WriteTime":6000,"Items":[{"key":"best","version":2,"content":"server"}]})";

// The archive endpoints of the mini-game server on 127.0.0.1. The answer to each request is
// chosen by its X-Script header: none for a normal answer, "stall" (no answer within any time-out),
// "slow" (a normal answer after 300 ms), "500", "204", "malformed" (not JSON), "refused"
// (succeed false) or "nodata" (no data member).
class ArchiveServer {
public:
    // The handlers are registered before the server starts, so the first request already finds
    // them.
    ArchiveServer() {
        auto& s = loop_.server();
        s.Get(Archive::DOWNLOAD_PATH,
              [this](const httplib::Request& q, httplib::Response& r) { Answer(q, r, false); });
        s.Post(Archive::UPLOAD_PATH,
               [this](const httplib::Request& q, httplib::Response& r) { Answer(q, r, true); });
        loop_.Start();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(loop_.port()); }
    // The server's copy; none answers hasArchive false.
    void SetArchive(std::optional<std::string> text) {
        // The handlers run on the server's thread while the test reads and writes from its own, so
        // the shared members are used under the mutex.
        std::lock_guard<std::mutex> l(m_);
        archive_ = std::move(text);
    }
    // Archive texts of the accepted uploads, in order.
    std::vector<std::string> Uploads() {
        std::lock_guard<std::mutex> l(m_);
        return uploads_;
    }
    int Gets() {
        std::lock_guard<std::mutex> l(m_);
        return gets_;
    }

private:
    void Answer(const httplib::Request& q, httplib::Response& r, bool upload) {
        // A missing header reads as an empty string, which matches none of the modes and falls
        // through to the normal answer.
        const std::string mode = q.get_header_value("X-Script");
        // Downloads are counted before the mode is looked at, so failing ones count too. The inner
        // block releases the mutex before any stall; otherwise the test's own call of Gets would
        // wait for as long as the stall.
        if (!upload) {
            std::lock_guard<std::mutex> l(m_);
            ++gets_;
        }
        const char* json = "application/json";
        if (mode == "stall") {
            // Three seconds outlasts the time-out of 1 s that these tests usually set; a longer
            // time-out would see the 503 instead.
            loop_.Stall(3000);
            r.status = 503;
            return;
        }
        if (mode == "slow") loop_.Stall(300);
        if (mode == "500") {
            r.status = 500;
            r.set_content("oops", "text/plain");
        } else if (mode == "204") {
            r.status = 204;
        } else if (mode == "malformed") {
            r.set_content("{not json", json);
        } else if (mode == "refused") {
            r.set_content(R"({"succeed":false,"code":1001,"codeMsg":"busy","data":null})", json);
        } else if (mode == "nodata") {
            r.set_content(R"({"succeed":true,"code":0,"codeMsg":""})", json);
        } else if (upload) {
            // Parsing without exceptions gives a discarded value for bad JSON, which the next
            // check turns into a 400. A rejected upload is not recorded, so Uploads lists only
            // well-formed ones.
            const Json b = Json::parse(q.body, nullptr, false);
            if (b.is_discarded() || !b.contains("archive") || !b["archive"].is_string() ||
                !b.contains("version")) {
                r.status = 400;
                return;
            }
            // The archive travels as a string that itself holds JSON, hence the second parse. The
            // version sent beside it must equal its WriteTime, since the next run compares by that
            // number.
            const Json archive = Json::parse(b["archive"].get<std::string>(), nullptr, false);
            EXPECT_EQ(b["version"], archive["WriteTime"]) << q.body;
            std::lock_guard<std::mutex> l(m_);
            // An accepted upload becomes the copy that later downloads return.
            archive_ = b["archive"].get<std::string>();
            uploads_.push_back(*archive_);
            r.set_content(R"({"succeed":true,"code":0,"codeMsg":"","data":null})", json);
        } else {
            std::lock_guard<std::mutex> l(m_);
            Json j = Json::object();
            j["succeed"] = true;
            j["code"] = 0;
            j["codeMsg"] = "";
            j["data"] = Json::object();
            // Without a copy the text is empty and hasArchive is false, so the client has to go by
            // the flag to tell that there is none.
            j["data"]["archive"] = archive_.value_or("");
            j["data"]["hasArchive"] = archive_.has_value();
            r.set_content(j.dump(), json);
        }
    }

    korvane_test::LoopbackServer loop_;
    std::mutex m_;
    std::optional<std::string> archive_;
    std::vector<std::string> uploads_;
    int gets_ = 0;
};

// The content of `key` in an archive text, "-" when absent.
std::string Entry(const std::string& archiveText, const std::string& key) {
    // The version is appended to the content: an item "10" of version 1 comes back as "10:1". This
    // lets one comparison check both.
    const auto data = ZJson::FromJson<Archive::CloudArchiveData>(archiveText);
    for (const auto& i : data.Items)
        if (i.key == key) return i.content + ":" + std::to_string(i.version);
    return "-";
}

// Owns the server, the scripts and the counters that the HTTP functions below work with. Those
// functions hold a pointer to the fixture, so archives must not send requests after it is gone.
class CloudArchiveTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        http = ZHttpClient::CreateInstance();
        // Nothing listens on this port, so a connection is refused at once instead of timing out.
        closed = "http://127.0.0.1:" + std::to_string(korvane_test::ClosedLoopbackPort());
    }

    // HTTP functions over the real client. Each request takes the next scripted answer of its
    // kind; "refuse" sends it to a port nothing listens on.
    static std::string Next(std::deque<std::string>& script) {
        // An exhausted script means normal answers from then on. A script of two failures
        // therefore describes a server that recovers at the third request.
        if (script.empty()) return "";
        std::string m = script.front();
        script.pop_front();
        return m;
    }
    // Swaps only the base of the address and keeps the path. This relies on the url beginning with
    // server.Base().
    std::string Route(const std::string& url, const std::string& mode) const {
        return mode == "refuse" ? closed + url.substr(server.Base().size()) : url;
    }
    ApiGetDelegate Get() {
        return [this](const std::string& url, Callback<const HttpGetSuccessResult&> s,
                      Callback<const std::string&> f) {
            // Counted here and not on the server, so a request sent to the closed port is included
            // as well.
            ++getCalls;
            const std::string mode = Next(getScript);
            const ZHttpClient::Headers h = {{"X-Script", mode}};
            http->Get(Route(url, mode), std::move(s), std::move(f), &h, 2);
        };
    }
    ApiPostDelegate Post() {
        return [this](const std::string& url, const std::string& body,
                      Callback<const HttpPostSuccessResult&> s, Callback<const std::string&> f) {
            ++postCalls;
            const std::string mode = Next(postScript);
            const ZHttpClient::Headers h = {{"X-Script", mode}, {"Content-Type", "application/json"}};
            http->Post(Route(url, mode), body, std::move(s), std::move(f), &h, 2);
        };
    }
    Archive* Make(const std::string& user, int64_t serverVersion, double timeOut = 1.0) {
        Archive* a = Archive::CreateInstance(true);
        // Set before Initialize, so that no request can go out with the default time-out.
        a->RequestTimeOut = timeOut;
        a->Initialize(
            user, kNowMs, serverVersion, Get(), Post(), [this] { ++begins; }, [this] { ++ends; },
            server.Base());
        return a;
    }
    // Frames until `done`, serving the loopback replies as they arrive (bounded).
    template <typename P>
    bool RunUntil(P&& done, int maxFrames = 3000) {
        // The condition is tested before a frame runs, so one that already holds costs no game
        // time. The frame limit makes a missing reply a failed check instead of a hang.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            // Replies arrive in real time while frames are much quicker, so the loop waits briefly
            // on the network before each frame.
            engine::HttpModule::Get().WaitAndPoll(2);
            engine.RunFrames(1);
        }
        return done();
    }
    // Frames until `seconds` of game time since the start.
    void RunTo(double seconds) {
        // The argument is a point in game time, not a duration: RunTo(31) after RunTo(29.5) runs
        // another 1.5 s. The result is dropped, so callers check what they expect themselves.
        RunUntil([&] { return engine::Time::CurrentTimeAsDouble() >= seconds; }, 100000);
    }
    static void Store(const std::string& key, const std::string& text) {
        Preferences::SetString(key, text);
        Preferences::Save();
    }

    ArchiveServer server;
    ZHttpClient* http = nullptr;
    std::string closed;
    std::deque<std::string> getScript, postScript;
    int getCalls = 0, postCalls = 0, begins = 0, ends = 0;
};

// The copy with the higher WriteTime must win, and operations issued before that is known must run
// afterwards in the order they were made. The cases differ in what is cached, what version is
// announced and what the server really delivers.
TEST_F(CloudArchiveTest, FirstComparisonThenQueuedOperationsInOrder) {
    struct Case {
        std::string name;
        std::optional<std::string> cache;
        int64_t serverVersion;
        std::optional<std::string> serverCopy;
        int downloads;
        std::string best;        // "best" after the comparison
        int64_t cacheWriteTime;  // when the first queued operation runs; 0: stamped by the clock
    };
    // This copy is announced as 8000 but delivered as 4000. The local one has 7000, so the
    // decision must rest on the delivered text and not on the announcement.
    const std::string olderServer =
        R"({"WriteTime":4000,"Items":[{"key":"best","version":2,"content":"server"}]})";
    const std::string newerLocal =
        R"({"WriteTime":7000,"Items":[{"key":"best","version":1,"content":"local"}]})";
    // A download is needed only when the announced version is above the cached one: 4000 or 5000
    // against 5000 needs none, 6000 does. An absent cache counts as -1, so even an announced 0 is
    // fetched. A missing item reads as empty content with version -1, which gives ":-1".
    const std::vector<Case> cases = {
        {"local newer", kLocal, 4000, kServer, 0, "local:1", 5000},
        {"equal", kLocal, 5000, kServer, 0, "local:1", 5000},
        {"server newer", kLocal, 6000, kServer, 1, "server:2", 0},
        {"no cache", std::nullopt, 6000, kServer, 1, "server:2", 0},
        {"server copy older than announced", newerLocal, 8000, olderServer, 1, "local:1", 7000},
        {"server empty", std::nullopt, 0, std::nullopt, 1, ":-1", -1},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.name);
        // A separate player per case gives separate cache keys, so no case finds the data of the
        // one before.
        const std::string user = "u" + std::to_string(n);
        const std::string cacheKey =
            std::string(Archive::PLAYER_PREF_CLOUD_ARCHIVE_KEY_CACHE_PREFIX) + "_" + user;
        if (c.cache) Store(cacheKey, *c.cache);
        server.SetArchive(c.serverCopy);
        // The server is shared by the cases, so its counter is compared with this starting value.
        const int gets = server.Gets();

        Archive* a = Make(user, c.serverVersion);
        EXPECT_EQ(a->gameObject()->name, "ZSDKCloudArchive");
        EXPECT_EQ(a->CacheKey(), cacheKey);
        // If the cache is new enough the comparison is settled inside Initialize. Otherwise the
        // status stays None, as the download starts only with the first operation.
        EXPECT_EQ(a->Status(),
                  c.downloads ? Archive::ComparisonStatus::None : Archive::ComparisonStatus::Success);
        std::vector<std::string> got;
        // Read inside the first callback, before the SetData queued behind it stamps the cache
        // anew. It stays -1 if nothing has been cached by then.
        int64_t cacheWriteTime = -1;
        a->GetData(
            "best",
            [&](const CloudArchiveGetDateResult& r) {
                got.push_back(r.Content + ":" + std::to_string(r.Version));
                if (Preferences::HasKey(cacheKey))
                    cacheWriteTime =
                        ZJson::FromJson<Archive::CloudArchiveData>(Preferences::GetString(cacheKey))
                            .WriteTime;
            },
            [&](const std::string& e) { got.push_back("fail " + e); });
        // Placed between the two reads on purpose: the second read and the key list must see this
        // write, the first must not.
        a->SetData("extra", 3, "e");
        a->GetData(
            "extra",
            [&](const CloudArchiveGetDateResult& r) {
                got.push_back(r.Content + ":" + std::to_string(r.Version));
            },
            nullptr);
        a->GetKeys(
            [&](const CloudArchiveGetKeysResult& r) {
                std::string keys;
                for (const auto& k : r.KeyVersion) keys += k.key + "=" + std::to_string(k.version) + ",";
                got.push_back(keys);
            },
            nullptr);
        if (c.downloads) {
            EXPECT_TRUE(got.empty());  // queued until the comparison ends
            EXPECT_EQ(a->Status(), Archive::ComparisonStatus::InComparison);
            // Three entries are expected because the read of "best", the read of "extra" and the
            // key list report back, while SetData has no callback.
            ASSERT_TRUE(RunUntil([&] { return got.size() == 3; }));
        }
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0], c.best);
        EXPECT_EQ(got[1], "e:3");
        // The version is the part after the colon, so "server:2" gives "best=2,extra=3,". An item
        // that was only asked for must not turn up among the keys.
        EXPECT_EQ(got[2],
                  c.best == ":-1" ? "extra=3," : "best=" + c.best.substr(c.best.find(':') + 1) + ",extra=3,");
        if (c.cacheWriteTime == 0)
            EXPECT_GE(cacheWriteTime, kNowMs);  // the clock's value, not the server's 6000
        else
            EXPECT_EQ(cacheWriteTime, c.cacheWriteTime);
        EXPECT_EQ(server.Gets() - gets, c.downloads);
        EXPECT_EQ(a->Status(), Archive::ComparisonStatus::Success);
        EXPECT_GE(a->ArchiveData.WriteTime, kNowMs);  // SetData stamps the cache
        EXPECT_EQ(Entry(Preferences::GetString(cacheKey), "extra"), "e:3");
    }
    // SetData left changes behind in these archives, but a change alone sends nothing; that takes
    // an upload tick or UploadSync.
    EXPECT_TRUE(server.Uploads().empty());
}

TEST_F(CloudArchiveTest, AutoUploadEvery30GameSecondsOnlyWhenChanged) {
    Archive* a = Make("auto", 0);
    int keys = 0;
    // With an empty cache and an announced 0 a comparison is due, and this read sets it off.
    // Waiting for it leaves the upload timer as the only thing under test.
    a->GetKeys([&](const CloudArchiveGetKeysResult&) { ++keys; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return keys == 1; }));
    a->SetData("best", 1, "10");
    // 29.5 and 31 lie on either side of the tick at 30 s.
    RunTo(29.5);
    EXPECT_EQ(postCalls, 0);
    RunTo(31);
    ASSERT_TRUE(RunUntil([&] { return server.Uploads().size() == 1; }));
    EXPECT_EQ(Entry(server.Uploads()[0], "best"), "10:1");
    // The server records the upload before the client has seen the reply. The modified mark is
    // cleared only on that reply, so the checks below have to wait for it.
    ASSERT_TRUE(RunUntil([&] { return ends == 1; }));
    EXPECT_EQ(begins, 1);
    EXPECT_FALSE(a->IsModified());
    EXPECT_FALSE(Preferences::HasKey(a->ModifiedKey()));
    // The ticks at 60 and 90 s find no change and must not send anything.
    RunTo(95);  // two ticks with nothing changed
    EXPECT_EQ(postCalls, 1);

    // Game time: no tick while the game is paused.
    a->SetData("best", 2, "20");
    engine::Time::SetTimeScale(0.f);
    // 40 s of frames is longer than one interval, so a timer on unscaled time would have fired.
    engine.RunSeconds(40);
    EXPECT_EQ(postCalls, 1);
    engine::Time::SetTimeScale(1.f);
    // Game time resumes from about 95 s, which makes 120 s the next tick.
    RunTo(121);
    ASSERT_TRUE(RunUntil([&] { return server.Uploads().size() == 2; }));
    EXPECT_EQ(Entry(server.Uploads()[1], "best"), "20:2");
    ASSERT_TRUE(RunUntil([&] { return ends == 2; }));

    // An explicit UploadSync goes at once.
    a->UploadSync();
    // The begin callback runs inside UploadSync, before any reply. Nothing has changed since the
    // last upload, so an explicit call also sends an unmodified archive.
    EXPECT_EQ(begins, 3);
    ASSERT_TRUE(RunUntil([&] { return ends == 3; }));
    EXPECT_EQ(server.Uploads().size(), 3u);
}

// Any failed answer must leave the cache as it was, fail the waiting read, keep the waiting write
// and try again without help. The same expectations are run for a refused connection, a time-out,
// HTTP errors and replies that arrive but hold no usable archive.
TEST_F(CloudArchiveTest, FailedComparisonKeepsDataUploadsNothingAndRetries) {
    const std::vector<std::string> modes = {"refuse",    "stall",   "500",   "204",
                                            "malformed", "refused", "nodata"};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode);
        const std::string user = "f-" + mode;
        Archive* a = Archive::CreateInstance(true);
        // The cache is stored before Initialize, which reads it; stored later, the client would
        // start out empty.
        Store(a->PLAYER_PREF_CLOUD_ARCHIVE_KEY_CACHE_PREFIX + std::string("_") + user, kLocal);
        server.SetArchive(kServer);
        // The retry after the second failure finds the script empty and gets the server's copy.
        getScript = {mode, mode};  // two failed tries, then a good answer
        a->RequestTimeOut = 1.0;
        a->Initialize(user, kNowMs, 6000, Get(), Post(), nullptr, nullptr, server.Base());
        const int calls = getCalls;

        std::vector<std::string> got;
        // This read starts the comparison and the write below queues behind it. The error text is
        // only checked for not being empty, as it differs between the modes.
        a->GetData(
            "best", [&](const CloudArchiveGetDateResult& r) { got.push_back("ok " + r.Content); },
            [&](const std::string& e) { got.push_back(e.empty() ? "fail with no reason" : "fail"); });
        a->SetData("extra", 9, "mine");
        ASSERT_TRUE(RunUntil([&] { return !got.empty(); }));
        EXPECT_EQ(got, std::vector<std::string>{"fail"});
        EXPECT_EQ(a->Status(), Archive::ComparisonStatus::None);
        EXPECT_EQ(Preferences::GetString(a->CacheKey()), kLocal);  // untouched
        // A read can be failed because its caller is told. A write has no callback here, so
        // dropping it would lose the data without a sign.
        EXPECT_EQ(a->QueuedTaskCount(), 1u);                       // the write waits
        // The waiting write is also kept in the preferences, so it survives the end of the
        // process.
        EXPECT_TRUE(Preferences::HasKey(a->PendingKey()));
        // The write has not been applied to the cache yet, so there is nothing to upload.
        EXPECT_FALSE(a->IsModified());

        // No further call is made here; the queued write alone keeps the client retrying.
        ASSERT_TRUE(RunUntil([&] { return a->Status() == Archive::ComparisonStatus::Success; }));
        // Two scripted failures and the good answer. Nothing else may have asked the server in
        // between.
        EXPECT_EQ(getCalls - calls, 3);
        // An upload during the failures could have replaced the newer server copy with the older
        // local one.
        EXPECT_EQ(postCalls, 0);
        a->GetData(
            "best", [&](const CloudArchiveGetDateResult& r) { got.push_back("ok " + r.Content); }, nullptr);
        EXPECT_EQ(got.back(), "ok server");  // the newer server copy won, then the write went on top
        EXPECT_EQ(Entry(Preferences::GetString(a->CacheKey()), "extra"), "mine:9");
        EXPECT_FALSE(Preferences::HasKey(a->PendingKey()));
        EXPECT_TRUE(a->IsModified());
        // Removed so that its timer and retries do not disturb the counters of the next mode; the
        // frame lets the removal take effect.
        engine::Destroy(a->gameObject());
        engine.RunFrames(1);
    }
}

// An upload before the comparison would overwrite a newer server copy with an old cache. Both ways
// to start one are tried here, the timer and UploadSync.
TEST_F(CloudArchiveTest, NoUploadBeforeAComparisonSucceeded) {
    // A change left by an earlier run, a newer copy on the server and a server that fails.
    Archive* a = Archive::CreateInstance(true);
    Store(std::string(Archive::PLAYER_PREF_CLOUD_ARCHIVE_KEY_CACHE_PREFIX) + "_p", kLocal);
    // The mark an earlier run leaves when it ends before its change went up; the check after
    // Initialize shows that it is picked up again.
    Preferences::SetInt(std::string(Archive::PLAYER_PREF_CLOUD_ARCHIVE_KEY_CACHE_PREFIX) + "_p_MODIFIED", 1);
    server.SetArchive(kServer);
    // More failures than there are retries within the 61 s, so the script cannot run dry and let a
    // comparison succeed early.
    getScript = std::deque<std::string>(100, "500");
    a->Initialize("p", kNowMs, 6000, Get(), Post(), nullptr, nullptr, server.Base());
    EXPECT_TRUE(a->IsModified());
    a->UploadSync();
    RunTo(61);  // two auto-upload ticks and many retries
    EXPECT_EQ(postCalls, 0);
    // The lower limit shows that the client kept asking all the time, and that the missing uploads
    // do not come from its having given up.
    EXPECT_GE(getCalls, 10);
    getScript.clear();
    // With the script cleared the next retry succeeds, the server's 6000 beats the cached 5000,
    // and only then does an upload follow.
    ASSERT_TRUE(RunUntil([&] { return !server.Uploads().empty(); }));
    EXPECT_EQ(Entry(server.Uploads()[0], "best"), "server:2");  // never the stale local copy
}

TEST_F(CloudArchiveTest, SlowReplyWithinTheTimeOutIsAnAnswer) {
    server.SetArchive(kServer);
    getScript = {"slow"};
    // The time-out counts game time, and many frames can pass during 300 ms of real waiting. 30 s
    // leaves enough room for the reply to count as an answer.
    Archive* a = Make("slow", 6000, 30.0);
    std::string got;
    // Remembered to show afterwards that the request did not block the game loop.
    const int64_t frame = engine::Time::FrameCount();
    a->GetData(
        "best", [&](const CloudArchiveGetDateResult& r) { got = r.Content; },
        [&](const std::string& e) { got = e; });
    // Still empty here because the callback may run only once the reply has come in during a later
    // frame.
    EXPECT_EQ(got, "");  // the call returns at once
    ASSERT_TRUE(RunUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, "server");
    EXPECT_GT(engine::Time::FrameCount() - frame, 2);  // frames went on while the reply was on its way
}

// A failed upload must keep the change marked, in memory and in the store, until a later tick gets
// it through. The second half covers a write that overlaps a running upload.
TEST_F(CloudArchiveTest, FailedUploadKeepsTheChangeAndIsRetried) {
    Archive* a = Make("up", -1);  // nothing on either side: no comparison needed
    ASSERT_EQ(a->Status(), Archive::ComparisonStatus::Success);
    // One failure per tick: an HTTP error, a refusal in a proper reply, a time-out and a closed
    // port.
    postScript = {"500", "refused", "stall", "refuse"};
    a->SetData("best", 1, "a");
    for (int tick = 1; tick <= 4; ++tick) {
        SCOPED_TRACE(tick);
        // Three seconds after the tick, which gives the time-out of 1 s room to run out before the
        // checks.
        RunTo(30.0 * tick + 3);
        // Exactly one request per tick: a failed upload waits for the next interval and is not
        // repeated at once.
        EXPECT_EQ(postCalls, tick);
        EXPECT_TRUE(a->IsModified());
        EXPECT_EQ(Preferences::GetInt(a->ModifiedKey()), 1);
        // The end callback is tied to success, so it stays silent for the failures.
        EXPECT_EQ(ends, 0);
    }
    // The fifth tick, at 150 s, finds the script empty and gets a normal answer.
    RunTo(153);
    ASSERT_TRUE(RunUntil([&] { return ends == 1; }));
    EXPECT_EQ(server.Uploads().size(), 1u);
    EXPECT_FALSE(a->IsModified());
    RunTo(183);
    // The tick at 180 s had nothing to send, so the count stays at four failures and one success.
    EXPECT_EQ(postCalls, 5);

    // A write made while an upload is under way goes up at the next tick.
    postScript = {"slow"};
    // Raised from 1 s so that the slow answer is not taken for a time-out.
    a->RequestTimeOut = 30.0;
    a->SetData("best", 2, "b");
    // Waits until the request has been sent but not answered, because the next write has to fall
    // into that gap.
    ASSERT_TRUE(RunUntil([&] { return postCalls == 6; }, 5000));
    a->SetData("best", 3, "c");
    ASSERT_TRUE(RunUntil([&] { return ends == 2; }));
    EXPECT_EQ(Entry(server.Uploads().back(), "best"), "b:2");
    // The reply confirms only "b", which was sent. If it cleared the mark, "c" would stay on the
    // device and not be uploaded.
    EXPECT_TRUE(a->IsModified());
    RunTo(243);
    ASSERT_TRUE(RunUntil([&] { return ends == 3; }));
    EXPECT_EQ(Entry(server.Uploads().back(), "best"), "c:3");
    EXPECT_FALSE(a->IsModified());
}

// The client must keep its own clock and not rely on the HTTP functions to report a time-out.
// Downloads, uploads and the built-in HTTP client are covered by three separate archives.
TEST_F(CloudArchiveTest, EveryRequestTimesOutWhateverTheHttpFunctionsDo) {
    // HTTP functions that never answer.
    int gets = 0, posts = 0;
    std::vector<Callback<const std::string&>> held;  // kept alive, never called
    // Keeps the failure callback and drops the one for success, so a late answer can be played
    // back further down.
    auto blackGet = [&](const std::string&, Callback<const HttpGetSuccessResult&>,
                        Callback<const std::string&> f) {
        ++gets;
        held.push_back(std::move(f));
    };
    auto blackPost = [&](const std::string&, const std::string&, Callback<const HttpPostSuccessResult&>,
                         Callback<const std::string&> f) {
        ++posts;
        held.push_back(std::move(f));
    };
    Archive* a = Archive::CreateInstance(true);
    a->RequestTimeOut = 2.0;
    a->Initialize("black", kNowMs, 6000, blackGet, nullptr, nullptr, nullptr, server.Base());
    std::string err;
    a->GetKeys(nullptr, [&](const std::string& e) { err = e; });
    a->SetData("best", 1, "x");
    // 1.9 s and then 2.1 s enclose the time-out of 2 s: no error before it, and a definite one
    // after it.
    engine.RunSeconds(1.9);
    EXPECT_EQ(err, "");
    engine.RunSeconds(0.2);
    EXPECT_EQ(err, "time-out");
    EXPECT_EQ(a->Status(), Archive::ComparisonStatus::None);
    // The first request has failed by now, so the retry goes out once this delay is over.
    engine.RunSeconds(Archive::COMPARISON_RETRY_DELAY + 0.1);
    EXPECT_EQ(gets, 2);  // tried again for the waiting write
    held[0]("late");     // the answer to the timed-out request is ignored
    // The second request is still open. Had the late failure been matched to it, the status would
    // have dropped back to None.
    EXPECT_EQ(a->Status(), Archive::ComparisonStatus::InComparison);

    Archive* b = Archive::CreateInstance(true);
    b->RequestTimeOut = 2.0;
    // With -1 announced and nothing cached the two sides are equal, so this archive needs no
    // download and can go straight to uploads.
    b->Initialize("black2", kNowMs, -1, nullptr, blackPost, nullptr, nullptr, server.Base());
    b->SetData("best", 1, "x");
    // One interval, the time-out of 2 s and a second to spare: the first upload has failed by then
    // and the next tick is still far off.
    engine.RunSeconds(Archive::AUTO_UPLOAD_DELAY + 3);
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(b->IsModified());
    engine.RunSeconds(Archive::AUTO_UPLOAD_DELAY);
    EXPECT_EQ(posts, 2);  // the timed-out upload is tried again

    // The client's own HTTP client when none is given: a refused server fails, not hangs.
    Archive* c = Archive::CreateInstance(true);
    c->Initialize("own", kNowMs, 6000, nullptr, nullptr, nullptr, nullptr, closed);
    // The variable still holds "time-out" from above; left like that, the wait below would end at
    // once.
    err.clear();
    c->GetKeys(nullptr, [&](const std::string& e) { err = e; });
    ASSERT_TRUE(RunUntil([&] { return !err.empty(); }));
    EXPECT_EQ(c->Status(), Archive::ComparisonStatus::None);
}

// A cache that cannot be parsed may still be of use to somebody, so it must be copied to a backup
// key before new data takes its place.
TEST_F(CloudArchiveTest, UnreadableCacheIsKeptAsideBeforeStartingEmpty) {
    const std::string key = std::string(Archive::PLAYER_PREF_CLOUD_ARCHIVE_KEY_CACHE_PREFIX) + "_bad";
    // Valid JSON up to the point where it breaks off in the middle of an item.
    Store(key, "{\"WriteTime\":12,\"Items\":[{\"key\":");
    int warnings = 0;
    // Listens only while the archive is created, so the count covers the reading of the cache and
    // nothing later.
    const auto token = engine::Log::MessageReceived().Add([&](const std::string& m, const std::string&,
                                                              engine::LogType t) {
        if (t == engine::LogType::Warning && m.find("解析存档到 CloudArchiveData 失败") != std::string::npos)
            ++warnings;
    });
    Archive* a = Make("bad", -1);
    engine::Log::MessageReceived().Remove(token);
    EXPECT_EQ(warnings, 1);
    // -1 is the write time of an empty archive, the same as for a player without any cache. Taking
    // over the readable 12 from the broken text would claim a version whose data is gone.
    EXPECT_EQ(a->ArchiveData.WriteTime, -1);
    EXPECT_TRUE(a->ArchiveData.Items.empty());
    a->SetData("best", 1, "x");
    // The broken text is kept character for character, while the normal key now holds the new
    // archive.
    EXPECT_EQ(Preferences::GetString(a->UnreadableBackupKey()), "{\"WriteTime\":12,\"Items\":[{\"key\":");
    EXPECT_EQ(Entry(Preferences::GetString(key), "best"), "x:1");

    // Operations before Initialize are refused with a reason.
    Archive* early = Archive::CreateInstance(true);
    std::string err;
    // The failure is reported inside the call, without a frame being run.
    early->GetData("best", nullptr, [&](const std::string& e) { err = e; });
    EXPECT_EQ(err, "not initialized");
}

// Runs the helper game process, waits for its "ready" and kills it with SIGKILL.
void RunAndKill(const std::vector<std::string>& args) {
    // execv wants pointers to writable characters, so the path is a local string whose buffer can
    // be handed over. The argument list is finished before the fork, which leaves the child
    // nothing to allocate.
    std::string path = CLOUD_ARCHIVE_CHILD_PATH;
    std::vector<char*> argv;
    argv.push_back(path.data());
    for (const auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    int out[2];
    // A fatal check in a helper leaves only the helper, so the calling test goes on and fails at
    // its own checks.
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Between fork and exec the child restricts itself to plain system calls, since a lock held by
    // another thread at the fork would stay locked in it. _exit is used so that a failed exec does
    // not run the parent's exit handlers or flush its buffers a second time.
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string said;
    pollfd p{out[0], POLLIN, 0};
    // Reads until the line is complete, as a pipe may deliver it in pieces. The parent has closed
    // its own write end, so a child that dies early ends the loop with a read of 0. The limit of
    // 20 s applies to each wait, not to the whole loop.
    while (said.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
        char buf[64];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        said.append(buf, static_cast<size_t>(n));
    }
    ::kill(pid, SIGKILL);
    // Waiting for the child also makes sure that it has let go of the store before the caller
    // opens it again.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    EXPECT_EQ(said, "ready\n");
    // A child that had already ended by itself would show an exit status here, which would mean it
    // was not stopped at the intended point.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The helper makes one change and is stopped at a chosen point; a second run for the same player
// must then upload that change.
TEST_F(CloudArchiveTest, KillNineBetweenAChangeAndItsUploadLosesNothing) {
    struct Case {
        std::string mode;  // where the child is killed
        bool reachable;    // whether the child reaches the server
    };
    // With the server reachable the change is already in the cache. With the closed port the
    // comparison cannot finish, so the change exists only as a stored pending write.
    const std::vector<Case> cases = {{"applied", true}, {"queued", false}};
    const std::string serverCopy =
        R"({"WriteTime":1000,"Items":[{"key":"other","version":1,"content":"x"}]})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string user = "k-" + c.mode;
        server.SetArchive(serverCopy);
        const size_t uploads = server.Uploads().size();
        // The helper works on the same data directory, so this process closes its store first and
        // opens it again only after the helper is gone.
        Preferences::Close();
        // Item "best" with version 7 and content "42" is the change that has to come back as
        // "42:7". The 1000 matches the WriteTime of the server's copy.
        RunAndKill({DataDir().string(), c.reachable ? server.Base() : closed, user, std::to_string(kNowMs),
                    "1000", "best", "7", "42", c.mode});
        Reopen();
        EXPECT_EQ(server.Uploads().size(), uploads);  // nothing went up before the kill

        // The next run: the same player, the server's version unchanged.
        Archive* a = Make(user, 1000);
        // Relative to the present time, because the second case starts late in the game clock and
        // its archive begins its interval when it is made.
        RunTo(engine::Time::CurrentTimeAsDouble() + Archive::AUTO_UPLOAD_DELAY + 1);
        ASSERT_TRUE(RunUntil([&] { return server.Uploads().size() == uploads + 1; }));
        EXPECT_EQ(Entry(server.Uploads().back(), "best"), "42:7");
        // The server's own item has to be in the upload too; sending only the recovered change
        // would erase it.
        EXPECT_EQ(Entry(server.Uploads().back(), "other"), "x:1");
        // The server has the upload before the client has handled the reply, so the archive is not
        // destroyed until its mark is cleared.
        ASSERT_TRUE(RunUntil([&] { return !a->IsModified(); }));
        engine::Destroy(a->gameObject());
        engine.RunFrames(1);
    }
}

}  // namespace
