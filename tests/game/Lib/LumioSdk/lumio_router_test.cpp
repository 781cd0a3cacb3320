// The bridge's pure logic: the event router, its payload records and the adapter's helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "game/Lib/LumioSdk/LumioSdk.h"
#include "game/Lib/LumioSdk/LumioSdkEventRouter.h"
#include "game/Lib/LumioSdk/LumioSdkJava.h"
#include "game/Runtime/Sdk/ZandroSdk.h"

using namespace Zandro;

namespace {

// Turns each call a slot receives into a line of text in `seen`, so one string comparison checks
// both the slot that was reached and the fields it was given.
class RouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both settings are static and shared by the whole process, so TearDown has to put them
        // back for the tests that follow.
        ZandroSdk::LOG_MODE = true;               // the router's lines are verbose
        LumioSdkJava::SetIsAndroidPlayer(false);  // no Java side in this process
    }
    void TearDown() override {
        ZandroSdk::LOG_MODE = false;
        LumioSdkJava::SetIsAndroidPlayer(true);
    }
    // Binds every slot to a recorder of "<slot> <fields>".
    void BindAll() {
        // Makes a recorder for one slot. The inner lambda copies the slot pointer, because it
        // outlives this call; the pointer stays valid since the names are string literals.
        auto ad = [this](const char* slot) {
            return [this, slot](const LumioSdkAdPayload& p) {
                // Code and message are joined without a separator: code 3 with message "m" reads
                // "3m", and an empty record reads "///0".
                seen.push_back(std::string(slot) + " " + p.scene + "/" + p.requestedType + "/" +
                               p.displayedType + "/" + std::to_string(p.error.code) + p.error.message);
            };
        };
        auto err = [this](const char* slot) {
            return [this, slot](const LumioSdkErrorInfo& e) {
                seen.push_back(std::string(slot) + " " + e.category + "/" + std::to_string(e.code) + "/" +
                               e.message);
            };
        };
        auto pgs = [this](const char* slot) {
            return [this, slot](const LumioSdkPgsPlayerPayload& p) {
                seen.push_back(std::string(slot) + " " + p.playerId + "/" + p.displayName);
            };
        };
        r.OnAdShown = ad("AdShown");
        r.OnAdClicked = ad("AdClicked");
        r.OnAdRewarded = ad("AdRewarded");
        r.OnAdClosed = ad("AdClosed");
        r.OnAdFailed = ad("AdFailed");
        r.OnAdLimit = ad("AdLimit");
        r.OnRemoteFetch = [this](const std::string& t) { seen.push_back("RemoteFetch " + t); };
        r.OnRemoteFail = err("RemoteFail");
        r.OnPgsPlayer = pgs("PgsPlayer");
        r.OnPgsSignedIn = pgs("PgsSignedIn");
        r.OnPgsSignInFailed = err("PgsSignInFailed");
        r.OnPgsSuccess = [this](const std::string& t) { seen.push_back("PgsSuccess " + t); };
        r.OnPgsFail = err("PgsFail");
        r.OnPadProgress = [this](const LumioSdkPadProgressPayload& p) {
            seen.push_back("PadProgress " + p.assetPackName + "/" + std::to_string(p.bytesDownloaded) + "/" +
                           std::to_string(p.totalBytes));
        };
        r.OnPadComplete = [this](const LumioSdkPadCompletePayload& p) {
            seen.push_back("PadComplete " + p.assetPackName + "/" + p.localPath);
        };
        r.OnPadFail = [this](const LumioSdkPadFailPayload& p) {
            // The error of a failed pack may be absent, which is recorded as "-" to tell it from
            // an error with code 0.
            seen.push_back("PadFail " + p.assetPackName + "/" +
                           (p.error ? std::to_string(p.error->code) : "-"));
        };
        r.OnPadCancelled = [this](const LumioSdkPadNamePayload& p) {
            seen.push_back("PadCancelled " + p.assetPackName);
        };
        r.OnAttributionInfo = [this](const ValueMap& m) { seen.push_back("AttributionInfo " + m.dump()); };
        r.OnAttributionFail = err("AttributionFail");
        r.OnInOutResult = [this](const LumioSdkInOutPayload& p) { seen.push_back("InOutResult " + p.scene); };
        r.OnInstallFail = err("InstallFail");
        r.OnInstallGaid = [this](const LumioSdkGaidPayload& p) {
            seen.push_back("InstallGaid " + p.gaid + "/" + (p.limitAdTracking ? "true" : "false"));
        };
    }
    // Sends one message and returns its single recorded line, or "" when no slot was reached. A
    // message that reaches more than one slot gives "several", which matches no expected text, so
    // double delivery fails too.
    std::string Route(const std::string& json) {
        seen.clear();
        r.HandleNativeEvent(json);
        return seen.empty() ? "" : seen.size() == 1 ? seen[0] : "several";
    }
    LumioSdkEventRouter r;
    std::vector<std::string> seen;
};

TEST_F(RouterTest, EachRoutedNameReachesItsSlotWithItsRecord) {
    BindAll();
    const std::string ad =
        R"({"scene":"s","requestedType":"rewarded","displayedType":"native","error":{"code":3,"message":"m"}})";
    // The code is given as text on purpose: the record must still read it as the number 7.
    const std::string err = R"({"error":{"category":"c","code":"7","message":"x"}})";
    const std::string player = R"({"playerId":"p1","displayName":"Ann"})";
    struct Case {
        std::string event, payload, expected;
    };
    // The progress counts of five and six billion do not fit in 32 bits, so they show that the
    // record keeps 64. Rows that expect "" cover names without a slot and names that differ only
    // in letter case.
    const std::vector<Case> cases = {
        {"ad.onShown", ad, "AdShown s/rewarded/native/3m"},
        {"ad.onClicked", ad, "AdClicked s/rewarded/native/3m"},
        {"ad.onRewarded", ad, "AdRewarded s/rewarded/native/3m"},
        {"ad.onClosed", ad, "AdClosed s/rewarded/native/3m"},
        {"ad.onFailed", ad, "AdFailed s/rewarded/native/3m"},
        {"ad.onLimit", ad, "AdLimit s/rewarded/native/3m"},
        {"remote.onFetch", R"({"activated":true})", R"(RemoteFetch {"activated":true})"},
        {"remote.onFail", err, "RemoteFail c/7/x"},
        {"pgs.onPlayer", player, "PgsPlayer p1/Ann"},
        {"pgs.onSignedIn", player, "PgsSignedIn p1/Ann"},
        {"pgs.onSignInFailed", err, "PgsSignInFailed c/7/x"},
        {"pgs.onSuccess", R"({"a":1})", R"(PgsSuccess {"a":1})"},
        {"pgs.onFail", err, "PgsFail c/7/x"},
        {"pad.onProgress",
         R"({"assetPackName":"pad_a","bytesDownloaded":5000000000,"totalBytes":6000000000})",
         "PadProgress pad_a/5000000000/6000000000"},
        {"pad.onComplete", R"({"assetPackName":"pad_a","localPath":"/x"})", "PadComplete pad_a//x"},
        {"pad.onFail", R"({"assetPackName":"pad_a","error":{"code":-2}})", "PadFail pad_a/-2"},
        {"pad.onCancelled", R"({"assetPackName":"pad_a"})", "PadCancelled pad_a"},
        {"attribution.onInfo", R"({"campaign_name":"vo_x","n":1})",
         R"(AttributionInfo {"campaign_name":"vo_x","n":1})"},
        {"attribution.onFail", err, "AttributionFail c/7/x"},
        {"inout.onResult", R"({"scene":"home"})", "InOutResult home"},
        {"install.onFail", err, "InstallFail c/7/x"},
        {"install.onGaid", R"({"gaid":"g","limitAdTracking":true})", "InstallGaid g/true"},
        // Not routed, or routed names in another letter case.
        {"consent.onSuccess", "{}", ""},
        {"consent.onFail", "{}", ""},
        {"network.onAvailable", "{}", ""},
        {"network.onLost", "{}", ""},
        {"install.onSuccess", "{}", ""},
        {"install.onReferrer", "{}", ""},
        {"Ad.onShown", ad, ""},
        {"AD.ONCLOSED", ad, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(Route(R"({"event":")" + c.event + R"(","payload":)" + c.payload + "}"), c.expected);
        // The same payload as JSON text in a string.
        EXPECT_EQ(Route(R"({"event":")" + c.event + R"(","payload":)" + ValueMap(c.payload).dump() + "}"),
                  c.expected);
    }
}

TEST_F(RouterTest, MissingOrUnfitPayloadsGiveEmptyRecords) {
    BindAll();
    // An event without a payload still reaches its slot: the handler gets a default record, here
    // four empty texts and code 0.
    EXPECT_EQ(Route(R"({"event":"ad.onClosed"})"), "AdClosed ///0");
    // Slots that take the payload as text get an empty object for a missing payload, a null and an
    // empty string alike, so handlers can parse what they receive.
    EXPECT_EQ(Route(R"({"event":"remote.onFetch"})"), "RemoteFetch {}");
    EXPECT_EQ(Route(R"({"event":"remote.onFetch","payload":null})"), "RemoteFetch {}");
    EXPECT_EQ(Route(R"({"event":"remote.onFetch","payload":""})"), "RemoteFetch {}");
    EXPECT_EQ(Route(R"({"event":"remote.onFail","payload":{}})"), "RemoteFail /0/");
    // A code that is not a number becomes 0 and does not stop the delivery.
    EXPECT_EQ(Route(R"({"event":"remote.onFail","payload":{"error":{"code":"x"}}})"), "RemoteFail /0/");
    // Capturing starts here because the cases above are not expected to log, while those below
    // are, each kind of payload under its own message.
    engine::LogCapture cap;
    EXPECT_EQ(Route(R"({"event":"ad.onShown","payload":[1,2]})"), "AdShown ///0");
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA] [LumioSdk] ParsePayload<LumioSdkAdPayload> failed: "));
    // The string arrives intact but its content is no valid JSON, so the second parse fails and
    // the slot still gets an empty record.
    EXPECT_EQ(Route(R"({"event":"ad.onShown","payload":"{broken"})"), "AdShown ///0");
    EXPECT_EQ(Route(R"({"event":"pgs.onFail","payload":"nope"})"), "PgsFail /0/");
    EXPECT_TRUE(cap.Contains("ParseError failed: "));
    // The text parses, but an array is not a map of attributes; the slot gets an empty map.
    EXPECT_EQ(Route(R"({"event":"attribution.onInfo","payload":"[1]"})"), "AttributionInfo {}");
    EXPECT_TRUE(cap.Contains("ParseAttributionInfo failed: "));
}

TEST_F(RouterTest, UnreadableEnvelopesAreLoggedAndDropped) {
    BindAll();
    struct Case {
        std::string text;
        bool logged;
    };
    // Broken text, arrays and bare numbers are logged as failed envelopes. A null and an object
    // without an event name are dropped silently.
    for (const Case& c :
         {Case{"not json", true}, Case{"[1,2]", true}, Case{"5", true},
          Case{R"({"event":"ad.onShown",)", true}, Case{"null", false}, Case{R"({"payload":{}})", false}}) {
        SCOPED_TRACE(c.text);
        // A new capture for each case, so that a line logged by one text cannot satisfy the next.
        engine::LogCapture cap;
        EXPECT_EQ(Route(c.text), "");
        EXPECT_EQ(cap.Contains("HandleNativeEvent parse envelope failed: "), c.logged);
    }
    // A slot without a handler: nothing happens.
    LumioSdkEventRouter empty;
    empty.HandleNativeEvent(R"({"event":"ad.onShown","payload":{}})");
}

// The kept tape path gives every slot what the JSON document path gives, for envelopes and
// payloads it reads itself and for those it hands to the document.
TEST_F(RouterTest, TheKeptPathAgreesWithTheDocumentPath) {
    BindAll();
    const std::string ad =
        R"({"scene":"s","requestedType":"rewarded","displayedType":"native","error":{"code":3}})";
    // Chosen to strain a hand-written reader: keys that repeat, differ in case or are escaped,
    // values of the wrong type, numbers at and past a limit (9223372036854775807 is the last
    // 64-bit signed value, 18446744073709551616 is one past the unsigned range, 1e400 is beyond a
    // double) and 80 nested arrays.
    const std::vector<std::string> payloads = {
        ad,
        R"({ "scene" : "s" , "requestedType":"interstitial" })",
        R"({"Scene":"ci","SCENE":"two","requestedType":"x"})",
        R"({"scene":"a","scene":"b"})",
        R"({"\u0073cene":"escaped key"})",
        R"({"scene":"\u540d\uD83D\uDE00\n\/"})",
        R"({"scene":5,"requestedType":true,"displayedType":null})",
        R"({"scene":-0,"requestedType":1.50,"displayedType":18446744073709551616})",
        R"({"error":{"code":"7","message":"m"}})",
        R"({"error":{"code":3.0}})",
        R"({"error":{"code":3000000000}})",
        R"({"error":{"code":"x"}})",
        R"({"error":{"code":-2147483648}})",
        R"({"error":null})",
        R"({"error":[1]})",
        R"({"assetPackName":"p","bytesDownloaded":"5000000000","totalBytes":9223372036854775807})",
        R"({"assetPackName":"p","bytesDownloaded":-1,"totalBytes":9223372036854775808})",
        R"({"assetPackName":"p","error":{"code":-2}})",
        R"({"assetPackName":"p","error":null})",
        R"({"gaid":"g","limitAdTracking":1})",
        R"({"gaid":"g","limitAdTracking":false})",
        R"({"playerId":"p","displayName":"名"})",
        R"({"activated":true,"config":{"a":1}})",
        R"([1,2])",
        "null",
        "5",
        R"("text")",
        R"({"a":1e400})",
        R"({"a":)" + std::string(80, '[') + std::string(80, ']') + "}",
        "{}",
    };
    // Here the envelope itself is unusual: a repeated event, a name that is not text, an escaped
    // key or name, text after the closing brace, or nothing at all.
    std::vector<std::string> envelopes = {
        R"({"event":"ad.onShown","event":"ad.onClosed","payload":{"scene":"last"}})",
        R"({"event":null,"payload":{}})",
        R"({"event":true,"payload":{}})",
        R"({"event":5,"payload":{}})",
        R"({"event":"ad.onShown","payload":""})",
        R"({"event":"remote.onFetch","payload":true})",
        R"({"event":"remote.onFetch","payload":-12})",
        R"({"event":"remote.onFetch","payload":1.0})",
        R"({"\u0065vent":"ad.onShown"})",
        R"({"event":"ad.onShown","payload":{}} x)",
        R"({"event":"ad.\u006fnShown","payload":{}})",
        "null",
        "[]",
        "",
    };
    // Each payload goes to each of these events, fitting or not, because a record fed with foreign
    // fields must also come out the same on both paths.
    for (const char* name :
         {"ad.onShown", "ad.onClosed", "remote.onFetch", "remote.onFail", "pgs.onPlayer", "pgs.onSuccess",
          "pad.onProgress", "pad.onFail", "attribution.onInfo", "install.onGaid", "inout.onResult"})
        for (const std::string& p : payloads) {
            envelopes.push_back(R"({"event":")" + std::string(name) + R"(","payload":)" + p + "}");
            // Puts the payload first and as a string, so the reader meets it before it knows which
            // event, and so which record, it belongs to.
            envelopes.push_back(R"({"payload":)" + ValueMap(p).dump() + R"(,"event":")" + name + R"("})");
        }
    for (const std::string& e : envelopes) {
        SCOPED_TRACE(e);
        seen.clear();
        r.HandleNativeEvent(e);
        // Copied because the second run records into the same list. No expected text is written
        // down: the document path is the reference, and what must hold is that both agree, also on
        // delivering nothing.
        const std::vector<std::string> kept = seen;
        seen.clear();
        r.HandleWithDocument(e);
        EXPECT_EQ(kept, seen);
    }
    // A message handled from inside a slot reads through the document; the outer one is intact.
    r.OnInOutResult = [this](const LumioSdkInOutPayload& p) {
        seen.push_back("outer " + p.scene);
        // Only the first message sends another one, which keeps the handler from calling itself
        // without end.
        if (p.scene == "first")
            r.HandleNativeEvent(R"({"event":"inout.onResult","payload":{"scene":"inner"}})");
        // Reads the record again after the nested call. The expected order is "first", then
        // "inner" twice, then "first"; a nested message that reused the outer record would make
        // the last line say "inner".
        seen.push_back("outer " + p.scene);
    };
    seen.clear();
    r.HandleNativeEvent(R"({"event":"inout.onResult","payload":{"scene":"first"}})");
    EXPECT_EQ(seen, (std::vector<std::string>{"outer first", "outer inner", "outer inner", "outer first"}));
}

TEST_F(RouterTest, TheBridgeDropsEmptyTextAndTextBeforeARouter) {
    BindAll();
    LumioSdkBridge bridge;
    bridge.OnNativeEvent(R"({"event":"ad.onShown","payload":{}})");
    bridge.Initialize(&r);
    bridge.OnNativeEvent("");
    // Covers both drops: the empty text, and the message sent before Initialize, which must not be
    // kept and delivered once a router is there.
    EXPECT_TRUE(seen.empty());
    bridge.OnNativeEvent(R"({"event":"ad.onShown","payload":{"scene":"a"}})");
    EXPECT_EQ(seen, std::vector<std::string>{"AdShown a///0"});
}

// ---------------------------------------------------------------- adapter helpers

TEST(LumioSdkHelpers, SceneParamsFromPlainNamesAndJson) {
    struct Case {
        const char* in;
        std::string scene, extra;
    };
    const std::string game = R"({"scene":"double_coins","lv_mode":"normal","lv_id":3})";
    // The rules behind the rows: text that is no readable, non-empty object is itself the scene
    // and leaves the extras at "{}"; an object goes on as written, with outer spaces removed;
    // ad_scene wins over scene unless it is null; of repeated keys the last counts; other values
    // turn into text, so true becomes "True" and an object its compact form.
    for (const Case& c :
         {Case{"skill", "skill", "{}"}, Case{"", "", "{}"}, Case{"  ", "  ", "{}"},
          Case{game.c_str(), "double_coins", game},
          Case{R"(  {"ad_scene":"a","scene":"b"} )", "a", R"({"ad_scene":"a","scene":"b"})"},
          Case{R"({"lv":1})", "", R"({"lv":1})"}, Case{"{}", "{}", "{}"}, Case{"{broken}", "{broken}", "{}"},
          Case{R"({"ad_scene":null,"scene":"b"})", "b", R"({"ad_scene":null,"scene":"b"})"},
          Case{R"({"scene":null})", "", R"({"scene":null})"},
          Case{R"({"scene":true})", "True", R"({"scene":true})"},
          Case{R"({"scene":"a\"b"})", "a\"b", R"({"scene":"a\"b"})"},
          Case{R"({"scene":"x","scene":"y"})", "y", R"({"scene":"x","scene":"y"})"},
          Case{R"({"scene":7})", "7", R"({"scene":7})"},
          Case{R"({"scene": {"a" : 1}})", R"({"a":1})", R"({"scene": {"a" : 1}})"},
          Case{"{\"scene\":\"\xff\"}", "{\"scene\":\"\xff\"}", "{}"}}) {
        SCOPED_TRACE(c.in);
        const std::string in = c.in;
        auto p = LumioSdk::ResolveAdSceneParams(&in);
        EXPECT_EQ(p.scene, c.scene);
        EXPECT_EQ(p.extraJson, c.extra);
        // Into kept parameters holding another call's: the same.
        LumioSdk::SceneParams kept{"a previous scene, longer", R"({"scene":"a previous scene, longer"})"};
        // The old scene is longer than each new one, so characters left over from it would show,
        // and the old extras must not survive where "{}" is expected.
        LumioSdk::ResolveAdSceneParams(&in, kept);
        EXPECT_EQ(kept.scene, c.scene);
        EXPECT_EQ(kept.extraJson, c.extra);
    }
    // A null pointer is a valid argument and acts like an empty name.
    auto n = LumioSdk::ResolveAdSceneParams(nullptr);
    EXPECT_EQ(n.scene, "");
    EXPECT_EQ(n.extraJson, "{}");
}

TEST(LumioSdkHelpers, PatchGeometryRoundsHalvesToEven) {
    LumioSdkJava::SetIsAndroidPlayer(false);
    engine::Screen::SetSize(1080, 2400);
    // At 16 by 9 a width of 1080 gives a height of 607.5, a tie that goes to the even 608. The top
    // is then 2400 - 608 = 1792, so the strip ends at the screen's lower edge.
    EXPECT_EQ(LumioSdk::BuildPatchExtraJson(PatchAdType::Bottom, 0, 0, 1, 0, "{}"),
              R"({"placement":{"x":0,"y":1792,"width":1080,"height":608}})");
    // The centred area is 864 wide, four fifths of 1080, and 486 high, which leaves (1080 - 864) /
    // 2 = 108 at the side and (2400 - 486) / 2 = 957 above. An existing placement is replaced and
    // other keys stay.
    EXPECT_EQ(
        LumioSdk::BuildPatchExtraJson(PatchAdType::Center, 0, 0, 0, 0, R"({"scene":"s","placement":1})"),
        R"({"scene":"s","placement":{"x":108,"y":957,"width":864,"height":486}})");
    // Custom values are fractions of the screen: 0.5 * 1080 = 540 and 0.25 * 2400 = 600. Sizes are
    // not clamped, so 2 gives twice the screen. Extras that cannot be parsed are dropped and only
    // the placement is sent.
    EXPECT_EQ(LumioSdk::BuildPatchExtraJson(PatchAdType::Custom, 0.5f, 0.25f, 2, 2, "not json"),
              R"({"placement":{"x":540,"y":600,"width":2160,"height":4800}})");
    // A tie goes to the even neighbour on both sides of zero, so 2.5 gives 2 while 3.5 gives 4.
    EXPECT_EQ(LumioSdk::RoundHalfEven(2.5f), 2);
    EXPECT_EQ(LumioSdk::RoundHalfEven(3.5f), 4);
    EXPECT_EQ(LumioSdk::RoundHalfEven(-2.5f), -2);
    // There is no fixture here to put this static setting back.
    LumioSdkJava::SetIsAndroidPlayer(true);
}

TEST(LumioSdkHelpers, AnalyticsParametersKeepNumbersAndTurnTheRestToText) {
    KVItems items;
    // A default value counts as the number 1 in the output.
    items.Add("score", KVValue{});
    items.Add("ok", true);
    items.Add("i", int32_t{3});
    // 2 to the power of 40, 1099511627776, is far past 32 bits and must come out with all its
    // digits.
    items.Add("l", int64_t{1} << 40);
    // Must print as 0.1. Widened to a double first, the float would show its inexact tail,
    // 0.10000000149011612.
    items.Add("f", 0.1f);
    items.Add("d", 2.5);
    items.Add("s", std::string("名"));
    EXPECT_EQ(ZJson::ToJson(LumioSdk::KvItemsToDictionary(&items)),
              R"({"score":1,"ok":"True","i":3,"l":1099511627776,"f":0.1,"d":2.5,"s":"名"})");
    EXPECT_EQ(ZJson::ToJson(LumioSdk::KvItemsToDictionary(nullptr)), "{}");
}

// The direct writer gives the document's text, or leaves a text that is not UTF-8 to it.
TEST(LumioSdkHelpers, AnalyticsParametersWrittenDirectlyAsTheDocumentWritesThem) {
    // The reference: builds the dictionary and serialises it, which the direct writer has to match
    // character for character.
    const auto viaDocument = [](const KVItems* items) {
        return ZJson::ToJson(LumioSdk::KvItemsToDictionary(items));
    };
    // Starts with old text to show that the writer replaces the content of its output and does not
    // append to it.
    std::string out = "left over";
    ASSERT_TRUE(LumioSdk::WriteAnalyticsParams(nullptr, out));
    EXPECT_EQ(out, "{}");
    const float inf = std::numeric_limits<float>::infinity();
    // Values where number or text formatting can differ: the integer limits, negative zero, the
    // smallest subnormals, sizes that call for an exponent, infinities and NaN, characters outside
    // ASCII, and quotes, backslashes and control characters that need escaping.
    const std::vector<KVValue> values = {KVValue{},
                                         true,
                                         false,
                                         int32_t{0},
                                         int32_t{-7},
                                         std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int64_t>::max(),
                                         std::numeric_limits<int64_t>::min(),
                                         0.f,
                                         -0.f,
                                         0.1f,
                                         1.f,
                                         3.4e38f,
                                         1e-45f,
                                         1e21f,
                                         -2.5f,
                                         inf,
                                         -inf,
                                         std::nanf(""),
                                         0.0,
                                         1.0,
                                         0.1,
                                         1e21,
                                         1e-300,
                                         5e-324,
                                         -123456.789,
                                         std::numeric_limits<double>::infinity(),
                                         std::string(),
                                         std::string("plain"),
                                         std::string("名字😀é"),
                                         std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f"),
                                         std::string("Level_Horizontal_3")};
    KVItems all;
    for (size_t i = 0; i < values.size(); ++i) {
        // Each value first stands alone, so a mismatch names its index. The set with all of them
        // then checks the separators and the order.
        KVItems one;
        one.Add("k", values[i]);
        ASSERT_TRUE(LumioSdk::WriteAnalyticsParams(&one, out)) << i;
        EXPECT_EQ(out, viaDocument(&one)) << i;
        all.Add("key" + std::to_string(i), values[i]);
    }
    ASSERT_TRUE(LumioSdk::WriteAnalyticsParams(&all, out));
    EXPECT_EQ(out, viaDocument(&all));
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {  // random bit patterns of both widths
        const uint64_t bits = (uint64_t{rng()} << 32) | rng();
        double d;
        float f;
        // Copying the bytes reinterprets the bits without converting the number: the double takes
        // all 64, the float the lower 32. Such patterns reach exponents that hand-picked values
        // would miss, and may also be NaN or infinity.
        std::memcpy(&d, &bits, sizeof d);
        const auto low = static_cast<uint32_t>(bits);
        std::memcpy(&f, &low, sizeof f);
        KVItems two;
        two.Add("d", d);
        two.Add("f", f);
        ASSERT_TRUE(LumioSdk::WriteAnalyticsParams(&two, out));
        ASSERT_EQ(out, viaDocument(&two)) << bits;
    }
    // Text that is not valid UTF-8 in different ways: a byte that cannot occur, an overlong form,
    // a surrogate, a code point past the last one and a sequence cut short.
    for (const char* bad : {"\xff", "a\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe4\xb8"}) {
        KVItems b;
        b.Add(std::string("k"), std::string(bad));
        EXPECT_FALSE(LumioSdk::WriteAnalyticsParams(&b, out)) << bad;
        // Keys are written as text too, so a bad key must be refused just like a bad value.
        KVItems key;
        key.Add(std::string(bad), int32_t{1});
        EXPECT_FALSE(LumioSdk::WriteAnalyticsParams(&key, out)) << bad;
    }
}

TEST(LumioSdkHelpers, RemoteConfigurationSnapshot) {
    // With a config entry only its content is the snapshot. Without one, an object that holds
    // plain settings is itself the snapshot.
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot(R"({"activated":true,"config":{"inter_delay":30}})"),
              R"({"inter_delay":30})");
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot(R"({"inter_delay":30})"), R"({"inter_delay":30})");
    // An activation flag alone carries no settings, so the result is empty and the flag is not
    // taken for a setting.
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot(R"({"activated":true})"), "");
    // A config given as a string is returned as its bare content, without quotes and without being
    // parsed.
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot(R"({"config":"a=1"})"), "a=1");
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot(""), "");
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot("{broken"), "");
    // Keys are matched ignoring case by the record, exactly by the map.
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot(R"({"Config":{"a":1}})"), R"({"a":1})");
    // "Activated" is not the exact key that the map looks for, so the object passes for plain
    // settings and comes back whole.
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot(R"({"Activated":true})"), R"({"Activated":true})");
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot(R"({"activated":"yes"})"), "");
    // The spaces survive, so this path returns the text it was given and does not write it anew.
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot(R"({ "x" : 1 })"), R"({ "x" : 1 })");
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot("[1]"), "");
    EXPECT_EQ(LumioSdk::ExtractRemoteConfigSnapshot("null"), "");
}

TEST(LumioSdkHelpers, CampaignAndPackNames) {
    const std::string organic = "Organic", store = "store_listing", vo = "VO_campaign", other = "x", empty;
    // Upper case is folded before the name is matched, and the longer names are recognised by a
    // part of them. Null, empty and unknown names all end as "other", so callers need no check of
    // their own.
    EXPECT_EQ(LumioSdk::NormalizeCampaignName(&organic), "organic");
    EXPECT_EQ(LumioSdk::NormalizeCampaignName(&store), "store");
    EXPECT_EQ(LumioSdk::NormalizeCampaignName(&vo), "video-only");
    EXPECT_EQ(LumioSdk::NormalizeCampaignName(&other), "other");
    EXPECT_EQ(LumioSdk::NormalizeCampaignName(&empty), "other");
    EXPECT_EQ(LumioSdk::NormalizeCampaignName(nullptr), "other");

    // Each name is put in lower case, loses its spaces and gets the prefix unless it has it
    // already: "Level Pack" becomes "pad_levelpack", while "PAD_extra" is not prefixed twice. The
    // closing semicolon stays.
    EXPECT_EQ(LumioSdk::ChangePackNames("Level Pack;PAD_extra;"), "pad_levelpack;pad_extra;");
    EXPECT_EQ(LumioSdk::ChangePackName("pad_pad_X"), "pad_x");
    // The way back trims and lowers the name first and then removes the prefix as often as it is
    // repeated.
    EXPECT_EQ(LumioSdk::ToGamePackName(" PAD_pad_levelpack "), "levelpack");
    EXPECT_EQ(AssetDeliveryData::ToGamePackName("PAD_x"), "PAD_x");  // the parser's own rule: lower case only

    // A value may itself be a list split by semicolons, while the fields are split by commas. Each
    // name in the list loses its prefix, a field that is not in the text stays empty, and rawData
    // keeps the input unchanged.
    const AssetDeliveryData d = AssetDeliveryData::Parse("{packName=pad_a;pad_b, bytesDownloaded=5}");
    EXPECT_EQ(d.packName, "a;b");
    EXPECT_EQ(d.bytesDownloaded, "5");
    EXPECT_EQ(d.totalBytesToDownload, "");
    EXPECT_EQ(d.rawData, "{packName=pad_a;pad_b, bytesDownloaded=5}");
    std::vector<std::string> each;
    // Gives one record per pack, each with the shared fields, so both carry the total 9. The blank
    // entry between the two names gives no call.
    AssetDeliveryData::ParseEach(
        "{packName=pad_a; ;pad_b, totalBytesToDownload=9}",
        [&](const AssetDeliveryData& one) { each.push_back(one.packName + one.totalBytesToDownload); });
    EXPECT_EQ(each, (std::vector<std::string>{"a9", "b9"}));
}

TEST(LumioSdkHelpers, AssetCopyTakesOnlyTheAssetsFolderAndSkipsMatchingFiles) {
    namespace fs = std::filesystem;
    // The process number keeps test runs that go on at the same time out of each other's folders.
    const fs::path tmp = fs::temp_directory_path() / ("korvane-pad-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    const fs::path from = tmp / "pack", to = tmp / "out";
    fs::create_directories(from / "assets" / "aa");
    // This name begins with "assets" too, so comparing paths as plain text would wrongly include
    // the folder.
    fs::create_directories(from / "assets-extra");
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the copy reads it.
    std::ofstream(from / "assets" / "aa" / "catalog.json") << "abc";
    std::ofstream(from / "assets" / "top.bin") << "xyz";
    std::ofstream(from / "assets-extra" / "escape.txt") << "must stay";
    std::ofstream(from / "beside.txt") << "must stay";
    LumioSdk::CopyFolderIfNoExistsOrMD5NoMatch(from.string(), to.string());
    EXPECT_TRUE(fs::exists(to / "aa" / "catalog.json"));
    EXPECT_TRUE(fs::exists(to / "top.bin"));
    // Where the neighbour folder would land if paths were cut as text: "assets-extra" without
    // "assets" leaves "-extra", and that joined to "out" gives "out-extra".
    EXPECT_FALSE(fs::exists(tmp / "out-extra"));
    EXPECT_FALSE(fs::exists(to / "beside.txt"));
    EXPECT_TRUE(LumioSdk::PadFileIsMatch((from / "assets" / "top.bin").string(), (to / "top.bin").string()));
    // Same length, other content: copied again.
    std::ofstream(to / "top.bin") << "xyQ";
    // Both files are three bytes long, so the size cannot tell them apart and the content has to
    // be compared.
    EXPECT_FALSE(LumioSdk::PadFileIsMatch((from / "assets" / "top.bin").string(), (to / "top.bin").string()));
    LumioSdk::CopyFolderIfNoExistsOrMD5NoMatch(from.string(), to.string());
    std::ifstream in(to / "top.bin");
    std::string back;
    in >> back;
    EXPECT_EQ(back, "xyz");
    // A pack without a folder on disk is no error; the call returns without throwing.
    EXPECT_NO_THROW(LumioSdk::CopyFolderIfNoExistsOrMD5NoMatch((tmp / "missing").string(), to.string()));
    fs::remove_all(tmp);
}

}  // namespace
