#include "game/Lib/LumioSdk/LumioSdkEventRouter.h"

#include <charconv>

#include "game/Runtime/Sdk/ZandroSdk.h"

namespace Zandro {

void LumioSdkEventRouter::Log(const std::string& text) {
    ZandroSdk::Log("[LumioSdk] " + text);
}

void LumioSdkEventRouter::CheckDepth(const std::string& json) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxDepth)
                throw ZJsonError("ZJson: nesting deeper than " + std::to_string(MaxDepth));
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

std::string LumioSdkEventRouter::TextOf(const ValueMap& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    return v.dump(-1, ' ', false, ValueMap::error_handler_t::replace);
}

std::string LumioSdkEventRouter::ExtractPayloadJson(const ValueMap& envelope) {
    auto it = envelope.find("payload");
    if (it == envelope.end() || it->is_null()) return "{}";
    if (it->is_string()) {
        const auto& s = it->get_ref<const std::string&>();
        return s.empty() ? "{}" : s;
    }
    return it->dump(-1, ' ', false, ValueMap::error_handler_t::replace);
}

LumioSdkErrorInfo LumioSdkEventRouter::MapError(const ValueMap& map) {
    LumioSdkErrorInfo info;
    if (!map.is_object()) return info;
    if (auto it = map.find("category"); it != map.end()) info.category = TextOf(*it);
    if (auto it = map.find("message"); it != map.end()) info.message = TextOf(*it);
    if (auto it = map.find("code"); it != map.end()) {
        const std::string text = TextOf(*it);
        int32_t code = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), code);
        info.code = (r.ec == std::errc() && r.ptr == text.data() + text.size()) ? code : 0;
    }
    return info;
}

LumioSdkErrorInfo LumioSdkEventRouter::ParseError(const std::string& json) {
    try {
        const ValueMap map = Read<ValueMap>(json);
        if (!map.is_object()) {
            if (map.is_null()) return {};
            throw ZJsonError("ZJson: $: expected an object");
        }
        auto it = map.find("error");
        if (it == map.end() || it->is_null()) return {};
        if (it->is_object()) return MapError(*it);
        return Read<LumioSdkErrorInfo>(it->dump());
    } catch (const std::exception& e) {
        Log(std::string("ParseError failed: ") + e.what());
        return {};
    }
}

ValueMap LumioSdkEventRouter::ParseAttributionInfo(const std::string& json) {
    try {
        ValueMap map = Read<ValueMap>(json);
        if (map.is_null()) return ValueMap::object();
        if (!map.is_object()) throw ZJsonError("ZJson: $: expected an object");
        return map;
    } catch (const std::exception& e) {
        Log(std::string("ParseAttributionInfo failed: ") + e.what());
        return ValueMap::object();
    }
}

namespace {
template <typename T>
void Route(const LumioSdkEventRouter::Slot<T>& slot, const std::string& payload) {
    if (slot) slot(LumioSdkEventRouter::ParsePayload<T>(payload));
}
void RouteError(const LumioSdkEventRouter::Slot<LumioSdkErrorInfo>& slot, const std::string& payload) {
    if (slot) slot(LumioSdkEventRouter::ParseError(payload));
}
}  // namespace

void LumioSdkEventRouter::HandleNativeEvent(const std::string& json) {
    ValueMap envelope;
    try {
        envelope = Read<ValueMap>(json);
        if (envelope.is_null()) return;
        if (!envelope.is_object())
            throw ZJsonError("ZJson: $: expected an object, got " + std::string(envelope.type_name()));
    } catch (const std::exception& e) {
        Log(std::string("HandleNativeEvent parse envelope failed: ") + e.what());
        return;
    }
    auto ev = envelope.find("event");
    if (ev == envelope.end()) return;
    const std::string name = TextOf(*ev);
    const std::string payload = ExtractPayloadJson(envelope);
    Log("native event=" + name + " payload=" + payload);

    using N = LumioSdkEventNames;
    if (name == N::AdShown) return Route(OnAdShown, payload);
    if (name == N::AdClicked) return Route(OnAdClicked, payload);
    if (name == N::AdRewarded) return Route(OnAdRewarded, payload);
    if (name == N::AdClosed) return Route(OnAdClosed, payload);
    if (name == N::AdFailed) return Route(OnAdFailed, payload);
    if (name == N::AdLimit) return Route(OnAdLimit, payload);
    if (name == N::RemoteFetch) {
        if (OnRemoteFetch) OnRemoteFetch(payload);
        return;
    }
    if (name == N::RemoteFail) return RouteError(OnRemoteFail, payload);
    if (name == N::PgsPlayer) return Route(OnPgsPlayer, payload);
    if (name == N::PgsSignedIn) return Route(OnPgsSignedIn, payload);
    if (name == N::PgsSignInFailed) return RouteError(OnPgsSignInFailed, payload);
    if (name == N::PgsSuccess) {
        if (OnPgsSuccess) OnPgsSuccess(payload);
        return;
    }
    if (name == N::PgsFail) return RouteError(OnPgsFail, payload);
    if (name == N::PadProgress) return Route(OnPadProgress, payload);
    if (name == N::PadComplete) return Route(OnPadComplete, payload);
    if (name == N::PadFail) return Route(OnPadFail, payload);
    if (name == N::PadCancelled) return Route(OnPadCancelled, payload);
    if (name == N::AttributionInfo) {
        if (OnAttributionInfo) OnAttributionInfo(ParseAttributionInfo(payload));
        return;
    }
    if (name == N::AttributionFail) return RouteError(OnAttributionFail, payload);
    if (name == N::InOutResult) return Route(OnInOutResult, payload);
    if (name == N::InstallFail) return RouteError(OnInstallFail, payload);
    if (name == N::InstallGaid) return Route(OnInstallGaid, payload);
    // consent.*, network.*, install.onSuccess, install.onReferrer and unknown names: ignored.
}

}  // namespace Zandro
