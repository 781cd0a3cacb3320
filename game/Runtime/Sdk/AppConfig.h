#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Asset.h"

namespace Zandro {

// The build's channel (0..31). Only Unknown and LumioSdk are this program's.
enum class AppChannel : int32_t {
    Unknown = 0,
    Channel1,
    Channel2,
    Channel3,
    Channel4,
    Channel5,
    Channel6,
    Channel7,
    Channel8,
    Channel9,
    Channel10,
    Channel11,
    Channel12,
    Channel13,
    Channel14,
    Channel15,
    Channel16,
    Channel17,
    Channel18,
    Channel19,
    Channel20,
    Channel21,
    Channel22,
    Channel23,
    Channel24,
    Channel25,
    Channel26,
    Channel27,
    Channel28,
    LumioSdk = 29,
    Channel30,
    Channel31
};
enum class BuildType : int32_t { Base = 0, Alpha = 1, Beta = 2, RC = 3, Release = 4 };

const char* ChannelMemberName(AppChannel c);
std::optional<AppChannel> ParseChannel(const std::string& name);
const char* BuildTypeName(BuildType t);

// The build configuration, shipped as a configuration asset. Access tokens and keys are not part
// of the asset: AppConfig reads them from the environment (KORVANE_<FIELD>, default "").
class AppConfigAsset : public engine::Asset {
public:
    // Resource path of the shipped asset.
    static constexpr const char* kResourcePath = "config/Zandro_AppConfig";

    AppChannel CHANNEL = AppChannel::Channel1;
    std::string VERSION = "1.0.0";
    BuildType BUILD_TYPE = BuildType::Release;
    std::string BUILD_DATE_TIME = "230830";
    int32_t BYTE_DANCE_ANDROID_CHANNEL_ID = -1;
    int32_t DOUYIN_ZSDK_CHANNEL_ID = -1;
    int32_t KUAISHOU_ZSDK_CHANNEL_ID = -1;
    std::string KUAISHOU_APP_ID;
    bool KUAISHOU_GE_IS_ON = true;
    int32_t KUAISHOU_GE_VERSION = 1;
    bool BYTE_DANCE_GE_IS_ON = true;
    int32_t BYTE_DANCE_GE_VERSION = 0;
    int32_t HUAWEI_ZSDK_CHANNEL_ID = -1;
    std::string HUAWEI_ZSDK_VERSION_NAME;
    std::string HUAWEI_APP_ID;
    int32_t HUAWEI_KUAIGAME_GE_VERSION = 1;
    bool HUAWEI_KUAIGAME_GE_IS_ON = false;
    int32_t WX_ZSDK_CHANNEL_ID = -1;
    int32_t VIVO_ZSDK_CHANNEL_ID = -1;
    int32_t OPPO_ZSDK_CHANNEL_ID = -1;
    int32_t BILIBILI_ZSDK_CHANNEL_ID = -1;
    int32_t HONOR_ZSDK_CHANNEL_ID = -1;
    std::string HONOR_ZSDK_VERSION_NAME;
    std::string HONOR_PRIVACY_COMPANY = "KV";
    int32_t TIKTOK_ZSDK_CHANNEL_ID = -1;
    int32_t BILIBILI_GE_VERSION = 1;
    bool BILIBILI_GE_IS_ON = false;
    int32_t WX_GE_VERSION = 1;
    bool WX_GE_IS_ON = false;
    bool WX_EAS_IS_ON = false;

    // The loader's shared asset (loaded once and cached by the resource loader). When the asset
    // is missing a default-constructed one is used, with one error logged.
    static std::shared_ptr<AppConfigAsset> Instance();
};

// Read-only accessors over the build configuration. CHANNEL honours an override: the
// environment variable KORVANE_CHANNEL (a member name such as "LumioSdk") or SetChannelOverride.
class AppConfig {
public:
    static AppChannel CHANNEL();
    static std::string VERSION();
    static BuildType BUILD_TYPE();
    static std::string BUILD_DATE_TIME();
    static int32_t BYTE_DANCE_ANDROID_CHANNEL_ID();
    static int32_t DOUYIN_ZSDK_CHANNEL_ID();
    static int32_t KUAISHOU_ZSDK_CHANNEL_ID();
    static std::string KUAISHOU_APP_ID();
    static bool KUAISHOU_GE_IS_ON();
    static std::string KUAISHOU_GE_ACCESS_TOKEN();
    static int32_t KUAISHOU_GE_VERSION();
    static bool BYTE_DANCE_GE_IS_ON();
    static std::string BYTE_DANCE_GE_ACCESS_TOKEN();
    static std::string BYTE_DANCE_GE_AES_KEY();
    static int32_t BYTE_DANCE_GE_VERSION();
    static int32_t HUAWEI_ZSDK_CHANNEL_ID();
    static std::string HUAWEI_ZSDK_VERSION_NAME();
    static std::string HUAWEI_APP_ID();
    static std::string HUAWEI_KUAIGAME_GE_ACCESS_TOKEN();
    static int32_t HUAWEI_KUAIGAME_GE_VERSION();
    static bool HUAWEI_KUAIGAME_GE_IS_ON();
    static int32_t WX_ZSDK_CHANNEL_ID();
    static int32_t VIVO_ZSDK_CHANNEL_ID();
    static int32_t OPPO_ZSDK_CHANNEL_ID();
    static int32_t BILIBILI_ZSDK_CHANNEL_ID();
    static int32_t HONOR_ZSDK_CHANNEL_ID();
    static std::string HONOR_ZSDK_VERSION_NAME();
    static std::string HONOR_PRIVACY_COMPANY();
    static int32_t TIKTOK_ZSDK_CHANNEL_ID();
    static std::string BILIBILI_GE_ACCESS_TOKEN();
    static int32_t BILIBILI_GE_VERSION();
    static bool BILIBILI_GE_IS_ON();
    static std::string WX_GE_ACCESS_TOKEN();
    static int32_t WX_GE_VERSION();
    static bool WX_GE_IS_ON();
    static bool WX_EAS_IS_ON();

    // Channel chosen by the command line; nullopt returns to the asset's (or the environment's).
    static void SetChannelOverride(std::optional<AppChannel> channel);
};

}  // namespace Zandro
