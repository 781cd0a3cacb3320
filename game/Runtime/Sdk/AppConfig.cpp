/*
 * Answers the game's questions about its build: channel, version, per-platform ids and switches,
 * and access tokens. Ordinary settings come from one AppConfigAsset loaded through the resource
 * system, with a default-built asset standing in when loading fails. The channel can also be set
 * by code or by an environment variable, both of which outrank the asset. Tokens and keys bypass
 * the asset and are read from the environment on each call. The registrations at the end describe
 * the enums and the asset's fields to the type registry.
 */
#include "game/Runtime/Sdk/AppConfig.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Resources.h"

namespace Zandro {

namespace {
// Empty means no override. While it holds a value, CHANNEL looks at neither the environment nor
// the asset.
std::optional<AppChannel> g_channelOverride;

// A secret setting: from the environment only, never logged.
std::string Secret(const char* field) {
    // The field name gets a fixed prefix, so WX_GE_ACCESS_TOKEN is looked up as
    // KORVANE_WX_GE_ACCESS_TOKEN.
    const std::string var = std::string("KORVANE_") + field;
    const char* v = std::getenv(var.c_str());
    // Copied into a string because the buffer getenv returns can change when the environment does.
    // An unset variable and an empty one look the same to the caller.
    return v ? std::string(v) : std::string();
}
}  // namespace

const char* ChannelMemberName(AppChannel c) {
    // Indexed by the enum's numeric value, so the order must follow the AppChannel values:
    // LumioSdk sits at index 29. A new channel also needs the bound of 32 raised here and in
    // ParseChannel.
    static const char* names[] = {
        "Unknown",   "Channel1",  "Channel2",  "Channel3",  "Channel4",  "Channel5",  "Channel6",
        "Channel7",  "Channel8",  "Channel9",  "Channel10", "Channel11", "Channel12", "Channel13",
        "Channel14", "Channel15", "Channel16", "Channel17", "Channel18", "Channel19", "Channel20",
        "Channel21", "Channel22", "Channel23", "Channel24", "Channel25", "Channel26", "Channel27",
        "Channel28", "LumioSdk",  "Channel30", "Channel31"};
    const int i = static_cast<int>(c);
    return i >= 0 && i < 32 ? names[i] : "Unknown";
}

// Inverse of ChannelMemberName, found by trying each value in turn. The match is exact and
// case-sensitive: "LumioSdk" gives channel 29, "lumiosdk" gives nullopt. The text "Unknown" is a
// real match for value 0, not a failure.
std::optional<AppChannel> ParseChannel(const std::string& name) {
    for (int i = 0; i < 32; ++i)
        if (name == ChannelMemberName(static_cast<AppChannel>(i))) return static_cast<AppChannel>(i);
    return std::nullopt;
}

const char* BuildTypeName(BuildType t) {
    switch (t) {
        case BuildType::Base:
            return "Base";
        case BuildType::Alpha:
            return "Alpha";
        case BuildType::Beta:
            return "Beta";
        case BuildType::RC:
            return "RC";
        case BuildType::Release:
            return "Release";
    }
    // Reached only by a value outside the enumerators, which is then reported as a release build.
    return "Release";
}

// Asks the resource system on every call, so a load that succeeds later replaces the defaults for
// callers from then on. The result is never null.
std::shared_ptr<AppConfigAsset> AppConfigAsset::Instance() {
    std::string error;
    if (auto a = engine::Resources::LoadConfig<AppConfigAsset>(kResourcePath, &error)) return a;
    // The initialiser runs only on the first failed load, so the error is logged once, with that
    // first reason. Later failures share the same default object.
    static std::shared_ptr<AppConfigAsset> fallback = [&] {
        engine::Log::Error("[AppConfig] build configuration missing, defaults used: " + error);
        return std::make_shared<AppConfigAsset>();
    }();
    return fallback;
}

void AppConfig::SetChannelOverride(std::optional<AppChannel> channel) {
    g_channelOverride = channel;
}

// The first source that answers wins: the override, then KORVANE_CHANNEL, then the asset. A
// variable whose text is no known channel name is ignored and the asset decides, while "Unknown"
// is accepted and stops the search.
AppChannel AppConfig::CHANNEL() {
    if (g_channelOverride) return *g_channelOverride;
    if (const char* env = std::getenv("KORVANE_CHANNEL"))
        if (auto c = ParseChannel(env)) return *c;
    return AppConfigAsset::Instance()->CHANNEL;
}

// Defines one accessor per setting; the name must be both a method of AppConfig and a member of
// the asset. For example, (bool, WX_GE_IS_ON) makes AppConfig::WX_GE_IS_ON(), which reads the
// member of that name. The value is returned as a copy, so it stays valid after the temporary
// shared_ptr from Instance is released.
#define KORVANE_APPCONFIG_FIELD(Type, Name)      \
    Type AppConfig::Name() {                     \
        return AppConfigAsset::Instance()->Name; \
    }
KORVANE_APPCONFIG_FIELD(std::string, VERSION)
KORVANE_APPCONFIG_FIELD(BuildType, BUILD_TYPE)
KORVANE_APPCONFIG_FIELD(std::string, BUILD_DATE_TIME)
KORVANE_APPCONFIG_FIELD(int32_t, BYTE_DANCE_ANDROID_CHANNEL_ID)
KORVANE_APPCONFIG_FIELD(int32_t, DOUYIN_ZSDK_CHANNEL_ID)
KORVANE_APPCONFIG_FIELD(int32_t, KUAISHOU_ZSDK_CHANNEL_ID)
KORVANE_APPCONFIG_FIELD(std::string, KUAISHOU_APP_ID)
KORVANE_APPCONFIG_FIELD(bool, KUAISHOU_GE_IS_ON)
KORVANE_APPCONFIG_FIELD(int32_t, KUAISHOU_GE_VERSION)
KORVANE_APPCONFIG_FIELD(bool, BYTE_DANCE_GE_IS_ON)
KORVANE_APPCONFIG_FIELD(int32_t, BYTE_DANCE_GE_VERSION)
KORVANE_APPCONFIG_FIELD(int32_t, HUAWEI_ZSDK_CHANNEL_ID)
KORVANE_APPCONFIG_FIELD(std::string, HUAWEI_ZSDK_VERSION_NAME)
KORVANE_APPCONFIG_FIELD(std::string, HUAWEI_APP_ID)
KORVANE_APPCONFIG_FIELD(int32_t, HUAWEI_KUAIGAME_GE_VERSION)
KORVANE_APPCONFIG_FIELD(bool, HUAWEI_KUAIGAME_GE_IS_ON)
KORVANE_APPCONFIG_FIELD(int32_t, WX_ZSDK_CHANNEL_ID)
KORVANE_APPCONFIG_FIELD(int32_t, VIVO_ZSDK_CHANNEL_ID)
KORVANE_APPCONFIG_FIELD(int32_t, OPPO_ZSDK_CHANNEL_ID)
KORVANE_APPCONFIG_FIELD(int32_t, BILIBILI_ZSDK_CHANNEL_ID)
KORVANE_APPCONFIG_FIELD(int32_t, HONOR_ZSDK_CHANNEL_ID)
KORVANE_APPCONFIG_FIELD(std::string, HONOR_ZSDK_VERSION_NAME)
KORVANE_APPCONFIG_FIELD(std::string, HONOR_PRIVACY_COMPANY)
KORVANE_APPCONFIG_FIELD(int32_t, TIKTOK_ZSDK_CHANNEL_ID)
KORVANE_APPCONFIG_FIELD(int32_t, BILIBILI_GE_VERSION)
KORVANE_APPCONFIG_FIELD(bool, BILIBILI_GE_IS_ON)
KORVANE_APPCONFIG_FIELD(int32_t, WX_GE_VERSION)
KORVANE_APPCONFIG_FIELD(bool, WX_GE_IS_ON)
KORVANE_APPCONFIG_FIELD(bool, WX_EAS_IS_ON)
#undef KORVANE_APPCONFIG_FIELD

std::string AppConfig::KUAISHOU_GE_ACCESS_TOKEN() {
    // This and the accessors after it have no asset member behind them, so a missing variable
    // yields an empty string, not a built-in default.
    return Secret("KUAISHOU_GE_ACCESS_TOKEN");
}
std::string AppConfig::BYTE_DANCE_GE_ACCESS_TOKEN() {
    return Secret("BYTE_DANCE_GE_ACCESS_TOKEN");
}
std::string AppConfig::BYTE_DANCE_GE_AES_KEY() {
    return Secret("BYTE_DANCE_GE_AES_KEY");
}
std::string AppConfig::HUAWEI_KUAIGAME_GE_ACCESS_TOKEN() {
    return Secret("HUAWEI_KUAIGAME_GE_ACCESS_TOKEN");
}
std::string AppConfig::BILIBILI_GE_ACCESS_TOKEN() {
    return Secret("BILIBILI_GE_ACCESS_TOKEN");
}
std::string AppConfig::WX_GE_ACCESS_TOKEN() {
    return Secret("WX_GE_ACCESS_TOKEN");
}

}  // namespace Zandro

REGISTER_ENUM(Zandro::AppChannel, {"Unknown", Zandro::AppChannel::Unknown},
              {"LumioSdk", Zandro::AppChannel::LumioSdk}, {"Channel1", Zandro::AppChannel::Channel1});
// These names are spelled as in BuildTypeName, so a renamed build type has to change in both
// places.
REGISTER_ENUM(Zandro::BuildType, {"Base", Zandro::BuildType::Base}, {"Alpha", Zandro::BuildType::Alpha},
              {"Beta", Zandro::BuildType::Beta}, {"RC", Zandro::BuildType::RC},
              {"Release", Zandro::BuildType::Release});

// Pairs each asset member with its text name. A setting added to the asset needs a line here as
// well as an accessor above. The access tokens and the AES key have no entry, since Secret
// supplies them.
REGISTER_RECORD(Zandro::AppConfigAsset) {
    using A = Zandro::AppConfigAsset;
    t.Field("CHANNEL", &A::CHANNEL);
    t.Field("VERSION", &A::VERSION);
    t.Field("BUILD_TYPE", &A::BUILD_TYPE);
    t.Field("BUILD_DATE_TIME", &A::BUILD_DATE_TIME);
    t.Field("BYTE_DANCE_ANDROID_CHANNEL_ID", &A::BYTE_DANCE_ANDROID_CHANNEL_ID);
    t.Field("DOUYIN_ZSDK_CHANNEL_ID", &A::DOUYIN_ZSDK_CHANNEL_ID);
    t.Field("KUAISHOU_ZSDK_CHANNEL_ID", &A::KUAISHOU_ZSDK_CHANNEL_ID);
    t.Field("KUAISHOU_APP_ID", &A::KUAISHOU_APP_ID);
    t.Field("KUAISHOU_GE_IS_ON", &A::KUAISHOU_GE_IS_ON);
    t.Field("KUAISHOU_GE_VERSION", &A::KUAISHOU_GE_VERSION);
    t.Field("BYTE_DANCE_GE_IS_ON", &A::BYTE_DANCE_GE_IS_ON);
    t.Field("BYTE_DANCE_GE_VERSION", &A::BYTE_DANCE_GE_VERSION);
    t.Field("HUAWEI_ZSDK_CHANNEL_ID", &A::HUAWEI_ZSDK_CHANNEL_ID);
    t.Field("HUAWEI_ZSDK_VERSION_NAME", &A::HUAWEI_ZSDK_VERSION_NAME);
    t.Field("HUAWEI_APP_ID", &A::HUAWEI_APP_ID);
    t.Field("HUAWEI_KUAIGAME_GE_VERSION", &A::HUAWEI_KUAIGAME_GE_VERSION);
    t.Field("HUAWEI_KUAIGAME_GE_IS_ON", &A::HUAWEI_KUAIGAME_GE_IS_ON);
    t.Field("WX_ZSDK_CHANNEL_ID", &A::WX_ZSDK_CHANNEL_ID);
    t.Field("VIVO_ZSDK_CHANNEL_ID", &A::VIVO_ZSDK_CHANNEL_ID);
    t.Field("OPPO_ZSDK_CHANNEL_ID", &A::OPPO_ZSDK_CHANNEL_ID);
    t.Field("BILIBILI_ZSDK_CHANNEL_ID", &A::BILIBILI_ZSDK_CHANNEL_ID);
    t.Field("HONOR_ZSDK_CHANNEL_ID", &A::HONOR_ZSDK_CHANNEL_ID);
    t.Field("HONOR_ZSDK_VERSION_NAME", &A::HONOR_ZSDK_VERSION_NAME);
    t.Field("HONOR_PRIVACY_COMPANY", &A::HONOR_PRIVACY_COMPANY);
    t.Field("TIKTOK_ZSDK_CHANNEL_ID", &A::TIKTOK_ZSDK_CHANNEL_ID);
    t.Field("BILIBILI_GE_VERSION", &A::BILIBILI_GE_VERSION);
    t.Field("BILIBILI_GE_IS_ON", &A::BILIBILI_GE_IS_ON);
    t.Field("WX_GE_VERSION", &A::WX_GE_VERSION);
    t.Field("WX_GE_IS_ON", &A::WX_GE_IS_ON);
    t.Field("WX_EAS_IS_ON", &A::WX_EAS_IS_ON);
}
REGISTER_CONFIG(Zandro::AppConfigAsset);
