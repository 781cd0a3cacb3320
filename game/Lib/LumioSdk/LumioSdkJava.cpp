/*
 * Turns each wrapper call into one JNI call on the Java entry class. A wrapper replaces null texts
 * and passes a method name with typed arguments to CallStatic, CallStaticReturn or CallStaticText,
 * which all end in Invoke. Invoke gets the class from Helper and the method id from g_methods,
 * converts the arguments, calls, and hands back any Java exception as text for the caller to log.
 * The first successful Helper call fills g_methods from kWrapperMethods, so that table and the
 * wrappers must agree on argument and result types.
 */
#include "game/Lib/LumioSdk/LumioSdkJava.h"

#include <atomic>
#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/jni/Jvm.h"

namespace Zandro {

namespace {
using engine::jni::Jvm;

// Checked by the calls that return a value, not by CallStatic: void methods still go to Java when
// this is false.
std::atomic<bool> g_isAndroidPlayer{true};
std::mutex g_mutex;
// Not covered by g_mutex; it relies on the main-thread rule of the class. Once set it is not
// replaced here, and the cached method ids belong to this class.
jclass g_helper = nullptr;
// Keyed by name and signature run together, such as "submitScore(Ljava/lang/String;J)V", so
// overloads of one name get separate entries. Guarded by g_mutex.
std::map<std::string, jmethodID> g_methods;
// Raised before the VM is asked, so a lookup that fails counts too, and counts again on the next
// call because failures are not cached.
std::atomic<size_t> g_lookupsOnCall{0};

// Every wrapper's method (name, then signature as the call builds it), looked up when the entry
// class is found: the VM allocates a method id the first time one is asked for, and a call in
// play then asks for none.
constexpr const char* kS = "Ljava/lang/String;";
// One row of the table below. A result of "S" is expanded to the String type; any other result is
// copied into the signature as it stands.
struct WrapperMethod {
    const char* name;
    const char* args;  // 'S' a String, 'I' an int, 'J' a long
    const char* result;
};
// Each row must give the key that the wrapper's own call builds. A row with a wrong type is not
// fatal: its key is never matched, and the call looks the method up by itself and raises the
// lookup count.
constexpr WrapperMethod kWrapperMethods[] = {
    {"setCallbackTarget", "SS", "V"},
    {"notifyGameReady", "", "V"},
    {"requestGaid", "", "V"},
    {"showBanner", "S", "V"},
    {"hideBanner", "", "V"},
    {"isAdReady", "S", "Z"},
    {"isCanShow", "S", "Z"},
    {"showInterstitial", "SS", "V"},
    {"showRewarded", "SS", "V"},
    {"showNativeAd", "SS", "V"},
    {"hideNativeAd", "", "V"},
    {"showNativePatchAd", "SS", "V"},
    {"hideNativePatchAd", "", "V"},
    {"getDisplayMetrics", "", "S"},
    {"reportEvent", "SS", "V"},
    {"setUserProperty", "SS", "V"},
    {"fetchRemoteConfig", "", "V"},
    {"getAllRemoteConfig", "", "S"},
    {"getRemoteConfig", "SS", "S"},
    {"requestAttributionInfo", "", "V"},
    {"showPrivacyOptions", "", "V"},
    {"isPrivacyOptionsRequired", "", "Z"},
    {"getCurrentPlayer", "", "V"},
    {"isPlayGamesSignedIn", "", "Z"},
    {"getPlayGamesSignInState", "", "S"},
    {"getPlayGamesSignInInfo", "", "S"},
    {"showAchievementsUI", "", "V"},
    {"submitScore", "SJ", "V"},
    {"fetchAssetPack", "S", "V"},
    {"getAssetPackPath", "S", "S"},
    {"getAssetPackStatus", "S", "I"},
    {"cancelAssetPack", "S", "V"},
    {"getDeviceInfo", "", "S"},
    {"isInternetAvailable", "", "Z"},
    {"triggerHapticPreset", "S", "V"},
    {"vibrateHapticCustom", "II", "V"},
    {"requestInAppReview", "", "V"},
    {"openPlayStore", "S", "V"},
};

// Builds each key in the same form as Invoke does, with the name first and AppendSignature's text
// after it; a change to one side has to be made on the other, or the prepared ids are missed.
void PrepareMethods(JNIEnv* env, jclass cls) {
    std::string key;
    for (const WrapperMethod& m : kWrapperMethods) {
        key.assign(m.name);
        // Name and signature share one buffer, and the signature starts here: for "isAdReady" at
        // offset 9. It runs to the end of the string, so c_str() + sigAt is already terminated.
        const size_t sigAt = key.size();
        key += '(';
        for (const char* a = m.args; *a; ++a) {
            if (*a == 'S')
                key += kS;
            else
                key += *a;
        }
        key += ')';
        if (*m.result == 'S')
            key += kS;
        else
            key += m.result;
        // The name comes from the table and not from key, where it has no terminator of its own. A
        // failed lookup leaves a Java exception pending, which has to be cleared before the next
        // row asks the VM again.
        jmethodID id = env->GetStaticMethodID(cls, m.name, key.c_str() + sigAt);
        // A method the entry class lacks fails on its call, as before.
        if (engine::jni::TakeException(env) || !id) continue;
        // Held for the insert only, so the VM is not asked while the mutex is locked.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_methods.emplace(key, id);
    }
}

// Replaces only a null text. An empty one passes through, so ShowBanner with "" sends "" and not
// "bottom". The result is a view, so the replacement must outlive the call; the wrappers pass
// literals or the caller's text.
std::string_view Or(const LumioSdkJava::Text& t, const char* replacement) {
    return t ? *t : std::string_view(replacement);
}

void LogFailure(std::string_view method, const std::string& message) {
    engine::Log::Error("[LumioSdkJava] " + std::string(method) + " failed: " + message);
}

// The order matters: Invoke uses the value as an index into its list of result signatures.
enum class Result { Void, Bool, Int, Text };

void AppendSignature(std::string& sig, LumioSdkJava::Args args, const char* result) {
    sig += '(';
    for (const LumioSdkJava::Arg& a : args) {
        if (std::holds_alternative<std::string_view>(a))
            sig += "Ljava/lang/String;";
        else if (std::holds_alternative<int32_t>(a))
            sig += 'I';
        else
            sig += 'J';
    }
    sig += ')';
    sig += result;
}

// One call of a static method; on success `out` holds the result. Returns the failure text.
std::optional<std::string> Invoke(std::string_view method, LumioSdkJava::Args args, Result kind, jvalue& out,
                                  std::string* text) {
    JNIEnv* env = Jvm::Env();
    if (!env) return std::string("no Java VM");
    jclass cls = LumioSdkJava::Helper();
    if (!cls) return std::string("java.lang.ClassNotFoundException: ") + LumioSdkJava::JavaClass;
    static const char* results[] = {"V", "Z", "I", "Ljava/lang/String;"};
    // The method's name and signature, and the argument values, in lists kept per thread.
    thread_local std::string key, name;
    // Both strings keep their capacity between calls on a thread, so a repeated call builds its
    // key without allocating.
    key.assign(method);
    const size_t sigAt = key.size();
    AppendSignature(key, args, results[static_cast<int>(kind)]);
    // Points into key, which must stay unchanged until the lookup below is done.
    const char* sig = key.c_str() + sigAt;
    jmethodID id = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_methods.find(key);
        if (it != g_methods.end()) id = it->second;
    }
    // Reached for methods outside the table and for those the table could not find. Only a found
    // id is stored, so a missing method is asked for again on each call.
    if (!id) {
        g_lookupsOnCall.fetch_add(1);
        // JNI needs a terminated name; a string_view does not promise one, and in key the
        // signature follows directly.
        name.assign(method);
        id = env->GetStaticMethodID(cls, name.c_str(), sig);
        if (auto e = engine::jni::TakeException(env)) return e;
        if (!id) return std::string("java.lang.NoSuchMethodError: ") + key;
        std::lock_guard<std::mutex> lock(g_mutex);
        g_methods[key] = id;
    }
    // Leaves room for one string reference per argument and four more, the returned string among
    // them.
    engine::jni::LocalFrame frame(env, static_cast<int>(args.size()) + 4);
    thread_local std::vector<jvalue> values;
    values.assign(args.size(), jvalue{});
    size_t i = 0;
    // Fills the slots in signature order: for submitScore the id goes to values[0].l and the score
    // to values[1].j. The last branch can only be int64_t, the one type left in the variant.
    for (const LumioSdkJava::Arg& a : args) {
        if (auto* s = std::get_if<std::string_view>(&a))
            values[i].l = engine::jni::NewString(env, *s);
        else if (auto* n = std::get_if<int32_t>(&a))
            values[i].i = *n;
        else
            values[i].j = std::get<int64_t>(a);
        ++i;
    }
    const jvalue* argv = values.empty() ? nullptr : values.data();
    // The JNI function has to match the method's return type. If Java throws, the value in out
    // means nothing, so callers look at the returned error first.
    switch (kind) {
        case Result::Void:
            env->CallStaticVoidMethodA(cls, id, argv);
            break;
        case Result::Bool:
            out.z = env->CallStaticBooleanMethodA(cls, id, argv);
            break;
        case Result::Int:
            out.i = env->CallStaticIntMethodA(cls, id, argv);
            break;
        case Result::Text: {
            auto s = static_cast<jstring>(env->CallStaticObjectMethodA(cls, id, argv));
            // With an exception pending the string must not be read; out.l then stays null and the
            // exception is returned below.
            if (!env->ExceptionCheck()) {
                out.l = s;
                // The characters are copied out here because the caller uses out.l only to tell a
                // null String from an empty one.
                if (s) *text = engine::jni::ToUtf8(env, s);
            }
            break;
        }
    }
    return engine::jni::TakeException(env);
}
}  // namespace

// A failed search is not remembered, so each later call tries again until the class is found. The
// method ids are prepared once, right after the first success.
jclass LumioSdkJava::Helper() {
    if (g_helper) return g_helper;
    JNIEnv* env = Jvm::Env();
    if (!env) return nullptr;
    g_helper = engine::jni::FindClassGlobal(env, JavaClass);
    if (g_helper) PrepareMethods(env, g_helper);
    return g_helper;
}

size_t LumioSdkJava::MethodLookupsOnCall() {
    return g_lookupsOnCall.load();
}

bool LumioSdkJava::IsAndroidPlayer() {
    return g_isAndroidPlayer.load();
}
void LumioSdkJava::SetIsAndroidPlayer(bool value) {
    g_isAndroidPlayer = value;
}

// Passes no text target, which is fine because only Result::Text writes to it.
bool LumioSdkJava::CallStatic(std::string_view method, Args args) {
    jvalue out{};
    if (auto e = Invoke(method, args, Result::Void, out, nullptr)) {
        LogFailure(method, *e);
        return false;
    }
    return true;
}

template <>
bool LumioSdkJava::CallStaticReturn<bool>(std::string_view method, Args args) {
    if (!IsAndroidPlayer()) return false;
    jvalue out{};
    if (auto e = Invoke(method, args, Result::Bool, out, nullptr)) {
        LogFailure(method, *e);
        return false;
    }
    return out.z == JNI_TRUE;
}

template <>
int32_t LumioSdkJava::CallStaticReturn<int32_t>(std::string_view method, Args args) {
    if (!IsAndroidPlayer()) return 0;
    jvalue out{};
    if (auto e = Invoke(method, args, Result::Int, out, nullptr)) {
        LogFailure(method, *e);
        return 0;
    }
    return out.i;
}

// Gives nullopt for a switched-off player, a failed call and a null from Java alike; an empty Java
// String stays an empty text.
std::optional<std::string> LumioSdkJava::CallStaticText(std::string_view method, Args args) {
    if (!IsAndroidPlayer()) return std::nullopt;
    jvalue out{};
    std::string text;
    if (auto e = Invoke(method, args, Result::Text, out, &text)) {
        LogFailure(method, *e);
        return std::nullopt;
    }
    if (!out.l) return std::nullopt;
    return text;
}

// Folds null and failure into "". Callers that must tell them apart use CallStaticText, as
// GetRemoteConfig does.
template <>
std::string LumioSdkJava::CallStaticReturn<std::string>(std::string_view method, Args args) {
    return CallStaticText(method, args).value_or(std::string());
}

void LumioSdkJava::SetCallbackTarget(const Text& objectName, const Text& methodName) {
    // Passed unchanged: a null reaches Java as the text "" (C++ has no null String here).
    CallStatic("setCallbackTarget", {objectName.value_or(""), methodName.value_or("")});
}
void LumioSdkJava::NotifyGameReady() {
    CallStatic("notifyGameReady");
}
void LumioSdkJava::RequestGaid() {
    CallStatic("requestGaid");
}
void LumioSdkJava::ShowBanner(const Text& position) {
    CallStatic("showBanner", {Or(position, "bottom")});
}
void LumioSdkJava::HideBanner() {
    CallStatic("hideBanner");
}
// False means not ready, but also a failed call or a switched-off player.
bool LumioSdkJava::IsAdReady(const Text& type) {
    return CallStaticReturn<bool>("isAdReady", {Or(type, "")});
}
bool LumioSdkJava::IsCanShow(const Text& type) {
    return CallStaticReturn<bool>("isCanShow", {Or(type, "")});
}
// True means the Java method returned without an exception, not that an ad appeared.
bool LumioSdkJava::ShowInterstitial(const Text& scene, const Text& extraJson) {
    return CallStatic("showInterstitial", {Or(scene, ""), Or(extraJson, "{}")});
}
bool LumioSdkJava::ShowRewarded(const Text& scene, const Text& extraJson) {
    return CallStatic("showRewarded", {Or(scene, ""), Or(extraJson, "{}")});
}
bool LumioSdkJava::ShowNativeAd(const Text& scene, const Text& extraJson) {
    return CallStatic("showNativeAd", {Or(scene, ""), Or(extraJson, "{}")});
}
void LumioSdkJava::HideNativeAd() {
    CallStatic("hideNativeAd");
}
void LumioSdkJava::ShowNativePatchAd(const Text& scene, const Text& extraJson) {
    CallStatic("showNativePatchAd", {Or(scene, ""), Or(extraJson, "{}")});
}
void LumioSdkJava::HideNativePatchAd() {
    CallStatic("hideNativePatchAd");
}
std::string LumioSdkJava::GetDisplayMetrics() {
    return CallStaticReturn<std::string>("getDisplayMetrics");
}
void LumioSdkJava::ReportEvent(const Text& name, const Text& paramsJson) {
    CallStatic("reportEvent", {Or(name, ""), Or(paramsJson, "{}")});
}
void LumioSdkJava::SetUserProperty(const Text& key, const Text& value) {
    CallStatic("setUserProperty", {Or(key, ""), Or(value, "")});
}
void LumioSdkJava::FetchRemoteConfig() {
    CallStatic("fetchRemoteConfig");
}
std::string LumioSdkJava::GetAllRemoteConfig() {
    return CallStaticReturn<std::string>("getAllRemoteConfig");
}
// Goes through CallStaticText so that an empty value from Java is kept, while null, failure or a
// switched-off player gives the caller's default.
std::string LumioSdkJava::GetRemoteConfig(const Text& key, const Text& def) {
    auto r = CallStaticText("getRemoteConfig", {Or(key, ""), Or(def, "")});
    return r ? *r : std::string(Or(def, ""));
}
void LumioSdkJava::RequestAttributionInfo() {
    CallStatic("requestAttributionInfo");
}
void LumioSdkJava::ShowPrivacyOptions() {
    CallStatic("showPrivacyOptions");
}
bool LumioSdkJava::IsPrivacyOptionsRequired() {
    return CallStaticReturn<bool>("isPrivacyOptionsRequired");
}
void LumioSdkJava::GetCurrentPlayer() {
    CallStatic("getCurrentPlayer");
}
bool LumioSdkJava::IsPlayGamesSignedIn() {
    return CallStaticReturn<bool>("isPlayGamesSignedIn");
}
std::string LumioSdkJava::GetPlayGamesSignInState() {
    return CallStaticReturn<std::string>("getPlayGamesSignInState");
}
std::string LumioSdkJava::GetPlayGamesSignInInfo() {
    return CallStaticReturn<std::string>("getPlayGamesSignInInfo");
}
void LumioSdkJava::ShowAchievementsUi() {
    CallStatic("showAchievementsUI");
}
// The score must stay int64_t to match the "SJ" row.
void LumioSdkJava::SubmitScore(const Text& leaderboardId, int64_t score) {
    CallStatic("submitScore", {Or(leaderboardId, ""), score});
}
void LumioSdkJava::FetchAssetPack(const Text& assetPackName) {
    CallStatic("fetchAssetPack", {Or(assetPackName, "")});
}
std::string LumioSdkJava::GetAssetPackPath(const Text& assetPackName) {
    return CallStaticReturn<std::string>("getAssetPackPath", {Or(assetPackName, "")});
}
// A failed call also gives 0, so 0 alone does not prove that Java answered.
int32_t LumioSdkJava::GetAssetPackStatus(const Text& assetPackName) {
    return CallStaticReturn<int32_t>("getAssetPackStatus", {Or(assetPackName, "")});
}
void LumioSdkJava::CancelAssetPack(const Text& assetPackName) {
    CallStatic("cancelAssetPack", {Or(assetPackName, "")});
}
std::string LumioSdkJava::GetDeviceInfo() {
    return CallStaticReturn<std::string>("getDeviceInfo");
}
bool LumioSdkJava::IsInternetAvailable() {
    return CallStaticReturn<bool>("isInternetAvailable");
}
void LumioSdkJava::TriggerHapticPreset(const Text& type) {
    CallStatic("triggerHapticPreset", {Or(type, "")});
}
void LumioSdkJava::VibrateHapticCustom(int32_t durationMs, int32_t amplitude) {
    CallStatic("vibrateHapticCustom", {durationMs, amplitude});
}
void LumioSdkJava::RequestInAppReview() {
    CallStatic("requestInAppReview");
}
void LumioSdkJava::OpenPlayStore(const Text& packageName) {
    CallStatic("openPlayStore", {Or(packageName, "")});
}

}  // namespace Zandro
