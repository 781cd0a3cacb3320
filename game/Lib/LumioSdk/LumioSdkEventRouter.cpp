/*
 * Turns a native JSON message into a typed call of the slot for its event. HandleNativeEvent first
 * reads the envelope with a tape parser into buffers the router keeps; what that cannot settle is
 * read again as a ValueMap document, and both ways meet in Dispatch. Dispatch picks the slot by
 * name, and the payload is parsed only if that slot is set. Because the buffers and records are
 * reused from message to message, one that arrives while a slot is running takes the document way
 * and leaves them untouched.
 */
#include "game/Lib/LumioSdk/LumioSdkEventRouter.h"

#include <charconv>

#include "game/Runtime/Sdk/ZandroSdk.h"
#include "game/Runtime/ZJsonTape.h"

namespace Zandro {

void LumioSdkEventRouter::Log(const std::string& text) {
    if (ZandroSdk::LOG_MODE.load()) ZandroSdk::Log("[LumioSdk] " + text);
}

// Counts open brackets outside strings and throws once the count passes MaxDepth. The text
// {"a":"[["} reaches depth 1 only, because brackets inside a string are skipped. It does not check
// that brackets pair up.
void LumioSdkEventRouter::CheckDepth(const std::string& json) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : json) {
        if (inString) {
            // An escape covers exactly one character, so after two backslashes a quote does end
            // the string.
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

// Strings come without quotes, null as empty text, and numbers, arrays and objects as compact
// JSON. Malformed UTF-8 is replaced in that JSON, where the default handler would throw.
std::string LumioSdkEventRouter::TextOf(const ValueMap& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    return v.dump(-1, ' ', false, ValueMap::error_handler_t::replace);
}

// Accepts a payload given as an object or as a string holding JSON: {"payload":{"a":1}} and
// {"payload":"{\"a\":1}"} both give {"a":1}. A missing, null or empty one becomes an empty object.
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
        // The code may arrive as a number or as text, but the whole text must be a 32-bit integer:
        // "12" gives 12, while "12x", "1.5" and "99999999999" give 0.
        info.code = (r.ec == std::errc() && r.ptr == text.data() + text.size()) ? code : 0;
    }
    return info;
}

// Looks for the "error" member of the payload. A missing or null one gives a default record, and
// so does a parse failure after logging, so the failure slot is called in any case.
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

// Gives an object whatever comes in: null text and, after a log line, malformed or non-object JSON
// end as an empty one.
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
// Set while a router delivers from its kept buffers: a message handled from inside a slot goes
// through the JSON document.
thread_local int t_keptDepth = 0;

void RouteError(const LumioSdkEventRouter::Slot<LumioSdkErrorInfo>& slot, const std::string& payload) {
    if (slot) slot(LumioSdkEventRouter::ParseError(payload));
}
}  // namespace

template <typename T>
void LumioSdkEventRouter::Route(const Slot<T>& slot, const std::string& payload, bool kept) {
    // Without a listener the payload is not parsed at all.
    if (!slot) return;
    if (kept && _payload.Parse(payload) == engine::JsonTape::Status::Ok) {
        T& record = std::get<T>(_records);
        if (ReadFromTape(_payload, 0, record)) {
            // The slot sees the router's own record, which a later message of the same type
            // overwrites, so a listener must copy what it wants to keep.
            slot(record);
            return;
        }
    }
    // Builds a separate value, so whatever a failed tape read left in the kept record does not
    // reach the slot.
    slot(ParsePayload<T>(payload));
}

LumioSdkEventRouter::LumioSdkEventRouter() {
    // Room for the usual envelopes and payloads, so the first of a kind in play takes none.
    _envelope.Reserve(64);
    _payload.Reserve(64);
    _name.reserve(64);
    _payloadText.reserve(512);
    auto& ad = std::get<LumioSdkAdPayload>(_records);
    auto& player = std::get<LumioSdkPgsPlayerPayload>(_records);
    auto& complete = std::get<LumioSdkPadCompletePayload>(_records);
    for (std::string* text :
         {&ad.scene, &ad.requestedType, &ad.displayedType, &ad.error.category, &ad.error.message,
          &player.playerId, &player.displayName,
          &std::get<LumioSdkPadProgressPayload>(_records).assetPackName, &complete.assetPackName,
          &complete.localPath, &std::get<LumioSdkPadFailPayload>(_records).assetPackName,
          &std::get<LumioSdkPadNamePayload>(_records).assetPackName,
          &std::get<LumioSdkInOutPayload>(_records).scene, &std::get<LumioSdkGaidPayload>(_records).gaid})
        text->reserve(64);
}

// Read means _name and _payloadText are filled; Ignored means the message is null or names no
// event; Document leaves the decision, and the logging of malformed input, to HandleWithDocument.
LumioSdkEventRouter::Envelope LumioSdkEventRouter::ReadEnvelope(const std::string& json) {
    using Kind = engine::JsonTape::Kind;
    engine::JsonTape& t = _envelope;
    if (t.Parse(json) != engine::JsonTape::Status::Ok) return Envelope::Document;
    if (t.at(0).kind == Kind::Null) return Envelope::Ignored;
    if (t.at(0).kind != Kind::Object) return Envelope::Document;
    const uint32_t ev = t.Find(0, "event");
    if (ev == engine::JsonTape::npos) return Envelope::Ignored;
    switch (t.at(ev).kind) {
        case Kind::String:
            t.Text(ev, _name);
            break;
        case Kind::Null:
            _name.clear();
            break;
        case Kind::Boolean:
            // Spelled as in TextOf, so both ways yield the same event name.
            _name.assign(t.at(ev).truth ? "True" : "False");
            break;
        default:
            return Envelope::Document;
    }
    const uint32_t p = t.Find(0, "payload");
    if (p == engine::JsonTape::npos || t.at(p).kind == Kind::Null) {
        _payloadText.assign("{}");
    } else if (t.at(p).kind == Kind::String) {
        t.Text(p, _payloadText);
        if (_payloadText.empty()) _payloadText.assign("{}");
    } else if (t.IsCompact(p)) {
        _payloadText.assign(t.Raw(p));  // what writing the value back gives
    } else {
        // Raw text that is not compact would differ from what the document way writes, so that way
        // has to produce it.
        return Envelope::Document;
    }
    return Envelope::Read;
}

void LumioSdkEventRouter::HandleNativeEvent(const std::string& json) {
    // Dispatch works on references to _name and _payloadText, so a message sent from inside a slot
    // must not refill them. The counter belongs to the thread, so it also covers a second router
    // called from there.
    if (t_keptDepth > 0) return HandleWithDocument(json);
    ++t_keptDepth;
    // Lowers the counter on each way out, including an exception from a slot; otherwise later
    // messages on this thread would all take the document way.
    struct Leave {
        ~Leave() { --t_keptDepth; }
    } leave;
    switch (ReadEnvelope(json)) {
        case Envelope::Read:
            return Dispatch(_name, _payloadText, true);
        case Envelope::Ignored:
            return;
        case Envelope::Document:
            return HandleWithDocument(json);
    }
}

void LumioSdkEventRouter::HandleWithDocument(const std::string& json) {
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
    // Stands outside the try block, so an exception from a slot is not logged as an envelope error
    // but passes to the caller.
    Dispatch(TextOf(*ev), ExtractPayloadJson(envelope), false);
}

void LumioSdkEventRouter::Dispatch(const std::string& name, const std::string& payload, bool kept) {
    // Tested here as well as in Log, so that the text is not put together while logging is off.
    if (ZandroSdk::LOG_MODE.load()) Log("native event=" + name + " payload=" + payload);

    using N = LumioSdkEventNames;
    if (name == N::AdShown) return Route(OnAdShown, payload, kept);
    if (name == N::AdClicked) return Route(OnAdClicked, payload, kept);
    if (name == N::AdRewarded) return Route(OnAdRewarded, payload, kept);
    if (name == N::AdClosed) return Route(OnAdClosed, payload, kept);
    if (name == N::AdFailed) return Route(OnAdFailed, payload, kept);
    if (name == N::AdLimit) return Route(OnAdLimit, payload, kept);
    if (name == N::RemoteFetch) {
        // The listener gets the payload text as it is and has to parse it itself.
        if (OnRemoteFetch) OnRemoteFetch(payload);
        return;
    }
    if (name == N::RemoteFail) return RouteError(OnRemoteFail, payload);
    if (name == N::PgsPlayer) return Route(OnPgsPlayer, payload, kept);
    if (name == N::PgsSignedIn) return Route(OnPgsSignedIn, payload, kept);
    if (name == N::PgsSignInFailed) return RouteError(OnPgsSignInFailed, payload);
    if (name == N::PgsSuccess) {
        if (OnPgsSuccess) OnPgsSuccess(payload);
        return;
    }
    if (name == N::PgsFail) return RouteError(OnPgsFail, payload);
    if (name == N::PadProgress) return Route(OnPadProgress, payload, kept);
    if (name == N::PadComplete) return Route(OnPadComplete, payload, kept);
    if (name == N::PadFail) return Route(OnPadFail, payload, kept);
    if (name == N::PadCancelled) return Route(OnPadCancelled, payload, kept);
    if (name == N::AttributionInfo) {
        if (OnAttributionInfo) OnAttributionInfo(ParseAttributionInfo(payload));
        return;
    }
    if (name == N::AttributionFail) return RouteError(OnAttributionFail, payload);
    if (name == N::InOutResult) return Route(OnInOutResult, payload, kept);
    if (name == N::InstallFail) return RouteError(OnInstallFail, payload);
    if (name == N::InstallGaid) return Route(OnInstallGaid, payload, kept);
    // consent.*, network.*, install.onSuccess, install.onReferrer and unknown names: ignored.
}

}  // namespace Zandro
