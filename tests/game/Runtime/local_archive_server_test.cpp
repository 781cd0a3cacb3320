/*
 * Drives the local archive server through its callbacks and compares the results with the JSON
 * text it leaves in Preferences under one key. Entries go in through SetData, come back through
 * GetData and GetKeys, and must outlive Reopen, which stands for a new run. Further tests feed
 * FromJson good and bad text, and check that unreadable stored text is set aside in a backup key
 * before new data is written. The last test goes through ZandroSdk and shows that the listed
 * channels end up on the same server instance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "game/Runtime/CloudArchive/LocalHostCloudArchiveServer.h"
#include "tests/game/Runtime/SdkTestSupport.h"

using namespace Zandro;
using engine::Preferences;
using Server = LocalHostCloudArchiveServer;

namespace {

const std::string kKey = Server::KEY_LOCAL_HOST_CLOUD_ARCHIVE_SERVER_PLAYER_PREFS_KEY;

// Flattens the listing to text such as "best=7,coins=1,". The callbacks write to a local by
// reference, so this relies on GetKeys answering before it returns.
std::string Keys(Server* s) {
    std::string out;
    s->GetKeys(
        [&](const CloudArchiveGetKeysResult& r) {
            for (const auto& k : r.KeyVersion) out += k.key + "=" + std::to_string(k.version) + ",";
        },
        [&](const std::string&) { out = "fail"; });
    return out;
}
// The starting value "none" tells a call that ran no callback apart from one that failed, which
// gives "fail".
std::string Get(Server* s, const std::string& key) {
    std::string out = "none";
    s->GetData(
        key,
        [&](const CloudArchiveGetDateResult& r) {
            out = r.Key + ":" + std::to_string(r.Version) + ":" + r.Content;
        },
        [&](const std::string&) { out = "fail"; });
    return out;
}

class LocalArchiveServerTest : public korvane_test::GameTest {};

TEST_F(LocalArchiveServerTest, EntriesVersionsAndRestart) {
    Server* s = Server::Instance();
    EXPECT_EQ(s->gameObject()->name, "本地云存档模拟");
    EXPECT_EQ(Server::Instance(), s);
    // An interval of 0 is not taken as given: AutoSyncTime becomes 5, while 30 below is kept
    // unchanged.
    s->StartServer(0);
    EXPECT_EQ(s->AutoSyncTime, 5.f);
    s->StartServer(30);
    EXPECT_EQ(s->AutoSyncTime, 30.f);

    EXPECT_EQ(Get(s, "never"), "never:0:");  // the cloud client answers -1 here
    EXPECT_EQ(Keys(s), "");
    s->SetData("best", 3, "1");
    s->SetData("coins", 1, "5");
    // Writing "best" again replaces version 3 with 7 and adds no second entry, so the listing
    // below has two keys.
    s->SetData("best", 7, "42");
    EXPECT_FALSE(Preferences::HasUnsavedChanges());  // every write saved at once
    EXPECT_EQ(Keys(s), "best=7,coins=1,");
    EXPECT_EQ(Get(s, "best"), "best:7:42");
    EXPECT_EQ(
        Preferences::GetString(kKey),
        R"({"best":{"Key":"best","Version":7,"Content":"42"},"coins":{"Key":"coins","Version":1,"Content":"5"}})");
    s->GetData("best", nullptr, nullptr);  // nothing happens

    Reopen();  // a new run
    s->StartServer(30);
    EXPECT_EQ(Keys(s), "best=7,coins=1,");
    EXPECT_EQ(Get(s, "coins"), "coins:1:5");
    // Removes only the stored text. UploadSync has to write the entries back from the server's
    // memory, which is why "coins" is found again.
    Preferences::DeleteKey(kKey);
    s->UploadSync();
    EXPECT_NE(Preferences::GetString(kKey).find("\"coins\""), std::string::npos);

    LocalHostCloudArchive other;
    other.Data["x"] = {"x", 1, "y"};
    // The first argument is the source and the second the target. The target's own entry "x" must
    // disappear, since both JSON texts have to match in full.
    Server::CopyData(s->Cloud.get(), &other);
    EXPECT_EQ(other.ToJson(), s->Cloud->ToJson());
    Server::CopyData(nullptr, &other);  // nothing happens
    try {
        LocalHostCloudArchive::Global();
        ADD_FAILURE() << "Global is available";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "LocalHostCloudArchive.Global 仅在编辑器内加载磁盘 JSON；真机/Player 请使用 "
                  "LocalHostCloudArchiveServer 持有的实例。");
    }
}

TEST_F(LocalArchiveServerTest, OperationsBeforeStartReadTheStoreFirst) {
    // StartServer is not called here. SetData must load the stored text before it writes, or
    // saving "coins" would wipe out "best".
    Preferences::SetString(kKey, R"({"best":{"Key":"best","Version":7,"Content":"42"}})");
    Server* s = Server::Instance();
    s->SetData("coins", 1, "5");
    EXPECT_EQ(Keys(s), "best=7,coins=1,");
}

TEST(LocalHostCloudArchiveTest, FromJson) {
    struct Case {
        std::string text;
        bool readable;
        std::string keys;
    };
    // Blank text and null count as a readable, empty archive. A version given as the text "7" is
    // accepted but "x" is not, and one bad entry rejects the whole text: in the last case the
    // valid "a" is dropped along with "b". Keys keep the order of the text, hence "b,a,".
    const std::vector<Case> cases = {
        {"", true, ""},
        {" \n\t", true, ""},
        {"null", true, ""},
        {"{}", true, ""},
        {R"({"b":{"Key":"b","Version":"7","Content":"x"},"a":{"Key":"a","Version":1,"Content":""}})", true,
         "b,a,"},
        {"{", false, ""},
        {"[1]", false, ""},
        {"\"text\"", false, ""},
        {R"({"a":1})", false, ""},
        {R"({"a":{"Key":"a","Version":"x"}})", false, ""},
        {R"({"a":{"Key":"a","Version":1},"b":[]})", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LocalHostCloudArchive a;
        // No case expects "old", so FromJson must drop earlier entries even when it returns false.
        a.Data["old"] = {"old", 1, ""};
        EXPECT_EQ(a.FromJson(c.text), c.readable);
        std::string keys;
        for (const auto& [k, v] : a.Data) keys += k + ",";
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(LocalArchiveServerTest, UnreadableStoreIsKeptAsideWithOneWarning) {
    // The text stops in the middle of an entry, as a half-written store would.
    const std::string broken = R"({"best":{"Key":"best","Version":7,"Cont)";
    Preferences::SetString(kKey, broken);
    Preferences::Save();
    std::vector<std::string> warnings;
    const auto token =
        engine::Log::MessageReceived().Add([&](const std::string& m, const std::string&, engine::LogType t) {
            if (t == engine::LogType::Warning) warnings.push_back(m);
        });
    Server* s = Server::Instance();
    s->StartServer(30);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(Keys(s), "");
    EXPECT_EQ(Preferences::GetString(Server::UNREADABLE_BACKUP_KEY), broken);
    // The first write after the failed read replaces the broken text under the main key, so from
    // here on only the backup still holds it.
    s->SetData("coins", 1, "5");
    EXPECT_EQ(Preferences::GetString(kKey), R"({"coins":{"Key":"coins","Version":1,"Content":"5"}})");
    Reopen();
    EXPECT_EQ(Preferences::GetString(Server::UNREADABLE_BACKUP_KEY), broken);  // saved, and kept
    s->StartServer(30);
    EXPECT_EQ(warnings.size(), 1u);  // readable again

    // A second unreadable text does not replace the first backup.
    Preferences::SetString(kKey, "{]");
    s->StartServer(30);
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(Preferences::GetString(Server::UNREADABLE_BACKUP_KEY), broken);
    EXPECT_EQ(Preferences::GetString(std::string(Server::UNREADABLE_BACKUP_KEY) + "_2"), "{]");
    // The listener refers to the local warnings vector, so it must be removed before the test
    // returns.
    engine::Log::MessageReceived().Remove(token);
}

class FacadeArchiveTest : public korvane_test::SdkTest {};

TEST_F(FacadeArchiveTest, ChannelsWithoutCloudSaveUseTheLocalServer) {
    struct Case {
        AppChannel channel;
        std::string name;
        bool verbose;
    };
    const std::vector<Case> cases = {{AppChannel::LumioSdk, "LumioSdk", true},
                                     {AppChannel::LumioSdk, "LumioSdk", false},
                                     {AppChannel::Unknown, "Unknown", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (c.verbose ? " verbose" : ""));
        // Each round needs an empty store and no facade instance, because the server choice and
        // its log line come from creating the facade under the channel set here.
        Preferences::DeleteAll();
        AppConfig::SetChannelOverride(c.channel);
        ZandroSdk::SetInstanceNull();
        ZandroSdk::LOG_MODE = c.verbose;
        std::vector<std::string> lines;
        const auto token = engine::Log::MessageReceived().Add(
            [&](const std::string& m, const std::string&, engine::LogType) { lines.push_back(m); });
        ZandroSdk* sdk = ZandroSdk::Instance();
        engine::Log::MessageReceived().Remove(token);
        ASSERT_TRUE(ZandroSdk::UseLocalHostCloudArchiveServer());
        const std::string line =
            "[ZANDRO_VESSA] [ZandroSdk] 渠道：" + c.name + " 不支持云存档功能改用本地云存档服务器";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), c.verbose ? 1 : 0);
        Server* s = sdk->LocalHostCloudArchiveServerInUse();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s, Server::Instance());
        EXPECT_EQ(s->AutoSyncTime, 30.f);

        int initialized = 0;
        // A failure sets the counter to -100, so the check for 1 fails even if the success
        // callback also runs.
        sdk->CloudArchive_Initialize([&] { ++initialized; }, [&](const std::string&) { initialized = -100; });
        EXPECT_EQ(initialized, 1);
        sdk->CloudArchive_SetData("best", 7, "42");
        EXPECT_NE(Preferences::GetString(kKey).find("\"Version\":7"), std::string::npos);
        std::string got, keys, failed;
        sdk->CloudArchive_GetData(
            "best", [&](const CloudArchiveGetDateResult& r) { got = r.Content; },
            [&](const std::string& e) { failed = e; });
        sdk->CloudArchive_GetKeys(
            [&](const CloudArchiveGetKeysResult& r) {
                for (const auto& k : r.KeyVersion) keys += k.key;
            },
            [&](const std::string& e) { failed = e; });
        sdk->CloudArchive_UploadSync();
        EXPECT_EQ(got, "42");  // the adapter's own answer would be fail("no support")
        EXPECT_EQ(keys, "best");
        EXPECT_EQ(failed, "");
    }
}

}  // namespace
