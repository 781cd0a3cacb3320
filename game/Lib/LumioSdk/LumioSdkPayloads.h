/*
 * Defines plain records for native payloads and, for each, a ZJsonFields specialization that ties
 * JSON member names to C++ members. The event router reads a payload's JSON through these lists
 * and hands the filled record to the slot of its event. A new member needs an entry in its list as
 * well, or the JSON value has nowhere to go.
 */
#pragma once

#include <cstdint>
#include <string>

#include "game/Runtime/Sdk/Interface/SdkTypes.h"
#include "game/Runtime/ZJson.h"

namespace Zandro {

// The records native events carry (JSON member names = field names).
struct LumioSdkErrorInfo {
    // ParsePayload puts this name in its log line, so a record without it does not compile there.
    static constexpr const char* TypeName = "LumioSdkErrorInfo";
    std::string category;
    // The defaults here and in the records below are what a slot sees when the payload could not
    // be read, so zero, false and empty text must be acceptable to handlers.
    int32_t code = 0;
    std::string message;
};
// The error is a plain member: an event without one still carries an error record, with empty
// texts and code 0.
struct LumioSdkAdPayload {
    static constexpr const char* TypeName = "LumioSdkAdPayload";
    std::string scene, requestedType, displayedType;
    LumioSdkErrorInfo error;
};
// The router's remote fetch slot takes the payload as text, so this record is not among those the
// router keeps.
struct LumioSdkRemoteFetchPayload {
    static constexpr const char* TypeName = "LumioSdkRemoteFetchPayload";
    bool activated = false;
    ValueMap config;  // null when absent
};
struct LumioSdkPgsPlayerPayload {
    static constexpr const char* TypeName = "LumioSdkPgsPlayerPayload";
    std::string playerId, displayName;
};
// Both counts are 64-bit, since a pack above 2147483647 bytes would not fit an int32_t. A default
// record has totalBytes 0, so a handler must check it before dividing to get a percentage.
struct LumioSdkPadProgressPayload {
    static constexpr const char* TypeName = "LumioSdkPadProgressPayload";
    std::string assetPackName;
    int64_t bytesDownloaded = 0, totalBytes = 0;
};
struct LumioSdkPadCompletePayload {
    static constexpr const char* TypeName = "LumioSdkPadCompletePayload";
    std::string assetPackName, localPath;
};
struct LumioSdkPadFailPayload {
    static constexpr const char* TypeName = "LumioSdkPadFailPayload";
    std::string assetPackName;
    // Optional, unlike the error of the ad record, so a handler can tell no error at all from one
    // whose fields are empty. Test it before reading.
    std::optional<LumioSdkErrorInfo> error;
};
struct LumioSdkPadNamePayload {
    static constexpr const char* TypeName = "LumioSdkPadNamePayload";
    std::string assetPackName;
};
struct LumioSdkGaidPayload {
    static constexpr const char* TypeName = "LumioSdkGaidPayload";
    std::string gaid;
    bool limitAdTracking = false;
};
struct LumioSdkInOutPayload {
    static constexpr const char* TypeName = "LumioSdkInOutPayload";
    std::string scene;
};
// Not an event record: no router slot takes it. Density is 0 until filled, so check it before
// dividing by it.
struct LumioSdkDisplayMetricsPayload {
    static constexpr const char* TypeName = "LumioSdkDisplayMetricsPayload";
    int32_t widthPixels = 0, heightPixels = 0;
    float density = 0;
};

// The quoted names are the JSON side of the contract and must match what the native side sends;
// the member pointers are the C++ side and can be renamed freely. Each specialization has to stand
// before the first code that reads or writes its record.
template <>
struct ZJsonFields<LumioSdkErrorInfo> {
    static auto Get() {
        return std::make_tuple(ZField{"category", &LumioSdkErrorInfo::category},
                               ZField{"code", &LumioSdkErrorInfo::code},
                               ZField{"message", &LumioSdkErrorInfo::message});
    }
};
template <>
struct ZJsonFields<LumioSdkAdPayload> {
    // The "error" entry is a record itself and is mapped by the LumioSdkErrorInfo list above.
    static auto Get() {
        return std::make_tuple(ZField{"scene", &LumioSdkAdPayload::scene},
                               ZField{"requestedType", &LumioSdkAdPayload::requestedType},
                               ZField{"displayedType", &LumioSdkAdPayload::displayedType},
                               ZField{"error", &LumioSdkAdPayload::error});
    }
};
template <>
struct ZJsonFields<LumioSdkRemoteFetchPayload> {
    // "config" maps to a ValueMap, which keeps whatever JSON it holds instead of a fixed set of
    // fields.
    static auto Get() {
        return std::make_tuple(ZField{"activated", &LumioSdkRemoteFetchPayload::activated},
                               ZField{"config", &LumioSdkRemoteFetchPayload::config});
    }
};
template <>
struct ZJsonFields<LumioSdkPgsPlayerPayload> {
    static auto Get() {
        return std::make_tuple(ZField{"playerId", &LumioSdkPgsPlayerPayload::playerId},
                               ZField{"displayName", &LumioSdkPgsPlayerPayload::displayName});
    }
};
template <>
struct ZJsonFields<LumioSdkPadProgressPayload> {
    static auto Get() {
        return std::make_tuple(ZField{"assetPackName", &LumioSdkPadProgressPayload::assetPackName},
                               ZField{"bytesDownloaded", &LumioSdkPadProgressPayload::bytesDownloaded},
                               ZField{"totalBytes", &LumioSdkPadProgressPayload::totalBytes});
    }
};
template <>
struct ZJsonFields<LumioSdkPadCompletePayload> {
    static auto Get() {
        return std::make_tuple(ZField{"assetPackName", &LumioSdkPadCompletePayload::assetPackName},
                               ZField{"localPath", &LumioSdkPadCompletePayload::localPath});
    }
};
template <>
struct ZJsonFields<LumioSdkPadFailPayload> {
    // The entry points at an optional member, so its value type is the optional and not the bare
    // error record.
    static auto Get() {
        return std::make_tuple(ZField{"assetPackName", &LumioSdkPadFailPayload::assetPackName},
                               ZField{"error", &LumioSdkPadFailPayload::error});
    }
};
template <>
struct ZJsonFields<LumioSdkPadNamePayload> {
    static auto Get() {
        return std::make_tuple(ZField{"assetPackName", &LumioSdkPadNamePayload::assetPackName});
    }
};
template <>
struct ZJsonFields<LumioSdkGaidPayload> {
    static auto Get() {
        return std::make_tuple(ZField{"gaid", &LumioSdkGaidPayload::gaid},
                               ZField{"limitAdTracking", &LumioSdkGaidPayload::limitAdTracking});
    }
};
template <>
struct ZJsonFields<LumioSdkInOutPayload> {
    static auto Get() { return std::make_tuple(ZField{"scene", &LumioSdkInOutPayload::scene}); }
};
template <>
struct ZJsonFields<LumioSdkDisplayMetricsPayload> {
    static auto Get() {
        return std::make_tuple(ZField{"widthPixels", &LumioSdkDisplayMetricsPayload::widthPixels},
                               ZField{"heightPixels", &LumioSdkDisplayMetricsPayload::heightPixels},
                               ZField{"density", &LumioSdkDisplayMetricsPayload::density});
    }
};

}  // namespace Zandro
