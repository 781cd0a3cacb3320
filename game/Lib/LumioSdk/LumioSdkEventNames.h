/*
 * Holds the texts that the router's Dispatch compares with an envelope's event name to choose a
 * slot and the way its payload is read. They must equal what the native side sends, or the event
 * matches no branch and is dropped.
 */
#pragma once

namespace Zandro {

// The names of the native events (compared exactly, case-sensitive).
struct LumioSdkEventNames {
    static constexpr const char* AdShown = "ad.onShown";
    static constexpr const char* AdClicked = "ad.onClicked";
    static constexpr const char* AdRewarded = "ad.onRewarded";
    static constexpr const char* AdClosed = "ad.onClosed";
    static constexpr const char* AdFailed = "ad.onFailed";
    static constexpr const char* AdLimit = "ad.onLimit";
    // The payload of this event and of pgs.onSuccess reaches its slot as unparsed JSON text.
    static constexpr const char* RemoteFetch = "remote.onFetch";
    // Read by ParseError, like the pgs, attribution and install failures; ad.onFailed and
    // pad.onFail go through Route with payload records instead.
    static constexpr const char* RemoteFail = "remote.onFail";
    static constexpr const char* ConsentSuccess = "consent.onSuccess";
    static constexpr const char* ConsentFail = "consent.onFail";
    static constexpr const char* PgsPlayer = "pgs.onPlayer";
    static constexpr const char* PgsSignedIn = "pgs.onSignedIn";
    static constexpr const char* PgsSignInFailed = "pgs.onSignInFailed";
    static constexpr const char* PgsSuccess = "pgs.onSuccess";
    static constexpr const char* PgsFail = "pgs.onFail";
    static constexpr const char* PadProgress = "pad.onProgress";
    static constexpr const char* PadComplete = "pad.onComplete";
    static constexpr const char* PadFail = "pad.onFail";
    static constexpr const char* PadCancelled = "pad.onCancelled";
    // Delivered as a free-form JSON object, not as a record with fixed fields.
    static constexpr const char* AttributionInfo = "attribution.onInfo";
    static constexpr const char* AttributionFail = "attribution.onFail";
    static constexpr const char* InOutResult = "inout.onResult";
    static constexpr const char* NetworkAvailable = "network.onAvailable";
    static constexpr const char* NetworkLost = "network.onLost";
    static constexpr const char* InstallSuccess = "install.onSuccess";
    static constexpr const char* InstallFail = "install.onFail";
    static constexpr const char* InstallGaid = "install.onGaid";
    static constexpr const char* InstallReferrer = "install.onReferrer";
};

}  // namespace Zandro
